/*
 * Prepares and clears the process-wide state the player tests run against: the log, render device,
 * camera, hooks, key table, collision world and loaded script program. Objects made here are kept
 * in a list, so that teardown destroys them while their script program is still loaded. Keys and
 * collision segments live in shared engine state, so teardown clears both to keep one test from
 * leaking into the next.
 */
#include "PlayerWorld.h"

#include <cstdio>
#include <filesystem>

#include "fixtures/fs/PakWriter.h"
#include "game/player/PlayerHooks.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/object/Factory.h"
#include "kengine/world/EntityList.h"

namespace playertest {

void PlayerWorld::SetUp() {
  StartLog((folder.Path() / "test.log").c_str());
  renderDevice = &device;
  camera.orthoWidth = 800.0f;
  camera.orthoHeight = 600.0f;
  playerHooks.debugMode = &debug;
  playerHooks.camera = &camera;
  input.ClearKeys();
  ASSERT_TRUE(fixture::player::LoadPlayerScripts(folder.Path(), Program()));
}

void PlayerWorld::TearDown() {
  if (HasFailure()) std::printf("--- log ---\n%s\n", LogText().c_str());
  DestroyAllEntities();
  for (KObjectPtr& o : kept)
    if (o) KEngine::Destroy(o.Get());
  kept.clear();
  fixture::player::UnloadPlayerScripts();
  BuildCollision({});
  input.ClearKeys();
  // The hooks point at this fixture's debug flag and camera, so they must not outlive it.
  playerHooks = PlayerHooks{};
  renderDevice = nullptr;
}

KObjectPtr PlayerWorld::MakeObject(const char* className, const char* name, KVec3 at) {
  KObjectPtr o = CreateObjectByClassName(className);
  if (!o) return {};
  o->SetName(name);
  // The position is set before Init, so Init already sees the starting place; an object that is
  // not an entity skips this.
  if (KEntity* e = KEntity::From(o.Get())) {
    e->Position()[0] = at.x;
    e->Position()[1] = at.y;
    e->Position()[2] = at.z;
  }
  o->Init();
  kept.push_back(o);
  return o;
}

void PlayerWorld::BuildCollision(const std::vector<Segment>& segments) {
  BeginCollisionBuild();
  for (const Segment& s : segments) AddCollisionSegment(s.p0, s.p1, false);
  EndCollisionBuild();
}

void PlayerWorld::Press(std::uint32_t key) { input.OnKeyDown(key); }
void PlayerWorld::Release(std::uint32_t key) { input.OnKeyUp(key); }

std::string PlayerWorld::LogText() const {
  // Without a log file the result is an empty string, so a search in it simply finds nothing.
  const auto path = folder.Path() / "test.log";
  return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
}

}  // namespace playertest
