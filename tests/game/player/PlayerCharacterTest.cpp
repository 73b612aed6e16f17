// The walking hero: the "Actions" bits from keys, story script and mouse
// steering; steering hysteresis; the walker natives; the shadow; and the
// hero's script walking, jumping, landing, falling off a ledge and ducking
// over a collision world, with positions worked out by hand.
#include <cmath>

#include "PlayerWorld.h"
#include "game/core/GameState.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/world/SceneTree.h"
#include "kengine/script/Program.h"

namespace playertest {
namespace {

using fixture::player::kGravity;
using fixture::player::kJumpSpeed;
using fixture::player::kWalkStep;
using fixture::script::Arg;
using fixture::script::ClassDesc;
using fixture::script::Imm;
using fixture::script::ImmF;
using fixture::script::Op;
using fixture::script::ProgramBuilder;
using fixture::script::Self;

// Functions of the test classes: on "TestHero" (a player character) each
// calls one walker native; on "Prober" (a plain sprite) the same natives
// called by an object that is no player character.
enum TestSlot : std::uint32_t { kStepUp = 9, kSave = 10, kRestore = 11, kPlace = 12, kAllowed = 13 };
enum ProberSlot : std::uint32_t { kProbeStep = 3, kProbeAllowed = 4, kProbeAllowedNull = 5 };

constexpr std::uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSpace = 32, kControl = 17;

class CharacterTest : public PlayerWorld {
 protected:
  ProgramBuilder Program() override {
    ProgramBuilder b = fixture::player::MakePlayerProgram();
    auto& a = b.code;
    auto index = [&b](const char* name) {
      for (std::uint32_t i = 0; i < b.classes.size(); ++i)
        if (b.classes[i].name == name) return i;
      return 0u;
    };
    auto derived = [&](const char* name, const char* base) {
      const std::uint32_t i = index(base);
      ClassDesc c = b.classes[i];
      c.name = name;
      c.base = i;
      c.vars.clear();
      c.funcs.clear();
      c.states.clear();
      c.initialState = 0;
      c.constructor = 1;  // the base's constructor
      return c;
    };
    const std::int32_t scratch = static_cast<std::int32_t>(playerVars.scratch);
    ClassDesc hero = derived("TestHero", "ClassPlayerCharacter");
    hero.AddFunc("StepUp", kStepUp, a.Here());
    a.CallNative(300, {Arg{ImmF(3.0f)}, Arg{ImmF(50.0f)}});
    a.Return(0);
    hero.AddFunc("Save", kSave, a.Here());
    a.CallNative(301);
    a.Return(0);
    hero.AddFunc("Restore", kRestore, a.Here());
    a.CallNative(302);
    a.Return(0);
    hero.AddFunc("Place", kPlace, a.Here());
    a.CallNative(305, {Arg{ImmF(7.5f)}, Arg{ImmF(-3.0f)}});
    a.Return(0);
    hero.AddFunc("Allowed", kAllowed, a.Here());
    a.Emit(Op::Move, Self(scratch), Imm(-1));
    a.Emit(Op::AddressOf, Self(scratch + 4), Self(scratch));  // dx is free for the address
    a.CallNative(306, {Arg{Self(scratch + 4)}});
    a.Return(0);
    b.AddClass(hero);

    ClassDesc prober = derived("Prober", "ClassSprite");
    const std::int32_t material = static_cast<std::int32_t>(spriteVars.material);
    prober.AddFunc("Step", kProbeStep, a.Here());
    a.CallNative(300, {Arg{ImmF(3.0f)}, Arg{ImmF(50.0f)}});
    a.Return(0);
    prober.AddFunc("Allowed", kProbeAllowed, a.Here());
    a.Emit(Op::AddressOf, Self(material), Self(material));
    a.CallNative(306, {Arg{Self(material)}});
    a.Return(0);
    prober.AddFunc("AllowedNull", kProbeAllowedNull, a.Here());
    a.CallNative(306, {Arg{Imm(0)}});
    a.Return(0);
    b.AddClass(prober);
    return b;
  }

