// Touch events raised by the update's walk: walls crossed, the player, then
// the sprites of the global entity list from its head (the most recently
// initialised first). Events reach the script class's functions, which hand
// them to the recording native of the sprite program.
#include <string>
#include <vector>

#include "SpriteWorld.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/world/EntityList.h"

namespace spritetest {
namespace {

using fixture::sprite::onTouchEvent;
using fixture::sprite::ReferenceOf;
using fixture::sprite::TouchEvent;
using fixture::sprite::touchEvents;
using fixture::sprite::kTouchOther;
using fixture::sprite::kTouchPlayer;
using fixture::sprite::kTouchWall;

class SpriteTouchTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    BuildWalls({});
  }
  void TearDown() override {
    TouchPlayer = nullptr;
    BuildWalls({});
    SpriteWorld::TearDown();
  }
  static void BuildWalls(const std::vector<std::pair<KVec2, KVec2>>& walls) {
    ASSERT_TRUE(BeginCollisionBuild());
    for (const auto& [p0, p1] : walls) AddCollisionSegment(p0, p1, false);
    EndCollisionBuild();
  }
  static std::string Circle(float radius) { return "bv = 2;\nbvRadius = " + std::to_string(radius) + ";\n"; }
  static std::string CompoundCircle(float cx, float cy, float radius) {
    return "CompoundBV[1] = {\n" + fixture::sprite::CompoundText(2, cx, cy, cx, cy, radius) + "\n}\n";
  }
  static constexpr const char* kAllTouches = "bTouchWalls = true;\nbTouchPlayer = true;\nbTouchEntities = true;\n";

  // A sprite placed, its volumes updated at its position, events cleared.
  KSpritePtr Place(KVec3 at, const std::string& extra, const char* className = "ClassSprite") {
    KSpritePtr s = MakeSprite("", at, extra, className);
    EXPECT_TRUE(s);
    if (s) s->Update(0.0f);
    touchEvents.clear();
    return s;
  }
  // What `sprite` raised, as "wall", "player" or the other's name.
  std::vector<std::string> Raised(const KSprite& sprite) const {
    std::vector<std::string> out;
    for (const TouchEvent& e : touchEvents) {
      if (e.sprite != &sprite) continue;
      if (e.kind == kTouchWall) out.push_back("wall");
      if (e.kind == kTouchPlayer) out.push_back("player");
      if (e.kind == kTouchOther) out.push_back(NameOf(e.other));
    }
    return out;
  }
  std::string NameOf(ScriptWord reference) const {
    for (const auto& [name, sprite] : named_)
      if (sprite.IsAlive() && ReferenceOf(*sprite.Get()) == reference) return name;
    return "?";
  }
  KSpritePtr Named(const std::string& name, KVec3 at, const std::string& extra, const char* cls = "ClassSprite") {
    KSpritePtr s = Place(at, extra, cls);
    named_.emplace_back(name, s);
    return s;
  }

  std::vector<std::pair<std::string, KSpritePtr>> named_;
};

using Names = std::vector<std::string>;

