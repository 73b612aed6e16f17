// Building a level from its object file, putting the hero into play, ending
// the level as won, unloading it and switching the hero's character.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "HeroVars.h"
#include "game/core/GameState.h"
#include "game/core/ItemsTable.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "game/player/Player.h"
#include "game/player/PlayerClasses.h"
#include "game/player/PlayerHooks.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/KArchive.h"
#include "kengine/script/Program.h"
#include "kengine/script/Variable.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/sprite/SpriteAnim.h"
#include "kengine/world/EntityList.h"

namespace fennicks::game {

namespace detail {

namespace {
// "Artefacts" is not listed: its offset comes from ArtefactsOffset, which HeroVarsOf calls in
// addition to the cache.
constexpr MemberSpec<HeroVars> kHeroSpecs[] = {
    {"MaxHealth", MemberKind::Float, &HeroVars::maxHealth},
    {"TotalArtefacts", MemberKind::Word, &HeroVars::totalArtefacts},
    {"SecretsFound", MemberKind::Word, &HeroVars::secretsFound},
    {"bArtefactSelected", MemberKind::Word, &HeroVars::artefactSelected},
    {"ArtefactPos", MemberKind::Vec2, &HeroVars::artefactPos},
    {"LevelMin", MemberKind::Vec2, &HeroVars::levelMin},
    {"LevelMax", MemberKind::Vec2, &HeroVars::levelMax},
    {"Lifes", MemberKind::Word, &HeroVars::lifes},
    {"Actions", MemberKind::Word, &HeroVars::actions},
    {"Respawn", MemberKind::Function, &HeroVars::respawn},
};
ClassCache heroCache(kHeroSpecs);
constexpr MemberSpec<BoundsVars> kBoundsSpecs[] = {
    {"Min", MemberKind::Vec2, &BoundsVars::min},
    {"Max", MemberKind::Vec2, &BoundsVars::max},
};
ClassCache boundsCache(kBoundsSpecs);
}  // namespace

// "Artefacts" is a dynamic array of 4-byte elements: one word in the instance.
std::int32_t ArtefactsOffset(const KEngine::KObject& object) {
  const KEngine::Script::KClass* cls = InstanceClass(object);
  if (cls == nullptr) return -1;
  const KEngine::Script::KVariable* v = cls->FindVariable("Artefacts");
  const std::uint32_t size = InstanceSize(object);
  // The offset is compared with the size first, so the unsigned subtraction cannot wrap. With a
  // size of 100, offset 96 passes, while 98 leaves only 2 bytes and gives -1.
  if (v == nullptr || v->count != 0 || v->elementSize != 4 || v->offset > size || 4 > size - v->offset) return -1;
  return static_cast<std::int32_t>(v->offset);
}

// The cached offsets are copied and the one for "Artefacts" is added to the copy. That last lookup
// by name is repeated on each call, so keep the result when several variables are needed, as
// SwitchCharacter does.
HeroVars HeroVarsOf(const KEngine::KObject& object) {
  HeroVars v = heroCache.For(object);
  v.artefacts = ArtefactsOffset(object);
  return v;
}
BoundsVars BoundsVarsOf(const KEngine::KObject& object) { return boundsCache.For(object); }

}  // namespace detail

namespace {

using detail::HeroVarsOf;
using detail::InstanceData;

constexpr std::int32_t kRocketCharacter = 4;
constexpr float kBandMargin = 100.0f;
constexpr float kHeroDepth = 1.055f;
constexpr float kSceneMinHalf = 300.0f;

// A class looked up by name once; a program reload forgets it with the rest.
class NamedClass final : public detail::ClassCacheBase {
 public:
  explicit NamedClass(const char* name) : name_(name) {}
  // True for the named class and for classes derived from it, by walking up the base chain. found_
  // is kept apart from cls_ so that a failed lookup is remembered too, instead of being repeated
  // for each object until Forget.
  bool Matches(const KEngine::KObject& object) {
    if (!found_) {
      cls_ = KEngine::Script::KClass::Find(name_);
      found_ = true;
    }
    if (cls_ == nullptr) return false;
    for (const KEngine::Script::KClass* c = object.Class(); c != nullptr; c = c->base)
      if (c == cls_) return true;
    return false;
  }
  void Forget() override { found_ = false, cls_ = nullptr; }