  void SetUp() override {
    PlayerWorld::SetUp();
    // Floor A from x -300 to 300 at y 0; floor B lower and to the right.
    BuildCollision({{{300, 0}, {-300, 0}}, {{1000, -100}, {200, -100}}});
    hero = Make<ClassPlayerCharacter>("ClassPlayerCharacter", "MainHero");
    ASSERT_TRUE(hero);
  }
  void TearDown() override {
    hero = {};
    PlayerWorld::TearDown();
  }

  // Frames of the game: the input poll, then the hero's update.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input.Poll();
      hero->Update(kDt);
    }
  }
  KVec2 HeroXY() const { return {hero->Position()[0], hero->Position()[1]}; }
  bool OnGround() const { return Int(*hero, playerVars.walkerFlag) != 0; }

  KUnknownPtr<ClassPlayerCharacter> hero;
};

TEST_F(CharacterTest, ActionsFromKeysStoryAndSteering) {
  struct Case {
    std::vector<std::uint32_t> keys;
    std::int32_t steerX = 0, steerY = 0;
    bool suppress = false;
    std::int32_t forced = 0;
    std::int32_t actions;
  };
  const Case cases[] = {
      {{}, 0, 0, false, 0, 0},
      {{kLeft}, 0, 0, false, 0, 1},
      {{kRight}, 0, 0, false, 0, 2},
      {{kLeft, kRight}, 0, 0, false, 0, 0},
      {{kUp}, 0, 0, false, 0, 4},
      {{kDown}, 0, 0, false, 0, 8},
      {{kUp, kDown}, 0, 0, false, 0, 0},
      {{kSpace}, 0, 0, false, 0, 32},
      {{kControl, 'A', kUp}, 0, 0, false, 0, 16 | 1 | 4},
      {{}, -1, 0, false, 0, 1},  // horizontal steering adds no SteeredVertically
      {{}, 1, 0, false, 0, 2},
      {{}, 0, 1, false, 0, 4 | 64},
      {{}, 0, -1, false, 0, 8 | 64},
      {{kRight}, -1, -1, false, 0, 2 | 8 | 64},  // keys win per axis
      {{kLeft, kRight}, 1, 0, false, 0, 0},      // both keys: neither, and no steering
      {{kLeft, kSpace}, 1, 1, true, 2, 2},       // suppressed: exactly the forced bits
      {{kLeft}, 0, 0, false, 16, 16 | 1},
  };
  for (const Case& c : cases) {
    input.ClearKeys();
    hero->ReadControls();
    for (std::uint32_t k : c.keys) Press(k);
    hero->steerX = c.steerX;
    hero->steerY = c.steerY;
    StoryControl.suppressPlayerActions = c.suppress;
    StoryControl.forcedPlayerActions = c.forced;
    hero->ReadControls();  // held keys count from their second update
    hero->ReadControls();
    EXPECT_EQ(hero->Actions(), c.actions) << "case with " << c.keys.size() << " keys, expecting " << c.actions;
  }
}

// While a life is lost (the level over, the world running on under the
// lost-life screen) the dying hero takes no orders, keys or steering; the
// respawn gives them back.
TEST_F(CharacterTest, AHeroThatLostALifeTakesNoOrders) {
  struct Restore {
    ~Restore() { gameState = kNotInLevel; }
  } restore;
  Press(kRight);
  Press(kSpace);
  hero->steerY = 1;
  gameState = kLevelOver;
  hero->ReadControls();
  hero->ReadControls();
  EXPECT_EQ(hero->Actions(), 0);
  gameState = kPlaying;
  hero->ReadControls();
  EXPECT_EQ(hero->Actions(), 2 | 32 | 4 | 64);
}

TEST_F(CharacterTest, DebugKeysActEvenWhileTheStorySuppressesControls) {
  debug = true;
  hero->BindControls();
  StoryControl.suppressPlayerActions = true;
  StoryControl.forcedPlayerActions = 2;
  hero->ReadControls();
  Press('1');
  Press('0');
  Press('S');
  Press('I');
  Press(kLeft);
  hero->ReadControls();
  EXPECT_EQ(hero->Actions(), 2 | 128 | 65536);
  EXPECT_EQ(Int(*hero, playerVars.spectatorToggles), 1);
  EXPECT_EQ(Int(*hero, playerVars.godModeToggles), 1);
  hero->ReadControls();  // pressed mode: once per press
  EXPECT_EQ(hero->Actions(), 2);
  EXPECT_EQ(Int(*hero, playerVars.spectatorToggles), 1);
}

