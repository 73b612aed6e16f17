/*
 * Gives each material test its own log, script program and recording device, and undoes the global
 * state afterwards. LoadProgram can be called again within a test to swap the program, which
 * discards the materials loaded so far.
 */
#include "MaterialWorld.h"

#include <filesystem>
#include <fstream>

#include "kengine/core/Log.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"

namespace mattest {

void MaterialWorld::SetUp() {
  KEngine::StartLog((folder.Path() / "test.log").c_str());
  ASSERT_TRUE(LoadProgram());
  KEngine::renderDevice = &device;
}

void MaterialWorld::TearDown() {
  // Materials are freed first, while the device and the script program they depend on are still in
  // place.
  KEngine::FreeMaterials();
  KEngine::renderDevice = nullptr;
  KEngine::Script::program.Reset();
}

bool MaterialWorld::LoadProgram(ProgramOptions options) {
  KEngine::FreeMaterials();
  KEngine::Script::program.Reset();
  const std::vector<std::uint8_t> bytes = fixture::material::MakeMaterialProgram(options).Build();
  std::ofstream(folder.Path() / "Scripts.prg", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The application's registration: the base classes, then the materials.
  return KEngine::LoadScripts(
      [] {
        KEngine::RegisterBaseClassFactories();
        KEngine::RegisterMaterialClassFactories();
      },
      nullptr);
}

void MaterialWorld::WriteMaterialFile(const std::string& name, const std::string& text) {
  fixture::WriteDataFile(folder.Path(), "Data\\Materials\\" + name, text);
}

std::string MaterialWorld::LogText() const {
  std::ifstream in(folder.Path() / "test.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t MaterialWorld::Count(const std::string& text) const {
  const std::string log = LogText();
  std::size_t n = 0;
  // Moving on by one character also counts overlapping matches: "aa" is found twice in "aaa".
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

}  // namespace mattest
