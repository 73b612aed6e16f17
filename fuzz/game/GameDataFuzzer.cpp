// The game's XML files as the game reads them: the same bytes as the settings
// file, as the level list (and as the debug list, which is read first), and
// as a profile and the profiles list. The level list that loads is looked up
// at every index; a profile that reads is written back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/ScratchFolder.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "kengine/core/Log.h"
#include "kengine/xml/Xml.h"

using namespace fennicks::game;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::KeepArtifactsHere(argc, argv);
  KEngine::StartLog("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  fuzz::ProgramFolder().Clear();
  fuzz::ProgramFolder().Write(kSettingsFile, bytes);
  {
    fuzz::EnterFolder in(fuzz::ProgramFolder());
    GameSettings settings;
    LoadSettings(settings, kSettingsFile);
    for (std::int32_t d = -1; d <= 3; ++d) (void)settings.DifficultyFactor(d);

    // The plain list, then the debug list beside it, which wins.
    fuzz::ProgramFolder().Write("Data\\Levels.xml", bytes);
    LoadLevelList();
    fuzz::ProgramFolder().Write("Data\\Levels_debug.xml", bytes);
    LoadLevelList();
    for (std::int32_t i = -1; i <= static_cast<std::int32_t>(levelList.size()); ++i) {
      const LevelEntry* entry = EffectiveLevelEntry(i);
      if ((entry != nullptr) != (i >= 0 && i < static_cast<std::int32_t>(levelList.size()))) __builtin_trap();
    }
    ClearLevelList();
  }

  Utility::XmlRoot root;
  if (size > 0 && ParseXml(root, reinterpret_cast<const char*>(data), static_cast<std::ptrdiff_t>(size)) && root) {
    PlayerProfile profile;
    ReadProfile(*root, profile);
    Utility::XmlRoot written = WriteProfile(profile);
    if (written) {
      PlayerProfile again;
      ReadProfile(*written, again);
    }
    ReadProfilesFile(*root);
    (void)WriteProfilesFile();
  }
  return 0;
}
