/*
 * Checks how UpdateCamera moves the shared camera towards its aim and keeps it inside the world
 * and the rocket's flight band, and how FitBackground centres and scales the backdrop. Each test
 * writes the global state that these functions read, puts the camera or sprite at a known place
 * and makes one call, so the result can be worked out by hand. Rows of a table share that state,
 * so each has to set again whatever the row before changed. The limit tests make no hero, which
 * shows the clamping without any following. The view is 800 x 600, so its edges lie 400 and 300
 * from the centre.
 */
#include <cmath>

#include "HeroWorld.h"
#include "game/level/WorldFrame.h"
#include "kengine/core/Managed.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"

namespace leveltest {
namespace {

using fennicks::game::camera;
using fennicks::game::UpdateCamera;

struct FollowCase {
  const char* what;
  float heroX, heroY, offsetX, offsetY, deadZone, dt;
  float wantX, wantY;
};

TEST_F(HeroWorld, CameraFollowsTheHeroByFourTimesTheDifferencePerSecond) {
  // In the offset row, y aims at -60 + 10 = -50, and -50 * 0.4 gives -20.
  const FollowCase cases[] = {
      // 100 units away at dt 0.1: 100 * 4 * 0.1 = 40.
      {"100 right", 100, 0, 0, 0, 0, 0.1f, 40, 0},
      {"100 up", 0, 100, 0, 0, 0, 0.1f, 0, 40},
      // The offset shifts the aim: target 60 + 40 = 100.
      {"offset", 60, -60, 40, 10, 0, 0.1f, 40, -20},
      // Exactly 0.001 away does not move x.
      {"x boundary", 0.001f, 0, 0, 0, 0, 0.1f, 0, 0},
      // A vertical difference equal to the dead zone does not move y...
      {"dead zone edge", 0, 50, 0, 0, 50, 0.1f, 0, 0},
      // ...beyond it the whole difference is used: 51 * 0.4.
      {"beyond dead zone", 0, 51, 0, 0, 50, 0.1f, 0, 20.4f},
      {"below dead zone", 0, -51, 0, 0, 50, 0.1f, 0, -20.4f},
  };
  auto* h = MakeHero();
  ASSERT_NE(h, nullptr);
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from the origin, so the wanted position is also the distance moved. The z
    // of 3 must come through untouched.
    camera.position = {0, 0, 3};
    h->quadNode.position = {c.heroX, c.heroY, 0};
    h->camOffsetX = c.offsetX;
    h->camOffsetY = c.offsetY;
    h->camDeadZoneY = c.deadZone;
    UpdateCamera(c.dt);
    EXPECT_NEAR(camera.position.x, c.wantX, 1e-4f);
    EXPECT_NEAR(camera.position.y, c.wantY, 1e-4f);
    EXPECT_EQ(camera.position.z, 3.0f);
    // The parallax origin is written in the same update as the camera; otherwise the layers would
    // trail it by a frame.
    EXPECT_EQ(KEngine::parallaxOrigin.x, camera.position.x);
    EXPECT_EQ(KEngine::parallaxOrigin.y, camera.position.y);
  }
}

TEST_F(HeroWorld, StoryScriptSetsOrDetachesTheCameraAim) {
  auto* h = MakeHero();
  // Following the hero would bring 40 on both axes, a value that none of the checks below accepts.
  h->quadNode.position = {100, 100, 0};
  auto& story = fennicks::game::StoryControl;

  // The script's x replaces the hero's: -100 * 4 * 0.1 = -40. The detached y does not move at all.
  story.useCustomCameraPositionX = true;
  story.customCameraPositionX = -100;
  story.detachCameraOnY = true;
  camera.position = {0, 0, 3};
  UpdateCamera(0.1f);
  EXPECT_NEAR(camera.position.x, -40.0f, 1e-4f);
  EXPECT_EQ(camera.position.y, 0.0f);

  // Clears the flags of the first half, since story refers to the global itself.
  story = {};
  story.detachCameraOnX = true;
  story.useCustomCameraPositionY = true;
  story.customCameraPositionY = 200;  // the hero's dead zone plays no part here
  // Wide enough to hold y still if it counted, as the aim is only 200 away. Yet y moves 200 * 4 *
  // 0.1 = 80.
  h->camDeadZoneY = 1000;
  camera.position = {0, 0, 3};
  UpdateCamera(0.1f);
  EXPECT_EQ(camera.position.x, 0.0f);
  EXPECT_NEAR(camera.position.y, 80.0f, 1e-4f);
}

struct ClampCase {
  const char* what;
  KEngine::KVec2 min, max;
  KEngine::KVec2 start;
  KEngine::KVec2 want;
};

TEST_F(HeroWorld, CameraStaysInsideTheWorldWithOrWithoutAHero) {
  // The centre must stay half a view inside each edge: -1000 + 400 = -600 at the left, -1000 + 300
  // = -700 at the bottom. In a world smaller than the view both edges cannot hold, so the order
  // decides. At 600 wide the left edge asks for -300 + 400 = 100, and the right edge then has the
  // last word with -100.
  const ClampCase cases[] = {
      {"left edge", {-1000, -1000}, {1000, 1000}, {-900, 0}, {-600, 0}},
      {"right edge", {-1000, -1000}, {1000, 1000}, {900, 0}, {600, 0}},
      {"bottom edge", {-1000, -1000}, {1000, 1000}, {0, -900}, {0, -700}},
      {"top edge", {-1000, -1000}, {1000, 1000}, {0, 900}, {0, 700}},
      // Narrower than the 800 view: the right edge wins (300 - 400).
      {"600 wide", {-300, -1000}, {300, 1000}, {0, 0}, {-100, 0}},
      // Lower than the 600 view: the top edge wins (200 - 300).
      {"400 high", {-1000, -200}, {1000, 200}, {0, 0}, {0, -100}},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.what);
    fennicks::game::worldMin = c.min;
    fennicks::game::worldMax = c.max;
    camera.position = {c.start.x, c.start.y, 3};
    // The clamp is a jump and not eased like the following: -900 becomes -600 within this one
    // update.
    UpdateCamera(0.1f);
    EXPECT_FLOAT_EQ(camera.position.x, c.want.x);
    EXPECT_FLOAT_EQ(camera.position.y, c.want.y);
  }
}