TEST_F(CharacterTest, SteeringHysteresis) {
  hero->Position()[0] = 100.0f;
  hero->Position()[1] = 50.0f;
  SetVec2(*hero, spriteVars.bvMin, {-10, -20});
  SetVec2(*hero, spriteVars.bvMax, {10, 60});  // the box's middle is 20 above the position: y 70
  struct Case {
    std::int32_t x0, y0;
    float px, py;
    std::int32_t x, y;
  };
  const Case cases[] = {
      {0, 0, 231, 70, 1, 0},   {0, 0, 230, 70, 0, 0},  {0, 0, 200, 70, 0, 0},    {1, 0, 200, 70, 1, 0},
      {1, 0, 180, 70, 0, 0},   {-1, 0, 19, 70, -1, 0}, {0, 0, -31, 70, -1, 0},   {0, 0, 100, 221, 0, 1},
      {0, 1, 100, 171, 0, 1},  {0, 1, 100, 170, 0, 0}, {0, 0, 100, -81, 0, -1},  {0, -1, 100, -31, 0, -1},
      {0, 0, 300, 300, 1, 0},  {1, 1, 150, 200, 0, 1}, {0, 0, 100, 219.5f, 0, 0},
  };
  for (const Case& c : cases) {
    hero->steerX = c.x0;
    hero->steerY = c.y0;
    const float point[2] = {c.px, c.py};
    hero->SteerTowards(point);
    EXPECT_EQ(hero->steerX, c.x) << c.px << ", " << c.py << " from " << c.x0 << ", " << c.y0;
    EXPECT_EQ(hero->steerY, c.y) << c.px << ", " << c.py << " from " << c.x0 << ", " << c.y0;
  }
}

TEST_F(CharacterTest, ShadowFadesWithTheDropToTheGround) {
  device.images[kShadowMaterial] = {64, 33};
  auto shaded = Make<ClassPlayerCharacter>("ClassPlayerCharacter", "shaded");
  EXPECT_EQ(shaded->shadowNode.corners[0], -32.0f);
  EXPECT_EQ(shaded->shadowNode.corners[1], -16.0f);
  EXPECT_EQ(shaded->shadowNode.corners[2], 32.0f);
  EXPECT_EQ(shaded->shadowNode.corners[3], 16.0f);

  struct Case {
    float x, height;
    float alpha, probeY;
  };
  const Case cases[] = {
      {0, 50, 1.0f, 0},   {0, 100, 1.0f, 0},  {0, 175, 0.5f, 0}, {0, 244, 1.0f - 144.0f / 150.0f, 0},
      // Nothing within 245 below: the probe stops there and the alpha never reaches 0.
      {0, 260, 1.0f - 145.0f / 150.0f, 15}, {2000, 0, 1.0f - 145.0f / 150.0f, -245},
  };
  for (const Case& c : cases) {
    shaded->PlaceWalker(c.x, c.height);
    shaded->Update(kDt);
    EXPECT_NEAR(shaded->shadowNode.color[3], c.alpha, 1e-5f) << c.height;
    EXPECT_EQ(shaded->shadowNode.position.x, c.x);
    EXPECT_NEAR(shaded->shadowNode.position.y, c.probeY, 1e-4f) << c.height;
    EXPECT_EQ(shaded->shadowNode.position.z, shaded->quadNode.position.z);
  }
}