 private:
  const char* name_;
  bool found_ = false;
  KEngine::Script::KClass* cls_ = nullptr;
};

NamedClass entityClass("ClassEntity");
NamedClass backgroundClass("ClassBackground");
NamedClass artefactClass("ClassArtefact");
NamedClass secreteClass("ClassSecrete");
NamedClass levelInfoClass("ClassLevelInfo");
NamedClass coinClass("ClassCoin");
NamedClass heightLimitClass("ClassInfo_RocketHeightLimit");

void SetTouchPlayer(KEngine::KEntity* e) { KEngine::TouchPlayer = KEngine::KEntityPtr(e); }

bool PrefabAlive(std::string_view name) {
  const std::string n(name);
  return KEngine::KObject::FindPrefab(n.c_str()).IsAlive();
}

// Coins of the other item sets become the run's own valuables.
void ExchangeCoins(std::int32_t column) {
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* coin = it.Alive()) {
    // Still refers to the coin once the iterator has moved on, so the rest of the body can destroy
    // the coin without disturbing the walk.
    KEngine::KEntityPtr keep = it;
    KEngine::KEntityListType::Advance(it);
    if (!coinClass.Matches(*coin)) continue;
    const std::string_view name = FindItemReplacement(coin->BasePrefab().View(), column, PrefabAlive);
    if (name.empty()) continue;
    const std::string prefabName(name);
    KEngine::KObjectPtr prefab = KEngine::KObject::FindPrefab(prefabName.c_str());
    if (!prefab.IsAlive()) continue;
    KEngine::KObjectPtr clone = prefab->Clone(coin->Name().c_str());
    KEngine::KEntity* replacement = KEngine::KEntity::From(clone.Get());
    if (replacement == nullptr) continue;
    // The place is copied before Init, so the replacement starts up where the coin was.
    std::memcpy(replacement->Position(), coin->Position(), 3 * sizeof(float));
    replacement->Init();
    // Reached only with a finished replacement. Each continue above leaves the original coin in
    // the level.
    coin->Destroy();
  }
}

void PutEntitiesIntoScene() {
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    // A coin the exchange replaced is destroyed but not yet purged: it must
    // neither be drawn nor spawn (its OnSpawn would count it a second time).
    if (!e->destroyed && entityClass.Matches(*e)) e->SetSceneRecursive(levelRoot.get());
    KEngine::KEntityListType::Advance(it);
  }
}

void MeasureRocketBand() {
  // The range starts inverted, so hi < lo afterwards means that no marker was found. In a world
  // from y -1000 to 1000, no marker gives the band -900 to 900. Markers at -1200 and 400 give lo
  // -1200 and hi 400, and the margin then raises the lower end to -900.
  float lo = worldMax.y, hi = worldMin.y;
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    KEngine::KEntityPtr keep = it;
    KEngine::KEntityListType::Advance(it);
    if (!heightLimitClass.Matches(*e)) continue;
    const float y = e->Position()[1];
    lo = std::min(lo, y);
    hi = std::max(hi, y);
    e->Destroy();
  }
  if (hi < lo) lo = worldMin.y + kBandMargin, hi = worldMax.y - kBandMargin;
  gameSession.bandMin = std::max(lo, worldMin.y + kBandMargin);
  gameSession.bandMax = std::min(hi, worldMax.y - kBandMargin);
}

// The camera looks along -z from z = 3, so the near and far planes take in z from 2.5 down to
// -1.5, in units of depthScale.
void ResetCamera() {
  camera.projection = KEngine::Camera::kOrthographic;
  camera.position = {0.0f, 0.0f, 3.0f * KEngine::depthScale};
  camera.forward = {0.0f, 0.0f, -1.0f};
  camera.up = {0.0f, 1.0f, 0.0f};
  camera.nearDistance = 0.5f * KEngine::depthScale;
  camera.farDistance = 4.5f * KEngine::depthScale;
}