TEST_F(HeroWorld, RocketCameraKeepsToTheFlightBand) {
  fennicks::game::PlayerProfile profile;
  // The margin below the band depends on the screen width, which is read from the profile.
  fennicks::game::currentProfile = &profile;
  auto& s = fennicks::game::gameSession;
  s.character = 4;
  s.bandMin = -500;
  s.bandMax = 500;
  struct Case {
    const char* what;
    std::int32_t screenWidth;
    float startY, wantY;
  };
  // The centre may lie between -300 and 300 at width 800, and from -270 upwards at 1024, so a
  // start of 100 is left alone.
  const Case cases[] = {
      // top = 500 + 100: the centre never exceeds 600 - 300.
      {"above", 800, 1000, 300},
      // bottom = -500 - 100: the centre stays at or above -600 + 300.
      {"below", 800, -1000, -300},
      // A 1024-wide screen leaves 70 below the band: -570 + 300.
      {"below 1024", 1024, -1000, -270},
      {"inside", 800, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile.width = c.screenWidth;
    camera.position = {0, c.startY, 3};
    UpdateCamera(0.1f);
    EXPECT_FLOAT_EQ(camera.position.y, c.wantY);
  }
  // Other characters ignore the band.
  s.character = 0;
  // The same start as the "above" row, which ended at 300. Staying at 1000 shows that the band
  // held it there and not the world's edge.
  camera.position = {0, 1000, 3};
  UpdateCamera(0.1f);
  EXPECT_FLOAT_EQ(camera.position.y, 1000.0f);
}

TEST_F(HeroWorld, ViewChangeRunsTheCameraAtOnce) {
  // Narrower than the view, so a single run of the camera shows at once as a move from 0 to -100.
  fennicks::game::worldMin = {-300, -1000};
  fennicks::game::worldMax = {300, 1000};
  camera.position = {0, 0, 3};
  ASSERT_NE(fennicks::game::viewChangedHook, nullptr);
  fennicks::game::viewChangedHook();
  EXPECT_FLOAT_EQ(camera.position.x, -100.0f);
  // Compared by address, because the player code has to share these very objects; a copy would not
  // follow their changes.
  EXPECT_EQ(fennicks::game::playerHooks.camera, &camera);
  EXPECT_EQ(fennicks::game::playerHooks.debugMode, &debug);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// A backdrop whose bounds are a fixed corner times its scale, symmetric about
// its origin.
class Backdrop final : public KEngine::KSprite {
 public:
  Backdrop(KEngine::Script::KClass* cls, const char* name) : KSprite(cls, name) {}
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override {
    max = {corner.x * scale, corner.y * scale};
    min = {-max.x, -max.y};
  }
  KEngine::KVec2 corner;
};

TEST_F(HeroWorld, BackgroundIsCentredAndScaledToCoverTheView) {
  struct Case {
    KEngine::KVec2 corner;
    float wantScale;
  };
  // The 404 and 304 are half the view plus 4. The 400 x 300 corner already covers the view and
  // stays at 1, although the quotients alone would give 304 / 300 = 1.013.
  const Case cases[] = {
      {{500, 250}, 1.216f},  // max(404 / 500, 304 / 250)
      {{400, 300}, 1.0f},    // exactly covers
      {{100, 1000}, 4.04f},  // 404 / 100
  };
  for (const Case& c : cases) {
    auto bg = KEngine::MakeManaged<Backdrop>(KEngine::Script::KClass::Find("ClassSprite"), "sky");
    bg->corner = c.corner;
    bg->Init();
    // Off centre on both axes, so the zeros below can only come from FitBackground.
    bg->Position()[0] = 123;
    bg->Position()[1] = -45;
    // The bounds grow with the scale, so the old one must not leak into the result. Measured at 3,
    // the first row would give max(404 / 1500, 304 / 750) = 0.405 and not 1.216.
    bg->scale = 3;
    fennicks::game::background = KEngine::KEntityPtr(bg.Get());
    fennicks::game::FitBackground();
    EXPECT_NEAR(bg->scale, c.wantScale, 1e-5f) << c.corner.x << " " << c.corner.y;
    EXPECT_EQ(bg->Position()[0], 0.0f);
    EXPECT_EQ(bg->Position()[1], 0.0f);
    bg->Destroy();
  }
  fennicks::game::background = nullptr;
  fennicks::game::FitBackground();  // no background: nothing to do
}

}  // namespace
}  // namespace leveltest
