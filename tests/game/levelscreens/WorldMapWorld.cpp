/*
 * Builds a small map level in memory and drives the map screen over it with simulated input. SetUp
 * installs two level hooks: the start hook records an event and turns the markers into sprites,
 * and the unload hook records an event and destroys them together with the scene tree. The markers
 * and the start result are read when the hook runs, so a test changes them before it opens the
 * map. The input helpers place the mouse through the current camera and then run frames, so the
 * screen has handled the input when they return.
 */
#include "WorldMapWorld.h"

#include "fixture/sprite/SpriteProgram.h"
#include "game/level/Level.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/objects/ObjectVar.h"
#include "game/core/Video.h"
#include "game/player/PlayerHooks.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/world/EntityList.h"

namespace levelscreens_test {

using namespace fennicks::game;
using namespace fixture::script;

namespace {

ProgramBuilder MapProgram() {
  ProgramBuilder b = fixture::sprite::MakeSpriteProgram(false);
  std::uint32_t sprite = 0;
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == "ClassSprite") sprite = i;
  // Both classes start from the sprite's data size and slot counts, and these are set before
  // AddVar so that the new variables come on top of the sprite's own.
  for (const char* name : {"ClassWorldMapPin", "ClassWorldMapWaypoint"}) {
    ClassDesc c;
    c.name = name;
    c.base = sprite;
    c.dataSize = b.Class(sprite).dataSize;
    c.functionSlots = b.Class(sprite).functionSlots;
    c.stateSlots = b.Class(sprite).stateSlots;
    VarDesc v;
    v.type = TInt;
    v.name = "levelNumber";
    c.AddVar(v);
    // Only waypoints declare the second number, which is why BuildMap must not write it on a pin.
    if (std::string(name) == "ClassWorldMapWaypoint") {
      v.name = "waypointNumber";
      c.AddVar(v);
    }
    b.AddClass(c);
  }
  return b;
}

bool LoadMapScripts(const std::filesystem::path& folder) {
  return fixture::sprite::LoadSpriteScripts(folder, MapProgram(), [] {
    // Instances of both script classes are plain KSprite objects, and the cast in BuildMap relies
    // on that.
    KEngine::AddClassFactory("ClassWorldMapPin", &KEngine::MakeNativeObject<KEngine::KSprite>);
    KEngine::AddClassFactory("ClassWorldMapWaypoint", &KEngine::MakeNativeObject<KEngine::KSprite>);
  });
}

// The map's level start: the bounds, the camera as a level sets it, the markers.
void BuildMap(const std::vector<Marker>& markers) {
  worldMin = {-1000.0f, -500.0f};
  worldMax = {1000.0f, 500.0f};
  camera.projection = KEngine::Camera::kOrthographic;
  camera.position = {0.0f, 0.0f, 3.0f};
  camera.forward = {0.0f, 0.0f, -1.0f};
  camera.up = {0.0f, 1.0f, 0.0f};
  // From z = 3 looking down the z axis, the distances 0.5 to 4.5 cover z = 2.5 to -1.5, so markers
  // at z = 1 are in view.
  camera.nearDistance = 0.5f;
  camera.farDistance = 4.5f;
  camera.orthoWidth = 800.0f;
  camera.orthoHeight = 600.0f;
  levelRoot = std::make_unique<KEngine::KSceneTree>(2000.0f, 64.0f);
  // Made last-first: the entity list holds the newest first.
  for (auto m = markers.rbegin(); m != markers.rend(); ++m) {
    KEngine::KObjectPtr o = KEngine::CreateObjectByClassName(m->waypoint ? "ClassWorldMapWaypoint" : "ClassWorldMapPin");
    // A failed ASSERT leaves only this function: the start hook still returns mapStarts.
    ASSERT_TRUE(o);
    o->SetName(m->name.c_str());
    auto* s = dynamic_cast<KEngine::KSprite*>(o.Get());
    ASSERT_NE(s, nullptr);
    ObjectVar(*o, "levelNumber", ObjectVar::kWord).SetInt(*o, m->level);
    if (m->waypoint) ObjectVar(*o, "waypointNumber", ObjectVar::kWord).SetInt(*o, m->number);
    s->Position()[0] = m->x;
    s->Position()[1] = m->y;
    s->Position()[2] = 1.0f;  // the depth without parallax
    o->Init();
    s->imageWidth = s->imageHeight = 40;
    s->UpdateTransform();
    s->SetSceneRecursive(levelRoot.get());
  }
}

}  // namespace

WorldMapWorld::WorldMapWorld() {
  loadScripts = LoadMapScripts;
  // Set in the constructor so that a derived fixture can put in its own list before it calls
  // SetUp.
  markers = {
      {"pin1", false, 1, 0, -500.0f, 0.0f},  {"pin2", false, 2, 0, 0.0f, 100.0f},
      {"pin3", false, 3, 0, 500.0f, 0.0f},   {"way2a", true, 2, 1, -300.0f, 30.0f},
      {"way2b", true, 2, 2, -150.0f, 60.0f}, {"way3a", true, 3, 1, 200.0f, 50.0f},
      {"pinX", false, 0, 0, 900.0f, 400.0f},
  };
}

void WorldMapWorld::SetUp() {
  LevelScreenWorld::SetUp();
  playerHooks.debugMode = &debugMode;
  LevelScreenHooks& h = levelScreenHooks();
  h.startMapLevel = [this](const char* file) {
    events.push_back(std::string("map ") + file);
    BuildMap(markers);
    return mapStarts;
  };
  h.unloadLevel = [this] {
    events.push_back("unload");
    // The sprites were placed in levelRoot, so they go before the tree does.
    KEngine::DestroyAllEntities();
    levelRoot.reset();
  };
}

void WorldMapWorld::TearDown() {
  // The entities go while their program is still there.
  KEngine::DestroyAllEntities();
  levelRoot.reset();
  LevelScreenWorld::TearDown();
  // The hook points at a member of this fixture and must not outlive it.
  playerHooks.debugMode = nullptr;
  KEngine::KEntity::ForgetProgram();
  KEngine::KSprite::ForgetProgram();
  camera = KEngine::Camera{};
}

WorldMapScreen* WorldMapWorld::OpenMap(bool quick) {
  auto* map = OpenScreen<WorldMapScreen>(hud, quick);
  // Until it is shown, and not a frame longer: what runs once shown is still to come.
  for (int i = 0; i < 50 && map->State() != kShown; ++i) Step(kDt);
  return map;
}

KEngine::KSprite* WorldMapWorld::Sprite(const std::string& name) const {
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    if (name == e->Name().c_str()) return dynamic_cast<KEngine::KSprite*>(e);
    KEngine::KEntityListType::Advance(it);
  }
  return nullptr;
}

void WorldMapWorld::MouseAt(std::int32_t x, std::int32_t y) {
  KEngine::input.SetMousePosition(x, y);
  Step(kDt);
}

void WorldMapWorld::MouseAtWorld(float x, float y) {
  // GUI y runs downwards, hence the minus. With the camera at (300, 0), world (5, 103) becomes
  // (105, 197).
  MouseAt(std::int32_t(400.0f + (x - camera.position.x)), std::int32_t(300.0f - (y - camera.position.y)));
}

void WorldMapWorld::ClickAtWorld(float x, float y) {
  // The move gets a frame of its own, so the pin is already hovered when the button goes down.
  MouseAtWorld(x, y);
  KEngine::input.OnKeyDown(KEngine::kKeyMouseLeft);
  Step(kDt);
  KEngine::input.OnKeyUp(KEngine::kKeyMouseLeft);
  Step(kDt);
}

}  // namespace levelscreens_test