TEST_F(CharacterTest, ShadowAlwaysAndTheDebugCrossOnlyUnderDebug) {
  RenderLayers layers;
  hero->CollectRenderItems(&layers);
  EXPECT_EQ(layers.lists[RenderLayers::kQuadLayer].Head(), &hero->shadowNode);
  EXPECT_EQ(layers.lists[RenderLayers::kLineLayer].Count(), 0u);
  layers.Clear();

  debug = true;
  KSceneTree tree(2000.0f, 300.0f);
  auto seen = Make<ClassPlayerCharacter>("ClassPlayerCharacter", "seen");
  seen->AddToScene(&tree);
  EXPECT_EQ(Int(*seen, spriteVars.spawns), 1);  // the script's OnSpawn ran
  ASSERT_EQ(seen->debugCross.segmentCount, 2u);
  EXPECT_EQ(seen->debugCross.segments[0].start.x, -10.0f);
  EXPECT_EQ(seen->debugCross.segments[0].end.y, 10.0f);
  EXPECT_EQ(seen->debugCross.segments[1].start.x, 10.0f);
  EXPECT_EQ(seen->debugCross.segments[1].end.x, -10.0f);
  EXPECT_EQ(seen->debugCross.segments[0].startColor, 0xFFFF0000u);
  seen->PlaceWalker(12, 34);
  seen->Update(kDt);
  EXPECT_EQ(seen->debugCross.position.x, 12.0f);
  EXPECT_EQ(seen->debugCross.position.y, 34.0f);
  seen->CollectRenderItems(&layers);
  EXPECT_EQ(layers.lists[RenderLayers::kLineLayer].Head(), &seen->debugCross);
  layers.Clear();
  seen->RemoveFromScene();
}

TEST_F(CharacterTest, WalkerNativesMoveSaveRestoreAndPublish) {
  auto test = Make<ClassPlayerCharacter>("TestHero", "test");
  ASSERT_TRUE(test);
  auto call = [&](std::uint32_t slot) { ASSERT_TRUE(test->Instance()->CallFunction(static_cast<std::int32_t>(slot))); };

  // Restoring before any save gives the empty slot: off any surface at (0, 0).
  test->PlaceWalker(40, 10);
  call(kRestore);
  EXPECT_FALSE(test->walker.onSurface);
  EXPECT_EQ(Int(*test, playerVars.walkerFlag), 0);
  EXPECT_EQ(Vec2(*test, playerVars.walkerPosition).x, 0.0f);

  // Land on floor A, then step: on a surface dy is ignored.
  test->PlaceWalker(10, 1);
  test->WalkerStep(0, -2);
  ASSERT_TRUE(test->walker.onSurface);
  call(kStepUp);
  EXPECT_EQ(Int(*test, playerVars.walkerFlag), 1);
  EXPECT_EQ(Vec2(*test, playerVars.walkerPosition).x, 13.0f);
  EXPECT_EQ(Vec2(*test, playerVars.walkerPosition).y, 0.0f);

  // Save, take off with 305 (the other fields stay), restore.
  call(kSave);
  const float along = test->walker.distanceAlong;
  call(kPlace);
  EXPECT_FALSE(test->walker.onSurface);
  EXPECT_EQ(test->walker.x, 7.5f);
  EXPECT_EQ(test->walker.y, -3.0f);
  EXPECT_EQ(test->walker.distanceAlong, along);
  EXPECT_EQ(Int(*test, playerVars.walkerFlag), 0);
  EXPECT_EQ(Vec2(*test, playerVars.walkerPosition).y, -3.0f);
  call(kRestore);
  EXPECT_TRUE(test->walker.onSurface);
  EXPECT_EQ(test->walker.x, 13.0f);
  EXPECT_EQ(Int(*test, playerVars.walkerFlag), 1);

  // One save slot for every player character.
  hero->RestoreWalker();
  EXPECT_EQ(hero->walker.x, 13.0f);

  call(kAllowed);
  EXPECT_EQ(Int(*test, playerVars.scratch), 1);
  StoryControl.suppressPlayerActions = true;
  call(kAllowed);
  EXPECT_EQ(Int(*test, playerVars.scratch), 0);
}

TEST_F(CharacterTest, NativesCalledByAnotherObjectAreLoggedAndIgnored) {
  auto prober = Make<KSprite>("Prober", "prober");
  ASSERT_TRUE(prober);
  const float x = hero->walker.x;
  ASSERT_TRUE(prober->Instance()->CallFunction(kProbeStep));
  EXPECT_EQ(hero->walker.x, x);
  EXPECT_NE(LogText().find("Native 300: the calling object is not a player character."), std::string::npos);
  // 306 needs no hero; its reference must name script memory.
  ASSERT_TRUE(prober->Instance()->CallFunction(kProbeAllowed));
  EXPECT_EQ(Int(*prober, spriteVars.material), 1);
  EXPECT_THROW(prober->Instance()->CallFunction(kProbeAllowedNull), Exception);
}