// A new "MainHero" from the character's prefab, initialised and in the scene;
// null when the prefab is missing.
KEngine::KEntityPtr MakeHero(std::int32_t character) {
  const char* prefabName = HeroPrefabName(character, gameSession.level);
  if (prefabName == nullptr) return {};
  KEngine::KObjectPtr prefab = KEngine::KObject::FindPrefab(prefabName);
  if (!prefab.IsAlive()) return {};
  KEngine::KObjectPtr clone = prefab->Clone("MainHero");
  KEngine::KEntityPtr made(KEngine::KEntity::From(clone.Get()));
  if (!made.IsAlive()) return {};
  // Written before Init, so the hero's own start-up already finds the right maximum.
  detail::WriteFloat(InstanceData(*made), HeroVarsOf(*made).maxHealth, HeroMaxHealth());
  made->Init();
  // Init can end with the object destroyed, so the pointer is tested again before use.
  if (!made.IsAlive()) return {};
  made->SetSceneRecursive(levelRoot.get());
  return made;
}

// Top-level objects the level file being read has handed over.
std::size_t objectsDelivered = 0;

// Also false for an infinity or a NaN.
bool WithinWorldExtent(const KEngine::KVec2& p) {
  return std::fabs(p.x) <= kMaxWorldExtent && std::fabs(p.y) <= kMaxWorldExtent;
}

// RespawnPlayer lifts the same veil: same layer, kind and speed, with the direction reversed.
void CoverWithDimVeil() {
  overlayDirection = kOverlayCover;
  overlayLayer = 0;
  overlaySpeed = 1.0f;
  overlayKind = 1;
}

}  // namespace

// Null for an unknown character, such as the -1 of the world map; MakeHero then returns no hero.
// For character 3 the level decides, with 12 and 21 both inside the range: level 21 gives "Rudy",
// level 22 "Rudy_NoAqualang".
const char* HeroPrefabName(std::int32_t character, std::int32_t levelIndex) {
  switch (character) {
    case 0: return "Hollis";
    case 1: return "Marigold";
    case 2: return "Tamsin";
    case 3: return levelIndex >= 12 && levelIndex <= 21 ? "Rudy" : "Rudy_NoAqualang";
    case 4: return "Rocket";
    default: return nullptr;
  }
}

// StartLevel's handler passes each loaded object through here. The object is initialised first and
// then tested against each class in turn. The tests are independent, so a background that is also
// an entity gets both treatments.
void OnObjectLoaded(KEngine::KObjectPtr object) {
  KEngine::KObject* o = object.Alive();
  if (o == nullptr) return;
  o->Init();
  if (!object.IsAlive()) return;
  KEngine::KEntity* e = KEngine::KEntity::From(o);
  // While StartLevel reads a file, the tree for that level is not built yet, because its size
  // depends on the bounds in the file. PutEntitiesIntoScene attaches the entities afterwards.
  if (e != nullptr && entityClass.Matches(*o)) e->SetSceneRecursive(levelRoot.get());
  if (e != nullptr && backgroundClass.Matches(*o)) {
    background = KEngine::KEntityPtr(e);
    FitBackground();
  }
  // Both totals grow during loading, so artefactsTotal is final by the time StartLevel writes it
  // into the hero.
  if (artefactClass.Matches(*o)) ++gameSession.artefactsTotal;
  if (secreteClass.Matches(*o)) ++gameSession.secretsTotal;
  if (levelInfoClass.Matches(*o)) {
    const detail::BoundsVars v = detail::BoundsVarsOf(*o);
    const std::byte* data = InstanceData(*o);
    // Both offsets must be known, otherwise the bounds in force stay as they are; one corner is
    // never replaced without the other.
    if (data != nullptr && v.min >= 0 && v.max >= 0) {
      worldMin = detail::ReadVec2(data, v.min);
      worldMax = detail::ReadVec2(data, v.max);
    }
    if (e != nullptr) e->Destroy();
  }
}

