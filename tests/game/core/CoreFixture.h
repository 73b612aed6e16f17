// A scratch folder as the current folder, the engine log in a file of its own,
// and the game's shared data put back to its start-up state around each test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/core/GameState.h"
#include "game/core/Paths.h"
#include "game/core/Profiles.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KEngine::StartLog((scratch_.Path() / "game.log").c_str());
    fennicks::game::appDataFolder = ".\\";
    Reset();
  }
  void TearDown() override {
    Reset();
    KEngine::UnloadPakFiles();
  }
  static void Reset() {
    fennicks::game::SelectProfile(nullptr);
    fennicks::game::ClearProfiles();
    fennicks::game::ClearLevelList();
  }
  // The log so far with CR LF read as LF.
  std::string LogText() const {
    std::string out;
    const std::filesystem::path log = scratch_.Path() / "game.log";
    if (!std::filesystem::exists(log)) return out;
    for (char c : fixtures::ReadFileBytes(log))
      if (c != '\r') out += c;
    return out;
  }
  static void Write(const std::string& path, const std::string& text) { fixtures::WriteFileBytes(path, text); }

  fixtures::ScratchFolder scratch_;
};