TEST_F(SpriteTouchTest, WallThenPlayerThenTheListFromItsHead) {
  // A wall at x = -5 running down, so facing -x; the tester moved from
  // (-20, 0) to (0, 0) across it.
  BuildWalls({{{-5, 100}, {-5, -100}}});
  KSpritePtr player = Named("player", {12, 0, 1}, Circle(5));
  TouchPlayer = player;
  Named("b", {0, 14, 1}, Circle(5));
  Named("far", {100, 0, 1}, Circle(5));
  KSpritePtr paused = Named("paused", {0, -12, 1}, Circle(5));
  paused->PauseScript();
  Named("bare", {3, 3, 1}, "");  // no volume at all
  Named("critter", {-14, 0, 1}, Circle(5), "Critter");
  KSpritePtr tester = Named("tester", {0, 0, 1}, Circle(10) + kAllTouches);
  tester->lastPosition = {-20, 0, 1};
  tester->UpdateTouches();

  // The list runs tester, critter, bare, paused, far, b, player.
  EXPECT_EQ(Raised(*tester), (Names{"wall", "player", "critter", "b"}));
  ASSERT_FALSE(touchEvents.empty());
  const TouchEvent& wall = touchEvents[0];
  // The hit point, and the wall's normal towards the side the sprite came from.
  EXPECT_FLOAT_EQ(wall.values[0], -5.0f);
  EXPECT_FLOAT_EQ(wall.values[1], 0.0f);
  EXPECT_FLOAT_EQ(wall.values[2], -1.0f);
  EXPECT_FLOAT_EQ(wall.values[3], 0.0f);

  // Each flag alone; a paused tester tests nothing.
  struct Case {
    const char* flags;
    Names expected;
  };
  const Case cases[] = {
      {"bTouchWalls = true;", {"wall"}},
      {"bTouchPlayer = true;", {"player"}},
      {"bTouchEntities = true;", {"tester", "critter", "b"}},
  };
  for (const Case& c : cases) {
    KSpritePtr solo = Named("solo", {0, 0, 1}, Circle(10) + c.flags);
    solo->lastPosition = {-20, 0, 1};
    solo->UpdateTouches();
    EXPECT_EQ(Raised(*solo), c.expected) << c.flags;
    solo->PauseScript();
    touchEvents.clear();
    solo->UpdateTouches();
    EXPECT_TRUE(Raised(*solo).empty()) << c.flags;
  }
}

TEST_F(SpriteTouchTest, TheUpdateRaisesTheEventsAfterPlacingTheVolumes) {
  KSpritePtr other = Named("other", {40, 0, 1}, Circle(5));
  KSpritePtr mover = Named("mover", {0, 0, 1}, Circle(5) + "bTouchEntities = true;");
  mover->Update(0.0f);
  EXPECT_TRUE(touchEvents.empty());
  SetVec3(*mover, spriteVars.position, {32, 0, 1});
  mover->Update(0.0f);  // the volume follows Position before the walk
  EXPECT_EQ(Raised(*mover), (Names{"other"}));
}

TEST_F(SpriteTouchTest, CompoundVolumesTouchOnBothSides) {
  // The tester has only a compound circle, offset to (10, 0).
  struct Case {
    const char* what;
    std::string playerVolumes;
    Names expected;
  };
  const Case cases[] = {
      {"player with a main volume", Circle(5), {"player", "ally"}},
      // Step 3 needs the player's main volume; the entity walk skips the player.
      {"player with only compound volumes", CompoundCircle(0, 0, 5), {"ally"}},
  };
  for (const Case& c : cases) {
    KSpritePtr player = Named("player", {20, 0, 1}, c.playerVolumes);
    TouchPlayer = player;
    // The ally's compound circle at (20, 10) reaches the tester's at (10, 0).
    Named("ally", {20, 0, 1}, CompoundCircle(0, 10, 9));
    KSpritePtr tester =
        Named("tester", {0, 0, 1}, CompoundCircle(10, 0, 6) + "bTouchPlayer = true;\nbTouchEntities = true;\n");
    tester->UpdateTouches();
    EXPECT_EQ(Raised(*tester), c.expected) << c.what;
    DestroyAllEntities();
    named_.clear();
    touchEvents.clear();
  }
}

TEST_F(SpriteTouchTest, EventsMayDestroySpritesDuringTheWalk) {
  struct Case {
    const char* what;
    const char* destroy;  // whom the first OnTouch destroys
    Names expected;
  };
  const Case cases[] = {
      // The tester's own destruction does not stop the walk.
      {"the tester", "tester", {"d", "b"}},
      // A destroyed sprite's script is paused: no longer a candidate.
      {"the next candidate", "b", {"d"}},
      {"the one just touched", "d", {"d", "b"}},
  };
  for (const Case& c : cases) {
    Named("b", {0, 14, 1}, Circle(5));
    Named("c", {200, 0, 1}, Circle(5));
    Named("d", {-14, 0, 1}, Circle(5));
    KSpritePtr tester = Named("tester", {0, 0, 1}, Circle(10) + "bTouchEntities = true;");
    KSpritePtr victim;
    for (const auto& [name, s] : named_)
      if (name == c.destroy) victim = s;
    bool first = true;
    onTouchEvent = [&](const TouchEvent&) {
      if (std::exchange(first, false)) victim->Destroy();
    };
    tester->UpdateTouches();
    onTouchEvent = nullptr;
    EXPECT_EQ(Raised(*tester), c.expected) << c.what;
    DestroyAllEntities();
    named_.clear();
    touchEvents.clear();
  }
}

