#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fennicks/datagen/DataSet.h"
#include "fixture/gameui/GameUiData.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/fs/Pak.h"
#include "kengine/fs/Stream.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace {

using fennicks::datagen::FileSet;

const FileSet& Data() {
  static const FileSet files = fennicks::datagen::MakeDataSet();
  return files;
}

bool Has(const std::string& path) { return Data().count(path) != 0; }

// The English texts as narrow keys (the file is UTF-16LE with a mark; keys are ASCII).
std::set<std::string> TextKeys() {
  const std::string& bytes = Data().at("Data\\Locals\\English.txt");
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += bytes[i + 1] == 0 ? bytes[i] : '?';
  std::set<std::string> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (const std::size_t tab = line.find('\t'); tab != std::string::npos) keys.insert(line.substr(0, tab));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return keys;
}

TEST(DataSet, HoldsEveryFileAndTextTheStartUpAndTheScreensReadByName) {
  for (const char* path : {"Scripts.prg", "Data\\Settings.xml", "Data\\Levels.xml", "Data\\Locals\\English.txt",
                           "Data\\Music\\MainMenu.ogg", "Data\\Music\\Map.ogg", "Data\\Sound\\pickup_artefact.ogg",
                           "Data\\Levels\\worldmap.lvl", "Data\\Gfx\\Ui\\Fonts\\debug.tga",
                           "Data\\Gfx\\Ui\\Fonts\\debug.map"})
    EXPECT_TRUE(Has(path)) << path;
  // The screen framework's own list of what it reads.
  for (const auto& image : fixture::gameui::UiImages()) EXPECT_TRUE(Has(image.path)) << image.path;
  for (const auto& animation : fixture::gameui::UiAnimations()) EXPECT_TRUE(Has(animation)) << animation;
  for (const auto& sound : fixture::gameui::UiSounds()) EXPECT_TRUE(Has(sound)) << sound;
  for (const auto& font : fixture::gameui::UiFonts()) {
    EXPECT_TRUE(Has("Data\\Gfx\\Ui\\Fonts\\" + font.name + ".tga")) << font.name;
    EXPECT_TRUE(Has("Data\\Gfx\\Ui\\Fonts\\" + font.name + ".map")) << font.name;
  }
  std::string materials;
  for (const auto& [path, bytes] : Data())
    if (path.starts_with("Data\\Materials\\")) materials += bytes;
  for (const auto& material : fixture::gameui::UiMaterials())
    EXPECT_NE(materials.find('"' + material.name + '"'), std::string::npos) << material.name;
  const std::set<std::string> keys = TextKeys();
  for (const auto& text : fixture::gameui::UiTexts()) EXPECT_TRUE(keys.count(text.key)) << text.key;
  EXPECT_TRUE(keys.count("GAME_TITLE"));
}

TEST(DataSet, TheProgramDeclaresTheGameClassesAndEnoughNatives) {
  const std::string& bytes = Data().at("Scripts.prg");
  using KEngine::Script::program;
  ASSERT_TRUE(KEngine::Script::LoadProgramFromMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 415));
  EXPECT_GE(program.natives.size(), 416u);
  auto find = [](const char* name) { return KEngine::Script::KClass::Find(name); };
  struct Expect {
    const char* cls;
    const char* base;
    const char* variable;  // one the native side reads, declared here or up the chain
  } expected[] = {
      {"ClassPlayer", "ClassSprite", "Lifes"},
      {"ClassPlayerCharacter", "ClassPlayer", "vWalkerPosition"},
      {"ClassPlayerRocket", "ClassPlayer", "movingSpeedModifier"},
      {"ClassWorldMapPin", "ClassSprite", "Material"},
      {"ClassWorldMapWaypoint", "ClassSprite", "bvMax"},
      {"ClassLadder", "ClassSprite", "Position"},
      {"ClassVertLadder", "ClassSprite", "WayPoints"},
      {"ClassRopeLadder", "ClassSprite", "pendulumR"},
      {"ClassHorizontalRope", "ClassSprite", "bodyXY"},
      {"ClassFlora", "ClassSprite", "swingFrequency"},
      {"ClassStoryScript", "ClassSprite", "customCameraPositionY"},
      {"ClassStripe", "ClassEntity", "EndPoint"},
      {"ClassGuiParticleSystem", "ClassObject", "PositionOnScreen"},
      {"ClassLevelInfo", "ClassObject", "ScaleZ"},
      {"ClassTexture", "ClassMaterial", "Texture"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.cls);
    const KEngine::Script::KClass* c = find(e.cls);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->base, nullptr);
    EXPECT_EQ(c->base->name, KEngine::KString(e.base));
    EXPECT_NE(c->FindVariable(e.variable), nullptr);
  }
  // Dynamic arrays can be resized: their resize function exists.
  EXPECT_GE(find("ClassVertLadder")->GetVarSetSize("WayPoints"), 0);
  KEngine::Script::ShutdownScripts();
  program.Reset();
}

TEST(DataSet, TheArchiveHoldsTheSameBytesAsTheLooseFiles) {
  fixtures::ScratchFolder scratch;
  fennicks::datagen::WriteDataSet(scratch.Path(), Data(), {.looseFiles = false, .pak = true});
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "Scripts.prg"));  // always loose
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "Data" / "Settings.xml"));
  KEngine::LoadPakFiles(KEngine::KString("Data"));
  std::size_t members = 0;
  for (const auto& [path, bytes] : Data()) {
    if (!path.starts_with("Data\\")) continue;
    ++members;
    auto member = KEngine::OpenPakMember(KEngine::KString(path.c_str()));
    ASSERT_NE(member, nullptr) << path;
    std::string read(bytes.size(), '\0');
    EXPECT_EQ(member->Read(read.data(), static_cast<std::int64_t>(read.size())), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(read, bytes) << path;
  }
  EXPECT_EQ(KEngine::PakMembers().size(), members);
  KEngine::UnloadPakFiles();
}

}  // namespace
