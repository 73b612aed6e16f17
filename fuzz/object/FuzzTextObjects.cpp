// Reads the input as a prefab file and as a level, over a program whose
// classes hold every kind of script variable.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fixtures/fs/ScratchFolder.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/ThingProgram.h"
#include "kengine/fs/File.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"

namespace {

// The folder of the prefab files, removed when the fuzzer exits. It is the
// working folder only while prefabs load, so crash inputs land where asked.
fixtures::ScratchFolder* folder = nullptr;
std::filesystem::path home;
KEngine::Script::KClassFactory objectFactory{&KEngine::MakeNativeObject<KEngine::ClassObject>};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  home = std::filesystem::current_path();
  static fixtures::ScratchFolder scratch;
  folder = &scratch;
  std::filesystem::current_path(home);
  const std::vector<std::uint8_t> program = fixture::object::MakeThingProgram().Build();
  if (!KEngine::Script::LoadProgramFromMemory(program)) __builtin_trap();
  KEngine::Script::KClass::Find("ClassObject")->nativeFactory = &objectFactory;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fixture::WriteDataFile(folder->Path(), "Data\\Prefabs\\fuzz.pfb", std::string_view(reinterpret_cast<const char*>(data), size));
  std::filesystem::current_path(folder->Path());
  KEngine::KObject::LoadPrefabs();
  std::filesystem::current_path(home);

  KEngine::KMemoryFile file;
  file.OpenWrite(0);
  file.Write(data, static_cast<std::int64_t>(size));
  file.Seek(0);
  KEngine::KArchive archive(file);
  while (!archive.AtEnd()) {
    try {
      KEngine::KObjectPtr object = archive.ReadObject();
      if (object) {
        KEngine::KObjectPtr copy = object->Clone("copy");
        if (copy) KEngine::Destroy(copy.Get());
        KEngine::Destroy(object.Get());
      }
    } catch (const KEngine::Exception&) {
      // The program's "Faulty" class throws from its constructor, as script
      // code may; the reader passes that on and the level load ends.
      break;
    }
  }
  KEngine::KObject::FreePrefabs();
  return 0;
}