TEST_F(SpriteTouchTest, OnlyTopLevelSpritesAreCandidates) {
  // The holder has no volume; its child lies at (0, 10) in the world either way.
  KSpritePtr holder = Named("holder", {0, 0, 1}, "");
  KSpritePtr child = Named("child", {0, 10, 1}, Circle(5));
  ASSERT_TRUE(holder->Attach(KObjectPtr(child.Get())));
  child->Update(0.0f);
  KSpritePtr tester = Named("tester", {0, 0, 1}, Circle(10) + "bTouchEntities = true;");
  tester->UpdateTouches();
  EXPECT_TRUE(Raised(*tester).empty());
  ASSERT_TRUE(holder->Detach(KObjectPtr(child.Get())));  // back at the list's head
  child->Update(0.0f);
  touchEvents.clear();
  tester->UpdateTouches();
  EXPECT_EQ(Raised(*tester), (Names{"child"}));
}

TEST_F(SpriteTouchTest, ASpriteBackAtTheListsHeadIsMetFirstByTheNextWalk) {
  KSpritePtr holder = Named("holder", {100, 100, 1}, "");
  KSpritePtr a = Named("a", {8, 0, 1}, Circle(5));
  KSpritePtr b = Named("b", {-8, 0, 1}, Circle(5));
  KSpritePtr tester = Named("tester", {0, 0, 1}, Circle(5) + "bTouchEntities = true;");
  tester->UpdateTouches();
  EXPECT_EQ(Raised(*tester), (Names{"b", "a"}));
  // Out of the list and back: a now stands at its head, before the tester and b.
  ASSERT_TRUE(holder->Attach(KObjectPtr(a.Get())));
  ASSERT_TRUE(holder->Detach(KObjectPtr(a.Get())));
  a->Update(0.0f);
  touchEvents.clear();
  tester->UpdateTouches();
  EXPECT_EQ(Raised(*tester), (Names{"a", "b"}));
}

TEST_F(SpriteTouchTest, PairsSpreadOverHundredsOfCellsEachFindTheirPartnerAsTheyMove) {
  // Pairs far apart on both sides of the origin, each in cells of its own:
  // the broad phase keeps hundreds of cells, and each tester must still meet
  // its partner and nobody else, before and after the pairs move to fresh cells.
  constexpr int kPairs = 160;
  std::vector<std::pair<KSpritePtr, KSpritePtr>> pairs;
  auto at = [](int i, float shift) {
    return KVec3{float(i % 40 - 20) * 300.0f + shift, float(i / 40 - 2) * 300.0f - shift, 1};
  };
  for (int i = 0; i < kPairs; ++i) {
    const KVec3 p = at(i, 0);
    KSpritePtr partner = Named("p" + std::to_string(i), {p.x + 9, p.y, 1}, Circle(5));
    KSpritePtr tester = Named("t" + std::to_string(i), p, Circle(5) + "bTouchEntities = true;");
    pairs.emplace_back(tester, partner);
  }
  for (const float shift : {0.0f, 130.0f}) {
    for (int i = 0; i < kPairs; ++i) {
      const KVec3 p = at(i, shift);
      SetVec3(*pairs[i].first, spriteVars.position, p);
      SetVec3(*pairs[i].second, spriteVars.position, {p.x + 9, p.y, 1});
      pairs[i].first->Update(0.0f);
      pairs[i].second->Update(0.0f);
    }
    touchEvents.clear();
    for (int i = 0; i < kPairs; ++i) {
      pairs[i].first->UpdateTouches();
      ASSERT_EQ(Raised(*pairs[i].first), (Names{"p" + std::to_string(i)})) << "pair " << i << " shift " << shift;
    }
  }
}

}  // namespace
}  // namespace spritetest
