/*
 * Gives tests that derive from it the engine and game globals which level code reads, and clears
 * the pointers among them afterwards. SetUp points the renderer at a member device, empties the
 * session and the key state, and loads the scripts last. TearDown goes the other way: it drops the
 * hero and background handles, destroys the entities, and then unloads the scripts. Because the
 * globals point at the fixture's own members, a derived fixture that overrides either method must
 * call the base version too.
 */
#pragma once
// A loaded program with the hero classes, a device with memory textures and
// a scratch folder with the log; the level's globals are reset around each test.

#include <gtest/gtest.h>

#include <cstdio>

#include "fixture/player/PlayerProgram.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/player/PlayerCharacter.h"
#include "game/player/PlayerHooks.h"
#include "game/player/StoryScript.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/object/Factory.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/world/EntityList.h"

namespace leveltest {

class HeroWorld : public ::testing::Test {
 public:
  void SetUp() override {
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    KEngine::renderDevice = &device;
    fennicks::game::camera = KEngine::Camera{};
    fennicks::game::camera.orthoWidth = 800.0f;
    fennicks::game::camera.orthoHeight = 600.0f;
    fennicks::game::InstallLevelHooks(&debug);
    fennicks::game::worldMin = {-5000.0f, -5000.0f};
    fennicks::game::worldMax = {5000.0f, 5000.0f};
    fennicks::game::gameSession = {};
    fennicks::game::StoryControl = {};
    KEngine::input.ClearKeys();
    // ASSERT_TRUE returns from this function alone, so when a load fails here the SetUp of a
    // derived fixture still runs on after its call.
    ASSERT_TRUE(fixture::player::LoadPlayerScripts(folder.Path()));
  }
  void TearDown() override {
    fennicks::game::hero = nullptr;
    fennicks::game::background = nullptr;
    KEngine::DestroyAllEntities();
    fixture::player::UnloadPlayerScripts();
    fennicks::game::playerHooks = {};
    fennicks::game::currentProfile = nullptr;
    KEngine::renderDevice = nullptr;
  }

  // A walking hero, initialised, made the level's hero.
  fennicks::game::ClassPlayerCharacter* MakeHero() {
    KEngine::KObjectPtr o = KEngine::CreateObjectByClassName("ClassPlayerCharacter");
    o->SetName("MainHero");
    o->Init();
    // The returned raw pointer and the global hero name the same entity, which ends with
    // DestroyAllEntities in TearDown.
    auto* h = dynamic_cast<fennicks::game::ClassPlayerCharacter*>(o.Get());
    fennicks::game::hero = KEngine::KEntityPtr(h);
    return h;
  }

  fixtures::ScratchFolder folder;
  fixture::sprite::AtlasDevice device;
  bool debug = false;
};

}  // namespace leveltest