// The hero script: fixed steps per tick (the fixture's header). Held keys act
// from the second frame they are down.
TEST_F(CharacterTest, FallsLandsAndWalks) {
  hero->PlaceWalker(0, 10);
  // Falls 0.75, 1.5, 2.25, 3 (to 2.5), then lands on y 0 in the fifth frame.
  Frames(4);
  EXPECT_FALSE(OnGround());
  EXPECT_FLOAT_EQ(HeroXY().y, 10 - kGravity * 10);
  Frames(1);
  EXPECT_TRUE(OnGround());
  EXPECT_EQ(HeroXY().y, 0.0f);
  EXPECT_EQ(HeroXY().x, 0.0f);

  Press(kRight);
  Frames(11);  // the first frame only sees the key go down
  EXPECT_EQ(HeroXY().x, 10 * kWalkStep);
  Release(kRight);
  Press(kLeft);
  Frames(6);
  EXPECT_EQ(HeroXY().x, 5 * kWalkStep);
  EXPECT_TRUE(OnGround());
}

TEST_F(CharacterTest, JumpsAndLandsAtTheWorkedPoint) {
  hero->PlaceWalker(0, 0.5f);
  Frames(1);
  ASSERT_TRUE(OnGround());
  Press(kRight);
  Press(kSpace);
  Frames(2);  // takes off in the second frame: (2, 5)
  Release(kSpace);
  EXPECT_FALSE(OnGround());
  EXPECT_EQ(HeroXY().x, 2.0f);
  EXPECT_EQ(HeroXY().y, kJumpSpeed);
  // After n steps in the air the height is 5n - 0.375 n (n - 1): 19.25 at the top (n = 7).
  Frames(6);
  EXPECT_EQ(HeroXY().y, 19.25f);
  Frames(7);  // n = 14: 1.75 up, x 28
  EXPECT_EQ(HeroXY().y, 1.75f);
  EXPECT_EQ(HeroXY().x, 28.0f);
  Frames(1);  // the step of -5.5 crosses the floor 1.75 / 5.5 of the way
  EXPECT_TRUE(OnGround());
  EXPECT_EQ(HeroXY().y, 0.0f);
  EXPECT_NEAR(HeroXY().x, 28.0f + 2.0f * 1.75f / 5.5f, 1e-4f);
  Frames(1);
  EXPECT_NEAR(HeroXY().x, 30.0f + 2.0f * 1.75f / 5.5f, 1e-4f);
}

// Space jumps however short the press: a tap whose press and release both
// come between two frames, a press that one frame alone saw, and a held Space
// each take off once, in the frame after the first that saw the press, and
// fly the worked arc back to the floor. Each is tried twice in a row.
TEST_F(CharacterTest, EveryPressOfSpaceJumpsHoweverShort) {
  hero->PlaceWalker(0, 0.5f);
  Frames(1);
  ASSERT_TRUE(OnGround());
  struct Case {
    const char* press;
    int framesDown;  // frames that see Space down before its release
  } const cases[] = {{"a tap inside one frame", 0}, {"a press one frame saw", 1}, {"a held press", 2}};
  for (const Case& c : cases) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(std::string(c.press) + ", attempt " + std::to_string(attempt));
      Press(kSpace);
      Frames(c.framesDown);
      Release(kSpace);
      Frames(2 - c.framesDown);  // the frame that saw the press, then the take-off
      ASSERT_FALSE(OnGround());
      EXPECT_EQ(HeroXY().y, kJumpSpeed);
      Frames(6);  // seven steps in the air: 5n - 0.375 n (n - 1) = 19.25 at the top
      EXPECT_EQ(HeroXY().y, 19.25f);
      Frames(8);  // the fifteenth step (-5.5 from 1.75) lands
      EXPECT_TRUE(OnGround());
      EXPECT_EQ(HeroXY().y, 0.0f);
      Frames(3);  // and stays: the press jumped once
      EXPECT_TRUE(OnGround());
      EXPECT_EQ(HeroXY().x, 0.0f);
    }
  }
}

