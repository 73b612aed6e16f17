// The world map over a map level built in memory: pins 1-3 at (-300, 0),
// (0, 100) and (300, 0), waypoints to levels 2 and 3, a pin numbered 0. The
// view is 800 x 600 over a world of x -1000..1000, y -500..500; one frame is
// 1/16 s. Expected values are worked by hand from the map's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "WorldMapWorld.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/screens/MessageDialog.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"
#include "kengine/world/EntityList.h"

namespace levelscreens_test {
namespace {

using namespace fennicks::game;

constexpr std::uint32_t kEnter = 13;

std::string Narrow(const KEngine::KUString& s) { return std::string(s.View().begin(), s.View().end()); }

class WorldMapTest : public WorldMapWorld {
 public:
  void SetUp() override {
    markers = {
        {"pin1", false, 1, 0, -300.0f, 0.0f},  {"pin2", false, 2, 0, 0.0f, 100.0f},
        {"pin3", false, 3, 0, 300.0f, 0.0f},   {"way2a", true, 2, 1, -200.0f, 30.0f},
        {"way2b", true, 2, 2, -100.0f, 60.0f}, {"way3a", true, 3, 1, 150.0f, 50.0f},
        {"pinX", false, 0, 0, 900.0f, 400.0f},
    };
    device.images["Data\\Gfx\\Ui\\Arrow_Map.tga"] = {128, 64};
    WorldMapWorld::SetUp();
    KEngine::input.SetMousePosition(400, 300);  // on the map, away from every band
  }