// Reads the file between the two collision build calls, then builds what depends on its contents:
// walls, scene tree, coins, camera, rocket band and hero, in that order. Each failure path must
// close the collision build before it returns false. A missing hero is no failure.
bool StartLevel(const char* file, std::int32_t character, std::int32_t itemsSet, LevelProgress progress) {
  KEngine::parallaxOrigin = {0.0f, 0.0f, 0.0f};
  KEngine::BeginCollisionBuild();
  objectsDelivered = 0;
  KEngine::SetObjectLoadedHandler([](KEngine::KObjectPtr object) {
    ++objectsDelivered;
    OnObjectLoaded(std::move(object));
  });
  const KEngine::KVec2 previousMin = worldMin, previousMax = worldMax;
  if (!KEngine::LoadObjectFile(file, progress)) {
    KEngine::EndCollisionBuild();
    return false;
  }
  // An emptied file reads without a fault, but gives a void with no ground to
  // stand on.
  if (objectsDelivered == 0) {
    KEngine::Log("\nError: level '%s' holds no objects.\n", file);
    KEngine::EndCollisionBuild();
    return false;
  }
  if (!WithinWorldExtent(worldMin) || !WithinWorldExtent(worldMax)) {
    KEngine::Log("\nError: level '%s' has bounds (%g, %g)-(%g, %g) beyond %g of the origin.\n", file,
                 double{worldMin.x}, double{worldMin.y}, double{worldMax.x}, double{worldMax.y},
                 double{kMaxWorldExtent});
    // The next level without bounds of its own takes those of the last good one.
    worldMin = previousMin;
    worldMax = previousMax;
    KEngine::EndCollisionBuild();
    return false;
  }
  // Left, top and right walls along the world bounds; the bottom edge gets no segment. They must
  // be added before the collision build ends.
  KEngine::AddCollisionSegment({worldMin.x, worldMin.y}, {worldMin.x, worldMax.y}, false);
  KEngine::AddCollisionSegment({worldMin.x, worldMax.y}, {worldMax.x, worldMax.y}, false);
  KEngine::AddCollisionSegment({worldMax.x, worldMax.y}, {worldMax.x, worldMin.y}, false);
  KEngine::EndCollisionBuild();

  // The farthest bound from the origin sets the size. Bounds (-500, -300)-(2000, 800) give h =
  // 2000 and a size of 4000, the side of a square around the origin that holds both corners.
  const float h = std::max({0.0f, std::fabs(worldMin.x), std::fabs(worldMin.y), std::fabs(worldMax.x),
                            std::fabs(worldMax.y)});
  levelRoot = std::make_unique<KEngine::KSceneTree>(2.0f * h, kSceneMinHalf);
  KEngine::levelRoot = levelRoot.get();

  // -1 selects the character's own item set. If the character is -1 as well, the value stays out
  // of range and the coins are left alone.
  if (itemsSet == -1) itemsSet = character;
  if (itemsSet >= 0 && itemsSet < kItemSets) ExchangeCoins(itemsSet);
  // Follows the exchange, so the replacement coins are attached as well.
  PutEntitiesIntoScene();
  ResetCamera();
  // Must precede the hero, since the rocket's limits below are taken from this band.
  MeasureRocketBand();

  hero = MakeHero(character);
  SetTouchPlayer(hero.Alive());
  if (KEngine::KEntity* h = hero.Alive()) {
    const detail::HeroVars v = HeroVarsOf(*h);
    std::byte* data = InstanceData(*h);
    h->Position()[2] = kHeroDepth;
    detail::WriteInt(data, v.totalArtefacts, gameSession.artefactsTotal);
    KEngine::KVec2 lo = worldMin, hi = worldMax;
    // The rocket is limited in height to the measured band; its horizontal limits remain those of
    // the world.
    if (character == kRocketCharacter) lo.y = gameSession.bandMin, hi.y = gameSession.bandMax;
    detail::WriteVec2(data, v.levelMin, lo);
    detail::WriteVec2(data, v.levelMax, hi);
    // Called last, so the hero's Respawn script function already sees the limits and the artefact
    // total.
    RespawnPlayer();
  }
  if (levelHooks().resetDebugStats) levelHooks().resetDebugStats();
  return true;
}

// Serves both the start of a level and the return after a lost life. It ends the level-over state,
// starts lifting the veil, runs the hero's Respawn script function and then moves the camera.
// Without a living hero nothing changes.
void RespawnPlayer() {
  KEngine::KEntity* h = hero.Alive();
  if (h == nullptr) return;
  if (gameState == kLevelOver) gameState = kPlaying;
  overlaySpeed = 1.0f;
  overlayDirection = kOverlayUncover;
  overlayLayer = 0;
  overlayKind = 1;
  overlayFade = 0.0f;
  detail::CallScriptFunction(*h, HeroVarsOf(*h).respawn);
  // The script may have destroyed the hero, and h is a plain pointer that does not show it.
  if (!hero.IsAlive()) return;
  h->Offset() = 0.0f;
  KEngine::input.ClearKeys();
  // Sets the camera straight onto the hero, so it does not have to travel from its former
  // position.
  h->GetWorldPosition2D(camera.position.x, camera.position.y);
}