TEST_F(CharacterTest, WalksOffTheLedgeAndLandsOnTheLowerFloor) {
  hero->PlaceWalker(296, 0.5f);
  Frames(1);
  ASSERT_TRUE(OnGround());
  Press(kRight);
  Frames(3);  // 298, then 300: the end of the floor still holds
  EXPECT_EQ(HeroXY().x, 300.0f);
  EXPECT_TRUE(OnGround());
  Frames(1);  // past the free end: off the surface at 302
  EXPECT_FALSE(OnGround());
  EXPECT_EQ(HeroXY().x, 302.0f);
  Frames(15);  // falls 0.75 x (1 + ... + 15) = 90
  EXPECT_EQ(HeroXY().x, 332.0f);
  EXPECT_EQ(HeroXY().y, -90.0f);
  Frames(1);  // the step of -12 meets y -100 10/12 of the way
  EXPECT_TRUE(OnGround());
  EXPECT_EQ(HeroXY().y, -100.0f);
  EXPECT_NEAR(HeroXY().x, 332.0f + 2.0f * 10.0f / 12.0f, 1e-4f);
}

TEST_F(CharacterTest, DuckingStopsTheHeroAndSinksTheCamera) {
  hero->PlaceWalker(0, 0.5f);
  Frames(1);
  Press(kDown);
  Press(kRight);
  Frames(2);  // Down acts from the second frame; the script ducks in that tick
  EXPECT_EQ(Int(*hero, playerVars.ducking), 1);
  EXPECT_EQ(hero->camOffsetY, 0.0f);
  EXPECT_EQ(HeroXY().x, 0.0f);
  // Then the offset eases to -100 at 5 per second: c := c + (-100 - c) / 12.
  float expected = 0.0f;
  for (int m = 1; m <= 30; ++m) {
    Frames(1);
    expected += (-100.0f - expected) * (kDt * 5.0f);
    ASSERT_NEAR(hero->camOffsetY, -100.0f * (1.0f - std::pow(11.0f / 12.0f, static_cast<float>(m))), 1e-3f);
    ASSERT_GT(hero->camOffsetY, -100.0f);
  }
  EXPECT_EQ(HeroXY().x, 0.0f);
  // Standing up (a released key stops at once) lets the hero walk again and
  // brings the view back.
  Release(kDown);
  Frames(1);
  EXPECT_EQ(Int(*hero, playerVars.ducking), 0);
  EXPECT_EQ(HeroXY().x, kWalkStep);
  // The offset reads the ducking of the tick before: it rises from the next frame.
  const float lowest = hero->camOffsetY;
  EXPECT_LT(lowest, expected);
  Frames(1);
  EXPECT_NEAR(hero->camOffsetY, lowest - lowest * (kDt * 5.0f), 1e-4f);
}

TEST_F(CharacterTest, StoryScriptTakesAndReleasesTheControls) {
  hero->PlaceWalker(0, 0.5f);
  Frames(1);
  auto story = Make<ClassStoryScript>("ClassStoryScript", "cutscene");
  SetInt(*story, playerVars.suppressPlayerActions, 1);
  SetInt(*story, playerVars.forcedPlayerActions, kActionRight);
  Press(kLeft);
  Press(kSpace);
  for (int i = 0; i < 10; ++i) {
    hero->Update(kDt);  // the hero updates first, as the frame does
    story->Update(kDt);
  }
  // The first frame had no story in control and the keys were not held yet;
  // then exactly Right for nine frames.
  EXPECT_EQ(hero->Actions(), kActionRight);
  EXPECT_EQ(HeroXY().x, 9 * kWalkStep);
  EXPECT_TRUE(OnGround());

  Destroy(story.Get());
  Frames(1);  // Left and Jump again: off the floor 2 to the left of 18
  EXPECT_EQ(hero->Actions(), kActionLeft | kActionJump);
  EXPECT_EQ(HeroXY().x, 16.0f);
  EXPECT_EQ(HeroXY().y, kJumpSpeed);
}

}  // namespace
}  // namespace playertest