  PlayerProfile& Profile() { return *currentProfile; }
  bool Hidden(const char* name) { return Sprite(name) != nullptr && Sprite(name)->hidden != 0; }
  std::int32_t Count(const std::string& event) const { return std::int32_t(std::count(events.begin(), events.end(), event)); }
};

TEST_F(WorldMapTest, ANewProfileSeesTheFirstPinAndStartsTheFirstLevel) {
  WorldMapScreen* map = OpenMap(false);
  EXPECT_EQ(events.front(), "map Data\\Levels\\worldmap.lvl");
  ASSERT_EQ(map->Pins().size(), 1u);
  EXPECT_EQ(map->Pins()[0].sprite.Get(), Sprite("pin1"));
  EXPECT_FALSE(Hidden("pin1"));
  for (const char* closed : {"pin2", "pin3", "way2a", "way2b", "way3a", "pinX"}) EXPECT_TRUE(Hidden(closed)) << closed;
  const std::string log = LogText();
  EXPECT_NE(log.find("Error (WorldMap): level number '0' of level pin 'pinX' is out of range 1-3."), std::string::npos);
  EXPECT_EQ(log.find("matches with another"), std::string::npos);

  // The view opens on the pin.
  EXPECT_FLOAT_EQ(camera.position.x, -300.0f);
  EXPECT_FLOAT_EQ(camera.position.y, 0.0f);
  EXPECT_EQ(Narrow(map->StartButton().Text()), "Start");
  EXPECT_TRUE(backdropHidden);

  Key(kEnter);
  Settle();
  EXPECT_EQ(Find<WorldMapScreen>(), nullptr);
  EXPECT_EQ(Count("loading 0"), 1);
  EXPECT_EQ(Count("unload"), 1);
  EXPECT_FALSE(backdropHidden);
  EXPECT_EQ(Profile().level, 0);
}

TEST_F(WorldMapTest, ThePathToTheNextLevelAppearsWaypointByWaypoint) {
  Profile().levelsCompleted = 1;
  Profile().level = 1;
  WorldMapScreen* map = OpenMap(false);
  ASSERT_EQ(map->Pins().size(), 2u);
  EXPECT_EQ(map->Selected(), 1);
  EXPECT_EQ(Narrow(map->StartButton().Text()), "Continue");
  ASSERT_EQ(map->Waypoints()[1].size(), 2u);
  KEngine::KSprite* a = Sprite("way2a");
  KEngine::KSprite* b = Sprite("way2b");
  EXPECT_FLOAT_EQ(a->Color()[3], 0.0f);
  EXPECT_FLOAT_EQ(b->Color()[3], 0.0f);
  // Each waypoint fades in at 2 per second: 8 frames of 0.125, then the next.
  Steps(4, kDt);
  EXPECT_FLOAT_EQ(map->Waypoints()[1][0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(a->Color()[3], 0.5f);
  EXPECT_FLOAT_EQ(map->Waypoints()[1][1].alpha, 0.0f);
  Steps(4, kDt);
  EXPECT_FLOAT_EQ(map->Waypoints()[1][0].alpha, 1.0f);
  EXPECT_FLOAT_EQ(map->Waypoints()[1][1].alpha, 0.0f);
  Steps(8, kDt);
  EXPECT_FLOAT_EQ(b->Color()[3], 1.0f);
  EXPECT_TRUE(map->RevealPending());
  Step(kDt);
  EXPECT_FALSE(map->RevealPending());

  // Until every level is done a click on a pin chooses nothing.
  ClickAtWorld(-295.0f, 3.0f);
  EXPECT_EQ(map->Hovered(), 0);
  EXPECT_EQ(map->Selected(), 1);
}

TEST_F(WorldMapTest, TheSelectedPinGlowsAndPulses) {
  auto* map = OpenScreen<WorldMapScreen>(hud, false);
  // Glow and pulse rise 5 per second (0.3125 a frame) and reach 1 in the
  // fourth frame; then the pulse clock runs from 0 and the pulse is
  // 1.5 - 0.5 cos(2 pi t): at t = 1/16, 1.5 - 0.5 x 0.9238795 = 1.0380602.
  // The scale is (max(glow, pulse) x 0.5 + 1) x 1.
  const float scales[] = {1.15625f, 1.3125f, 1.46875f, 1.5f, 1.5190301f};
  for (float scale : scales) {
    Step(kDt);
    EXPECT_NEAR(Sprite("pin1")->scale, scale, 1e-5f);
  }
  EXPECT_FLOAT_EQ(map->Pins()[0].glow, 1.0f);
  EXPECT_NEAR(map->Pins()[0].pulse, 1.0380602f, 1e-5f);
  EXPECT_FLOAT_EQ(map->PulseClock(), kDt);
}

TEST_F(WorldMapTest, AQuickGameChoosesAnyOpenPinByClick) {
  quickGameLevelsOpened = 3;
  WorldMapScreen* map = OpenMap(true);
  EXPECT_EQ(map->Pins().size(), 3u);
  EXPECT_FALSE(map->RevealPending());
  EXPECT_FALSE(Hidden("pin3"));
  EXPECT_EQ(map->Selected(), 0);
  ClickAtWorld(5.0f, 103.0f);
  EXPECT_EQ(map->Hovered(), 1);
  EXPECT_EQ(map->Selected(), 1);
  ASSERT_NE(map->InfoPanel(), nullptr);
  EXPECT_EQ(Narrow(map->InfoPanel()->Title().Text()), "Cave, first time");
  // Panel at (W - W / 2 - 10, H / 10 + 10) unless the mouse is near its corner.
  EXPECT_EQ(map->InfoPanel()->X(), 390);
  EXPECT_EQ(map->InfoPanel()->Y(), 70);

  Key(kEnter);
  Settle();
  EXPECT_EQ(Count("loading 1 quick"), 1);
  EXPECT_EQ(Profile().level, 0);  // a quick game leaves the profile's level alone
}

TEST_F(WorldMapTest, QuittingEntersTheScoreOfANormalGameOnly) {
  struct Case {
    bool quick;
    bool cheated;
    bool topScores;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    opened.clear();
    topScores = {};
    quickGameLevelsOpened = 1;
    Profile().score = 700;
    Profile().cheatUsed = c.cheated;
    WorldMapScreen* map = OpenMap(c.quick);
    Click(map->QuitButton());
    Settle();
    EXPECT_EQ(Find<WorldMapScreen>(), nullptr);
    EXPECT_EQ(opened, c.topScores ? std::vector<std::string>{"top 0"} : std::vector<std::string>{}) << c.quick;
    EXPECT_FALSE(backdropHidden);
    EXPECT_EQ(overlayDirection, kOverlayUncover);
  }
}

TEST_F(WorldMapTest, ChoosingAnotherLevelAsksBeforeTheScoreIsThrownAway) {
  Profile().levelsCompleted = 3;
  Profile().level = 2;
  Profile().score = 500;
  WorldMapScreen* map = OpenMap(false);
  EXPECT_EQ(map->Selected(), 2);
  EXPECT_FLOAT_EQ(camera.position.x, 300.0f);

  ClickAtWorld(5.0f, 103.0f);  // pin 2 at (100, 200) on the screen
  EXPECT_EQ(map->Selected(), 1);
  EXPECT_EQ(Narrow(map->StartButton().Text()), "Start");
  Key(kEnter);
  auto* question = Find<MessageDialog>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(overlayKind, kOverlayDim);
  EXPECT_EQ(overlayDirection, kOverlayCover);
  Settle();
  Click(question->Button(1));  // No
  Settle();
  EXPECT_EQ(map->Selected(), 2);
  EXPECT_EQ(overlayDirection, kOverlayUncover);
  EXPECT_EQ(Profile().score, 500);

  ClickAtWorld(5.0f, 103.0f);
  Key(kEnter);
  question = Find<MessageDialog>();
  ASSERT_NE(question, nullptr);
  Settle();
  Click(question->Button(0));  // Yes
  Settle();
  EXPECT_EQ(Profile().score, 0);
  EXPECT_EQ(Profile().lives, 3);
  EXPECT_EQ(Profile().level, 1);
  EXPECT_EQ(Count("loading 1"), 1);
}

TEST_F(WorldMapTest, TheMouseAtTheLeftEdgeScrollsUntilTheViewIsWithin20OfTheWorld) {
  WorldMapScreen* map = OpenMap(false);
  ASSERT_FLOAT_EQ(camera.position.x, -300.0f);
  EXPECT_TRUE(map->CanScroll(kScrollLeft));
  // 300 per second is 18.75 a frame; the arrow goes once x - 400 <= -980,
  // which the 15th frame passes: -300 - 15 x 18.75 = -581.25.
  MouseAt(50, 300);
  EXPECT_EQ(map->ScrollDirection(), kScrollLeft);
  EXPECT_FLOAT_EQ(camera.position.x, -318.75f);
  Steps(13, kDt);
  EXPECT_FLOAT_EQ(camera.position.x, -562.5f);
  EXPECT_TRUE(map->CanScroll(kScrollLeft));
  Step(kDt);
  EXPECT_FLOAT_EQ(camera.position.x, -581.25f);
  EXPECT_FALSE(map->CanScroll(kScrollLeft));
  Steps(4, kDt);
  EXPECT_FLOAT_EQ(camera.position.x, -581.25f);
  EXPECT_EQ(map->ScrollDirection(), kScrollNone);
  EXPECT_FLOAT_EQ(KEngine::parallaxOrigin.x, -581.25f);
}

TEST_F(WorldMapTest, DrawsTheBandsAndAnArrowForEachWayThatScrolls) {
  OpenMap(false);
  Steps(2, kDt);  // arrow glows fall from 0.5 at 4 per second: 0 by now
  const fixtures::RecordingCanvas canvas = Render();
  std::vector<std::vector<float>> fills;
  for (const auto& f : canvas.Of("FillRect")) fills.push_back(f.args);
  for (const std::vector<float>& band : {std::vector<float>{0, 0, 800, 60, 0, 0, 0, 1},
                                         std::vector<float>{0, 540, 800, 61, 0, 0, 0, 1}})
    EXPECT_NE(std::find(fills.begin(), fills.end(), band), fills.end()) << band[1];
  const auto arrow = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Arrow_Map.tga");
  const auto quads = gameui_test::QuadsOf(canvas, arrow.Get());
  // s = 64 at glow 0: left, right, up, down.
  const KEngine::CanvasQuad expected[] = {
      {0, 268, 64, 64, 1.0f, 0, -0.5f, 1},
      {736, 268, 64, 64, 0.5f, 0, 0.5f, 1},
      {368, 60, 64, 64, 0, 0, 0.5f, 1},
      {368, 476, 64, 64, 0, 1, 0.5f, -1},
  };
  ASSERT_EQ(quads.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const KEngine::CanvasQuad& q = quads[i];
    const KEngine::CanvasQuad& e = expected[i];
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.w, q.h, q.u, q.v, q.du, q.dv}),
              (std::vector<float>{e.x, e.y, e.w, e.h, e.u, e.v, e.du, e.dv}))
        << i;
  }
}

// The debug key opens every level: the screen is rebuilt at the next update,
// not inside its own key handler (the sanitizers watch the old screen go).
TEST_F(WorldMapTest, TheDebugKeyRebuildsTheMapWithEveryLevelOpen) {
  debugMode = true;
  WorldMapScreen* map = OpenMap(false);
  KEngine::input.OnKeyDown(WorldMapScreen::kDebugOpenAllKey);
  Step(kDt);
  KEngine::input.OnKeyUp(WorldMapScreen::kDebugOpenAllKey);
  WorldMapScreen* rebuilt = Find<WorldMapScreen>();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, map);
  EXPECT_EQ(Profile().levelsCompleted, 3);
  EXPECT_EQ(rebuilt->Pins().size(), 3u);
  EXPECT_EQ(Count("unload"), 1);
  EXPECT_EQ(Count("map Data\\Levels\\worldmap.lvl"), 2);
  EXPECT_TRUE(backdropHidden);
  EXPECT_TRUE(opened.empty());
  Settle();
  EXPECT_EQ(rebuilt->State(), kShown);