void CompleteLevel() {
  // A level ends once, and never while a life is lost: that ends in a respawn
  // or in game over, whatever the hero touches meanwhile.
  if (gameState == kLevelOver) {
    // A finished level and a lost life share the state kLevelOver. worldFrozen, set below on
    // completion, tells them apart.
    KEngine::Log(worldFrozen ? "Level %d is already complete; it is not completed again.\n"
                             : "Level %d is not completed: the hero has lost a life.\n",
                 gameSession.level);
    return;
  }
  if (auto* player = dynamic_cast<ClassPlayer*>(hero.Alive())) player->PlaySpeechAtEnd();
  gameState = kLevelOver;
  // The state alone does not stop the world: UpdateWorld also runs in kLevelOver unless this flag
  // is set.
  worldFrozen = true;
  KEngine::PauseWorldSounds();
  const std::int32_t s = gameSession.score;
  gameSession.quickScoreBase = 0;
  PlayerProfile* p = currentProfile;
  // A quick game leaves the profile's run untouched. Otherwise the score is added to the run's
  // total, while the lives are replaced by the current number.
  if (p != nullptr && !gameSession.quick) {
    p->level += 1;
    p->score += s;
    p->lives = gameSession.lives;
    // A high-water mark: replaying does not lower it. A profile going from level 4 to 5 with 9
    // completed keeps the 9.
    p->levelsCompleted = std::max(p->levelsCompleted, p->level);
    quickGameLevelsOpened = std::max(quickGameLevelsOpened, p->levelsCompleted);
  }
  // An equal score keeps the earlier record holder. Quick games can set records too, but a profile
  // is required.
  if (ScoreRecord* best = LevelRecord(gameSession.level); best != nullptr && best->score < s && p != nullptr) {
    best->playerUid = p->uid;
    best->playerName = p->name;
    best->score = s;
  }
  if (p != nullptr && !gameSession.quick && !p->secondGame) {
    const auto count = static_cast<std::int32_t>(levelList.size());
    bool skipped = false;
    // Outside the second game, levels marked for it are passed over. With 10 levels of which 8 and
    // 9 are marked, finishing level 7 moves the profile to 8 and then on to 10, the end of the
    // list, which opens all 10 for quick games.
    while (p->level >= 0 && p->level < count && levelList[static_cast<std::size_t>(p->level)].secondGame) {
      p->level += 1;
      skipped = true;
    }
    if (skipped && p->level >= count) quickGameLevelsOpened = count;
    p->levelsCompleted = std::max(p->levelsCompleted, p->level);
    quickGameLevelsOpened = std::max(quickGameLevelsOpened, p->levelsCompleted);
  }
  KEngine::Log("Level %d complete.\n", gameSession.level);
  CoverWithDimVeil();
  if (levelHooks().openLevelEnd) levelHooks().openLevelEnd();
}

// The order matters. The hero and touch pointers are cleared before the entities are destroyed,
// and the entities go before the tree that holds them. The engine's plain pointer to the tree is
// cleared before the tree is freed. Materials are loaded again at once; the remaining caches are
// only emptied.
void UnloadLevel() {
  KEngine::FreeDynamicSegments();
  hero = nullptr;
  SetTouchPlayer(nullptr);
  KEngine::DestroyAllEntities();
  KEngine::levelRoot = nullptr;
  levelRoot.reset();
  KEngine::FreeMaterials();
  KEngine::LoadMaterials();
  KEngine::FreeSpriteAnims();
  KEngine::FreeSoundCache();
  KEngine::FreeOrphanSounds();
}

