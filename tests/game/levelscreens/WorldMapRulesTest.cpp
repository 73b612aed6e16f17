// The world map's scrolling, clamping, open levels and marker sorting, as
// tables worked by hand on an 800 x 600 GUI.
#include <gtest/gtest.h>

#include "game/core/Profiles.h"
#include "game/levelscreens/WorldMapRules.h"

namespace {

using namespace fennicks::game;

TEST(WorldMapRules, ScrollDirectionFromTheMouse) {
  // Up band: x in (350, 450), y in (30, 130); down band: y in (470, 570);
  // left and right: y in (250, 350), x < 100 or x > 700.
  struct Case {
    float x, y;
    MapScroll dir;
  } cases[] = {
      {400, 31, kScrollUp},    {400, 30, kScrollNone},  {400, 129, kScrollUp},   {350, 80, kScrollNone},
      {449, 80, kScrollUp},    {400, 471, kScrollDown}, {400, 570, kScrollNone}, {99, 300, kScrollLeft},
      {100, 300, kScrollNone}, {701, 300, kScrollRight}, {50, 250, kScrollNone}, {400, 300, kScrollNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollDirectionAt(c.x, c.y, 800, 600), c.dir) << c.x << "," << c.y;
}

TEST(WorldMapRules, ViewKeptInsideTheWorldWithTheArrowsThatStillScroll) {
  // World x -1000..1000, y -500..500, view 800 x 600, margin 60.
  struct Case {
    float x, y;
    float cx, cy;
    bool left, right, up, down;
  } cases[] = {
      {0, 0, 0, 0, true, true, true, true},
      {-900, 0, -600, 0, false, true, true, true},     // left edge at the world's minimum
      {-585, 0, -585, 0, false, true, true, true},     // 5 units in: within 20, no arrow
      {-570, 0, -570, 0, true, true, true, true},      // 30 units in
      {900, 300, 600, 260, true, false, false, true},  // 500 + 60 - 300 = 260 at the top
      {0, -400, 0, -260, true, true, true, false},
  };
  for (const Case& c : cases) {
    const MapView v = ClampMapView(c.x, c.y, 800, 600, -1000, -500, 1000, 500, 600);
    EXPECT_FLOAT_EQ(v.x, c.cx) << c.x;
    EXPECT_FLOAT_EQ(v.y, c.cy) << c.y;
    EXPECT_EQ(v.canScroll[kScrollLeft], c.left) << c.x;
    EXPECT_EQ(v.canScroll[kScrollRight], c.right) << c.x;
    EXPECT_EQ(v.canScroll[kScrollUp], c.up) << c.y;
    EXPECT_EQ(v.canScroll[kScrollDown], c.down) << c.y;
  }
  // A world narrower than the view: the maximum wins, applied last.
  const MapView narrow = ClampMapView(0, 0, 800, 600, -100, -500, 100, 500, 600);
  EXPECT_FLOAT_EQ(narrow.x, -300.0f);
}

TEST(WorldMapRules, WithoutAPinTheMapOpensOnItsMiddle) {
  const MapPoint pin{12, 34};
  const MapPoint on = MapStart(&pin, -1000, -500, 3000, 700);
  EXPECT_FLOAT_EQ(on.x, 12);
  EXPECT_FLOAT_EQ(on.y, 34);
  const MapPoint middle = MapStart(nullptr, -1000, -500, 3000, 700);
  EXPECT_FLOAT_EQ(middle.x, 1000);
  EXPECT_FLOAT_EQ(middle.y, 100);
}

TEST(WorldMapRules, OpenLevelsAndTheProfileLevel) {
  PlayerProfile p;
  p.levelsCompleted = 3;
  EXPECT_EQ(OpenLevelCount(p, false, 0, 10), 4);
  EXPECT_EQ(OpenLevelCount(p, true, 5, 10), 5);
  EXPECT_EQ(OpenLevelCount(p, true, 50, 10), 10);
  p.levelsCompleted = 10;
  EXPECT_EQ(OpenLevelCount(p, false, 0, 10), 10);

  auto second = [](std::int32_t i) { return i == 2 || i == 3 || i == 5; };
  struct Case {
    std::int32_t level;
    bool secondGame;
    std::int32_t wantLevel;
    bool wantSecond;
  } cases[] = {
      {6, false, 0, true},   // at the end: the second game starts
      {2, false, 4, false},  // second-game levels stepped over
      {5, false, 0, false},  // past the end: back to 0
      {2, true, 2, true},    // the second game plays them
      {1, false, 1, false},
  };
  for (const Case& c : cases) {
    PlayerProfile q;
    q.level = c.level;
    q.secondGame = c.secondGame;
    q.score = 100;
    q.lives = 5;
    SettleProfileLevel(q, 6, second);
    EXPECT_EQ(q.level, c.wantLevel) << c.level;
    EXPECT_EQ(q.secondGame, c.wantSecond) << c.level;
    if (c.level == 6) {
      EXPECT_EQ(q.score, 0);
      EXPECT_EQ(q.lives, 3);
    }
  }
}

// A profile as loaded against a list of three levels, then settled by the map.
// A second game keeps levelsCompleted at its first game's count, so a second
// game in progress past a list grown shorter has levelsCompleted == count too:
// it is no finished game, and its score and lives stay.
TEST(WorldMapRules, ASecondGamePastAShorterListKeepsItsRun) {
  const struct {
    const char* what;
    bool secondGame;
    std::int32_t levelsCompleted, level;  // as read
    std::int32_t wantLevel, wantScore, wantLives;
    bool wantSecond;
  } cases[] = {
      {"second game at level 4 of 5, list now 3", true, 5, 4, 2, 900, 2, true},
      {"second game at level 3 of 5, list now 3", true, 5, 3, 2, 900, 2, true},
      {"second game past a list of 3 grown and shrunk", true, 3, 7, 2, 900, 2, true},
      {"second game in progress", true, 3, 1, 1, 900, 2, true},
      {"second game finished", true, 3, 3, 0, 0, 3, true},
      {"first game finished", false, 3, 3, 0, 0, 3, true},
      {"first game at level 4 of 5, list now 3", false, 4, 4, 2, 900, 2, false},
  };
  const auto none = [](std::int32_t) { return false; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerProfile p;
    p.secondGame = c.secondGame;
    p.levelsCompleted = c.levelsCompleted;
    p.level = c.level;
    p.score = 900;
    p.lives = 2;
    ClampProfileValues(p, 3);
    SettleProfileLevel(p, 3, none);
    EXPECT_EQ(p.level, c.wantLevel);
    EXPECT_EQ(p.score, c.wantScore);
    EXPECT_EQ(p.lives, c.wantLives);
    EXPECT_EQ(p.secondGame, c.wantSecond);
    EXPECT_EQ(p.levelsCompleted, 3);
  }
}

TEST(WorldMapRules, MarkersSortedIntoLevelsBadOnesLoggedAndHidden) {
  const std::vector<MapMarker> markers = {
      {false, 1, 0, "pin1"},       // 0
      {false, 0, 0, "pin0"},       // 1 out of range
      {false, 3, 0, "pin3"},       // 2 not open: hidden silently
      {false, 1, 0, "again"},      // 3 duplicate
      {true, 2, 2, "w22"},         // 4
      {true, 2, 2, "w22b"},        // 5 duplicate waypoint
      {true, 2, 0, "w20"},         // 6 waypoint number below 1
      {true, 9, 1, ""},            // 7 out of range, empty name
      {true, 2, 2147483647, "far"},  // 8 would size the list past reason
      {false, 2, 0, "pin2"},       // 9
  };
  const MapLayout l = LayOutMarkers(markers, 4, 2);
  EXPECT_EQ(l.pins, (std::vector<std::int32_t>{0, 9}));
  ASSERT_EQ(l.waypoints.size(), 2u);
  EXPECT_TRUE(l.waypoints[0].empty());
  EXPECT_EQ(l.waypoints[1], (std::vector<std::int32_t>{-1, 4}));
  EXPECT_EQ(l.hidden, (std::vector<std::int32_t>{1, 2, 3, 5, 6, 7, 8}));
  const std::vector<std::string> log = {
      "\nError (WorldMap): level number '0' of level pin 'pin0' is out of range 1-4.\n",
      "\nError (WorldMap): level number '1' of level pin 'again' matches with another level pin 'pin1'.\n",
      "\nError (WorldMap): level number '2' and waypoint number '2' of level waypoint 'w22b' matches with another level waypoint 'w22'.\n",
      "\nError (WorldMap): waypoint number '0' of level waypoint 'w20' is less than 1.\n",
      "\nError (WorldMap): level number '9' of level waypoint '' is out of range 1-4.\n",
      "\nError (WorldMap): waypoint number '2147483647' of level waypoint 'far' is above 1024.\n",
  };
  EXPECT_EQ(l.log, log);
}

}  // namespace