  debugMode = false;
  KEngine::input.OnKeyDown(WorldMapScreen::kDebugOpenAllKey);
  Step(kDt);
  EXPECT_EQ(Find<WorldMapScreen>(), rebuilt);
}

TEST_F(WorldMapTest, AMapWithoutThePinOfTheSelectedLevelOpensOnItsMiddle) {
  markers.erase(markers.begin() + 1);  // no pin 2
  Profile().levelsCompleted = 1;
  Profile().level = 1;
  WorldMapScreen* map = OpenMap(false);
  ASSERT_EQ(map->Pins().size(), 2u);
  EXPECT_FALSE(map->Pins()[1].sprite);
  EXPECT_FLOAT_EQ(camera.position.x, 0.0f);
  EXPECT_FLOAT_EQ(camera.position.y, 0.0f);
  Steps(8, kDt);
  EXPECT_FLOAT_EQ(map->Pins()[1].pulse, 0.0f);
  EXPECT_FLOAT_EQ(map->PulseClock(), 0.0f);
  EXPECT_FLOAT_EQ(Sprite("pin1")->scale, 1.0f);
  Key(kEnter);
  Settle();
  EXPECT_EQ(Count("loading 1"), 1);
}

TEST_F(WorldMapTest, AMapLevelThatDoesNotStartIsLoggedAndHandsBackToItsOpener) {
  mapStarts = false;
  quickGameLevelsOpened = 1;
  Profile().score = 700;  // what a quit would enter in the top scores
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick game" : "normal game");
    events.clear();
    opened.clear();
    OpenScreen<WorldMapScreen>(hud, quick);
    EXPECT_EQ(KEngine::KEntityList.head.Alive(), nullptr) << "what was read stays";
    EXPECT_EQ(events, (std::vector<std::string>{"map Data\\Levels\\worldmap.lvl", "unload"}));
    Step(kDt);
    EXPECT_EQ(Find<WorldMapScreen>(), nullptr);
    Settle();
    EXPECT_EQ(hud->State(), kShown);
    EXPECT_EQ(events, (std::vector<std::string>{"map Data\\Levels\\worldmap.lvl", "unload"}));
    EXPECT_EQ(opened, std::vector<std::string>{});
    EXPECT_FALSE(backdropHidden);
  }
  const std::string log = LogText();
  const std::string line = "Error (WorldMap): cannot load map file 'Data\\Levels\\worldmap.lvl'.";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << "once for each map";
}

}  // namespace
}  // namespace levelscreens_test