// Replaces the hero in mid-level by one of characters 0 to 3; the rocket is refused. The limits
// and the artefact total are copied before the Respawn script function runs, so it can use them.
// Position, lives, score and collected items follow after it, so it cannot overwrite them. If no
// new hero can be made, the old one stays in play.
void SwitchCharacter(std::int32_t index, const KEngine::KVec3& position) {
  KEngine::KEntityPtr old = hero;
  if (!old.IsAlive() || index < 0 || index > 3) return;
  KEngine::KEntityPtr made = MakeHero(index);
  // Making the new hero runs its Init, so the old one is checked again too.
  if (!made.IsAlive() || !old.IsAlive()) return;
  const detail::HeroVars ov = HeroVarsOf(*old);
  const detail::HeroVars nv = HeroVarsOf(*made);
  std::byte* od = InstanceData(*old);
  detail::WriteVec2(InstanceData(*made), nv.levelMin, detail::ReadVec2(od, ov.levelMin));
  detail::WriteVec2(InstanceData(*made), nv.levelMax, detail::ReadVec2(od, ov.levelMax));
  detail::WriteInt(InstanceData(*made), nv.totalArtefacts, detail::ReadInt(od, ov.totalArtefacts));
  hero = made;
  SetTouchPlayer(made.Get());
  detail::CallScriptFunction(*made, nv.respawn);
  if (!made.IsAlive() || !old.IsAlive()) return;
  std::memcpy(made->Position(), &position, 3 * sizeof(float));

  std::byte* nd = InstanceData(*made);
  // Both data addresses are fetched anew, since the Respawn call ran in between.
  od = InstanceData(*old);
  detail::WriteInt(nd, nv.lifes, detail::ReadInt(od, ov.lifes));
  auto* np = dynamic_cast<ClassPlayer*>(made.Get());
  auto* op = dynamic_cast<ClassPlayer*>(old.Get());
  // The score is a C++ member of ClassPlayer and not reached through a script offset, hence the
  // casts.
  if (np != nullptr && op != nullptr) np->score = op->score;
  detail::WriteInt(nd, nv.secretsFound, detail::ReadInt(od, ov.secretsFound));
  detail::WriteInt(nd, nv.actions, detail::ReadInt(od, ov.actions));
  detail::WriteInt(nd, nv.artefactSelected, detail::ReadInt(od, ov.artefactSelected));
  detail::WriteVec2(nd, nv.artefactPos, detail::ReadVec2(od, ov.artefactPos));
  // An offset of -1 means that the class has no usable "Artefacts" variable. The list is copied
  // only when both heroes have one and both words hold real arrays.
  if (od != nullptr && nd != nullptr && ov.artefacts >= 0 && nv.artefacts >= 0 &&
      KEngine::Script::IsScriptArray(od + ov.artefacts) && KEngine::Script::IsScriptArray(nd + nv.artefacts)) {
    const std::uint32_t n = KEngine::Script::ScriptArrayCount(od + ov.artefacts);
    if (KEngine::Script::ResizeScriptArray(nd + nv.artefacts, static_cast<std::int32_t>(n), 4)) {
      // Both blocks live in the script arena; read their addresses afresh
      // after the resize, which may have moved the new one.
      auto* from = static_cast<std::byte*>(KEngine::ToHost(KEngine::LoadWord<KEngine::ScriptWord>(od + ov.artefacts)));
      auto* to = static_cast<std::byte*>(KEngine::ToHost(KEngine::LoadWord<KEngine::ScriptWord>(nd + nv.artefacts)));
      // The test comes before the decrement, so n = 3 copies elements 2, 1 and 0, and n = 0 copies
      // nothing. The 4 bytes match the element size ArtefactsOffset insists on.
      for (std::uint32_t k = n; k-- > 0;) std::memcpy(to + 4 * k, from + 4 * k, 4);
    }
  }
  // Destroyed last, because the copies above read from its instance data.
  old->Destroy();
  if (levelHooks().setHudCharacter) levelHooks().setHudCharacter(index);
}

// Only the address of debugMode is stored, so the flag must outlive its use through playerHooks.
void InstallLevelHooks(const bool* debugMode) {
  playerHooks.debugMode = debugMode;
  playerHooks.camera = &camera;
  // When the view changes, the camera takes one small step first, so the background is then fitted
  // to the updated camera.
  viewChangedHook = [] {
    UpdateCamera(0.01f);
    FitBackground();
  };
}

}  // namespace fennicks::game
