// The sample levels' layout: every place, size and value the generator writes
// into the level files, and the movement rules of the heroes' scripts, so that
// tests can work out positions, frame counts and scores by hand.
//
// World units, y up. A walking hero's Position is the point between its feet;
// it stands on ground whose top is at y when its Position y equals y.
// Boxes are relative to the object's Position unless said otherwise.
#pragma once
#include <cstdint>
#include <span>

namespace fennicks::datagen::sample {

struct Point {
  float x = 0, y = 0;
};
struct Box {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Files -----------------------------------------------------------------------

inline constexpr const char* kWorldMapFile = "Data\\Levels\\worldmap.lvl";
inline constexpr const char* kLevelsXml = "Data\\Levels.xml";

// Character indices of the level list and the heroes' prefab names.
inline constexpr std::int32_t kHollis = 0;
inline constexpr std::int32_t kRocket = 4;
inline constexpr const char* kWalkerPrefabs[] = {"Hollis", "Marigold", "Tamsin", "Rudy", "Rudy_NoAqualang"};
inline constexpr const char* kRocketPrefab = "Rocket";
// The score-bar effect the game creates by this name when an item is collected.
inline constexpr const char* kScoreBarEffect = "guipsysItemOnScoresBar";
// What a hero says when play starts and the rocket when its level ends; the
// music is lowered for as long as the line lasts.
inline constexpr const char* kSpeechAtBegin = "Data\\Sound\\speech_begin.ogg";
inline constexpr const char* kSpeechAtEnd = "Data\\Sound\\speech_end.ogg";

// The difficulty factors Settings.xml gives (easy, normal, hard): a coin of
// p points adds trunc(p * factor) to the score.
inline constexpr float kDifficultyFactors[3] = {0.5f, 1.0f, 2.0f};

// The walking hero's script ------------------------------------------------------

inline constexpr float kWalkSpeed = 240.0f;   // units per second while Left or Right is held
inline constexpr float kGravity = 1800.0f;    // units per second squared while in the air
inline constexpr float kJumpSpeed = 900.0f;   // upward speed a jump starts with
inline constexpr float kFallSpeedMax = 1200.0f;
inline constexpr float kClimbSpeed = 160.0f;  // up or down a ladder or rope ladder
inline constexpr float kRopeSpeed = 160.0f;   // along a horizontal rope
// The hero's touch box (its bvMin, bvMax) about its Position.
inline constexpr Box kHeroBox{-20.0f, 0.0f, 20.0f, 90.0f};
inline constexpr float kHeroHealth = 100.0f;
inline constexpr std::int32_t kHeroLives = 3;
// Hanging from a rope or rope ladder, the hero's hands (its Position + this
// height) are at the rope's hold point.
inline constexpr float kHangOffset = 80.0f;
// After letting go of a ladder or rope, the hero catches none for this long.
inline constexpr float kGrabDelay = 0.4f;
// A hero whose Position y falls below the level's minimum y + this loses a life.
inline constexpr float kFallOutMargin = 50.0f;
// Spectator flight (the debug key S): either hero moves freely at this speed
// with the four directions, through everything; the walker lands again once
// it is switched off.
inline constexpr float kSpectatorSpeed = 300.0f;

// The rocket's script and band markers ------------------------------------------

// The rocket's touch box about its Position.
inline constexpr Box kRocketBox{-40.0f, -20.0f, 40.0f, 20.0f};

// Valuables -----------------------------------------------------------------------

// Coins are written with the names of item set 3 ("Item.Coin_Small" and
// "Item.Coin_Big"); every set's prefab of the same row exists and is worth the
// same, so the level start's exchange changes the picture, never the value.
struct CoinKind {
  const char* prefab;
  std::int32_t points;
};
inline constexpr CoinKind kSmallCoin{"Item.Coin_Small", 10};
inline constexpr CoinKind kBigCoin{"Item.Coin_Big", 50};
// A coin's touch volume: a circle of this radius about its Position.
inline constexpr float kCoinRadius = 16.0f;
// Each row of the items table that the sample data fills, with its points.
inline constexpr const char* kCoinRows[2][4] = {
    {"Desert.Items.100bucks", "Island.Items.Jewel_Cyan", "Jungle.Items.Jewel_Orange", "Item.Coin_Small"},
    {"Desert.Items.100BucksBatch", "Island.Items.Jewel_Red", "Jungle.Items.Jewel_Blue", "Item.Coin_Big"},
};

struct Coin {
  Point at;
  bool big = false;  // kBigCoin, else kSmallCoin
};
// An artefact adds its icon index to the hero's "Artefacts" and scores its points.
struct Artefact {
  Point at;
  std::int32_t icon;
};
inline constexpr float kArtefactRadius = 24.0f;
inline constexpr std::int32_t kArtefactPoints = 500;
// A secret adds 1 to the hero's "SecretsFound" and scores its points.
inline constexpr float kSecretRadius = 32.0f;
inline constexpr std::int32_t kSecretPoints = 250;

// Level objects --------------------------------------------------------------------

// A block of land from its top down to the level's minimum y.
struct Ground {
  float minX, maxX, topY;
};
// A platform one can jump onto from below (land with bPlatform), 20 units thick.
struct Platform {
  float minX, maxX, topY;
};
// Touching its box (a row of thorns standing on the ground) costs a life.
struct Hazard {
  Point at;
  Box box;
};
// While the hero's box overlaps the area, the tip with the text id shows.
struct Hint {
  Box area;  // in world coordinates
  const char* textId;
};
// A vertical ladder from its base on the ground at (x, bottomY) up to topY.
struct Ladder {
  float x, bottomY, topY;
};
// A horizontal rope between two points at the same height.
struct Rope {
  Point from, to;
};
// A rope ladder hanging from its top point.
struct RopeLadder {
  Point top;
  float length;
};
struct Flora {
  Point at;
};
struct Stripe {
  Point from, to;
};
// The story script object at the start: it shows its tip for a while with the
// player's actions suppressed.
struct Story {
  Point at;
  const char* textId;
  float seconds;
};
inline constexpr Box kStoryBox{-40.0f, 0.0f, 40.0f, 200.0f};
// How far ahead of the story object the camera looks while it runs.
inline constexpr float kStoryCameraShift = 600.0f;
// Reaching the goal's box ends the level as won.
inline constexpr Box kGoalBox{-40.0f, 0.0f, 40.0f, 160.0f};

struct Level {
  const char* file;
  const char* name;  // the level information object's name
  std::int32_t index;
  std::int32_t character;
  Box bounds;  // the level information object's Min and Max
  Point heroStart;
  std::span<const Ground> ground;
  std::span<const Platform> platforms;
  std::span<const Coin> coins;
  std::span<const Artefact> artefacts;
  std::span<const Point> secrets;
  std::span<const Hazard> hazards;
  std::span<const Hint> hints;
  std::span<const Ladder> ladders;
  std::span<const Rope> ropes;
  std::span<const RopeLadder> ropeLadders;
  std::span<const Flora> flora;
  std::span<const Stripe> stripes;
  std::span<const Story> stories;
  std::span<const float> heightMarkers;  // rocket levels: the markers' y
  Point goal;
};

// Level 0: the meadow --------------------------------------------------------------

inline constexpr Ground kMeadowGround[] = {{-1000.0f, 4200.0f, 0.0f}};
inline constexpr Platform kMeadowPlatforms[] = {{500.0f, 1100.0f, 400.0f}};
// The first coin lies right of the start: walking right, the hero's box
// (maxX 20) meets its circle when Position x reaches -500 - 16 - 20 = -536.
inline constexpr Coin kMeadowCoins[] = {
    {{-500.0f, 40.0f}}, {{-400.0f, 40.0f}}, {{-300.0f, 40.0f}}, {{-200.0f, 40.0f}, true},
    {{700.0f, 440.0f}}, {{800.0f, 440.0f}}, {{2000.0f, 40.0f}}, {{2100.0f, 40.0f}}, {{2200.0f, 40.0f}, true},
};
inline constexpr Artefact kMeadowArtefacts[] = {{{1000.0f, 440.0f}, 0}};
inline constexpr Point kMeadowSecrets[] = {{3000.0f, 300.0f}};
inline constexpr Hazard kMeadowHazards[] = {{{1500.0f, 0.0f}, {-40.0f, 0.0f, 40.0f, 30.0f}}};
inline constexpr Hint kMeadowHints[] = {{{-100.0f, 0.0f, 100.0f, 200.0f}, "HINT_JUMP"},
                                        {{360.0f, 0.0f, 480.0f, 200.0f}, "HINT_LADDER"}};
// The ladder stands under the platform's left end: at its top the hero steps
// off onto the platform.
inline constexpr Ladder kMeadowLadders[] = {{540.0f, 0.0f, 420.0f}};
inline constexpr Flora kMeadowFlora[] = {{{-800.0f, 0.0f}}, {{250.0f, 0.0f}}, {{1800.0f, 0.0f}}, {{3400.0f, 0.0f}}};
inline constexpr Stripe kMeadowStripes[] = {{{-1000.0f, -60.0f}, {4200.0f, -60.0f}}};
// The story moment waits near the end of the meadow: touching its box, the
// player's actions stop and the camera looks ahead for the given seconds.
inline constexpr Story kMeadowStories[] = {{{2600.0f, 0.0f}, "STORY_MEADOW", 2.0f}};

inline constexpr Level kMeadow{
    .file = "Data\\Levels\\meadow.lvl",
    .name = "Meadow",
    .index = 0,
    .character = kHollis,
    .bounds = {-1000.0f, -600.0f, 4200.0f, 1400.0f},
    .heroStart = {-700.0f, 0.0f},
    .ground = kMeadowGround,
    .platforms = kMeadowPlatforms,
    .coins = kMeadowCoins,
    .artefacts = kMeadowArtefacts,
    .secrets = kMeadowSecrets,
    .hazards = kMeadowHazards,
    .hints = kMeadowHints,
    .ladders = kMeadowLadders,
    .ropes = {},
    .ropeLadders = {},
    .flora = kMeadowFlora,
    .stripes = kMeadowStripes,
    .stories = kMeadowStories,
    .heightMarkers = {},
    .goal = {3900.0f, 0.0f},
};

// Level 1: the forest, with a pit crossed on a rope -------------------------------------

inline constexpr Ground kForestGround[] = {{-1000.0f, 1200.0f, 0.0f}, {2000.0f, 4200.0f, 0.0f}};
inline constexpr Platform kForestPlatforms[] = {{3000.0f, 3500.0f, 450.0f}};
inline constexpr Coin kForestCoins[] = {
    {{-500.0f, 40.0f}}, {{-400.0f, 40.0f}}, {{1400.0f, 200.0f}}, {{1600.0f, 200.0f}, true},
    {{1800.0f, 200.0f}}, {{3200.0f, 490.0f}}, {{3300.0f, 490.0f}},
};
inline constexpr Artefact kForestArtefacts[] = {{{3400.0f, 490.0f}, 1}};
inline constexpr Point kForestSecrets[] = {{-900.0f, 300.0f}};
inline constexpr Hazard kForestHazards[] = {{{2400.0f, 0.0f}, {-40.0f, 0.0f, 40.0f, 30.0f}}};
inline constexpr Hint kForestHints[] = {{{900.0f, 0.0f, 1150.0f, 300.0f}, "HINT_ROPE"}};
inline constexpr Rope kForestRopes[] = {{{1150.0f, 300.0f}, {2050.0f, 300.0f}}};
inline constexpr RopeLadder kForestRopeLadders[] = {{{2850.0f, 800.0f}, 700.0f}};
inline constexpr Flora kForestFlora[] = {{{-700.0f, 0.0f}}, {{600.0f, 0.0f}}, {{2200.0f, 0.0f}}, {{3800.0f, 0.0f}}};
inline constexpr Stripe kForestStripes[] = {{{-1000.0f, -60.0f}, {1200.0f, -60.0f}},
                                            {{2000.0f, -60.0f}, {4200.0f, -60.0f}}};

inline constexpr Level kForest{
    .file = "Data\\Levels\\forest.lvl",
    .name = "Forest",
    .index = 1,
    .character = kHollis,
    .bounds = {-1000.0f, -800.0f, 4200.0f, 1400.0f},
    .heroStart = {-700.0f, 0.0f},
    .ground = kForestGround,
    .platforms = kForestPlatforms,
    .coins = kForestCoins,
    .artefacts = kForestArtefacts,
    .secrets = kForestSecrets,
    .hazards = kForestHazards,
    .hints = kForestHints,
    .ladders = {},
    .ropes = kForestRopes,
    .ropeLadders = kForestRopeLadders,
    .flora = kForestFlora,
    .stripes = kForestStripes,
    .stories = {},
    .heightMarkers = {},
    .goal = {3900.0f, 0.0f},
};

// Level 2: the sky, a rocket level ------------------------------------------------------

// The rocket's level list entry sets flightSpeedMultiplier to this: it flies
// forward at 100 x this units per second.
inline constexpr float kSkyFlightSpeedMultiplier = 2.0f;
inline constexpr float kSkyHeightMarkers[] = {-300.0f, 900.0f};  // the band [-300, 900]
inline constexpr Coin kSkyCoins[] = {
    {{0.0f, 300.0f}},   {{200.0f, 300.0f}},  {{400.0f, 300.0f}},  {{600.0f, 400.0f}},
    {{800.0f, 500.0f}, true}, {{1600.0f, 100.0f}}, {{1800.0f, 0.0f}}, {{2000.0f, -100.0f}, true},
};
inline constexpr Artefact kSkyArtefacts[] = {{{2600.0f, 700.0f}, 2}};
inline constexpr Hazard kSkyHazards[] = {{{1300.0f, 300.0f}, {-30.0f, -30.0f, 30.0f, 30.0f}}};
inline constexpr Hint kSkyHints[] = {{{-800.0f, -800.0f, -200.0f, 1400.0f}, "HINT_ROCKET"}};

inline constexpr Level kSky{
    .file = "Data\\Levels\\sky.lvl",
    .name = "Sky",
    .index = 2,
    .character = kRocket,
    .bounds = {-800.0f, -800.0f, 4000.0f, 1400.0f},
    .heroStart = {-400.0f, 300.0f},
    .ground = {},
    .platforms = {},
    .coins = kSkyCoins,
    .artefacts = kSkyArtefacts,
    .secrets = {},
    .hazards = kSkyHazards,
    .hints = kSkyHints,
    .ladders = {},
    .ropes = {},
    .ropeLadders = {},
    .flora = {},
    .stripes = {},
    .stories = {},
    .heightMarkers = kSkyHeightMarkers,
    // The rocket's goal is a gate across the whole band.
    .goal = {3500.0f, -300.0f},
};
// The rocket's goal box about kSky.goal: the whole band high.
inline constexpr Box kRocketGoalBox{-40.0f, 0.0f, 40.0f, 1200.0f};

// The levels in the level list's order (index = level index).
inline constexpr const Level* kLevels[] = {&kMeadow, &kForest, &kSky};

// Cut-scene movies the level list names (written by the movie part of the set).
inline constexpr const char* kIntroMovie = "Data\\Movies\\Intro.ogv";
inline constexpr const char* kOutroMovie = "Data\\Movies\\Outro.ogv";

// Text ids the levels' scripts and the level list name (the English texts
// carry them): tips, the story's tip, the loading screen's level info.
inline constexpr const char* kLevelTextIds[] = {"HINT_JUMP",   "HINT_LADDER", "HINT_ROPE", "HINT_ROCKET",
                                                "STORY_MEADOW", "LI_MEADOW",  "LI_FOREST", "LI_SKY"};

// The world map -----------------------------------------------------------------------

inline constexpr Box kWorldMapBounds{-900.0f, -600.0f, 900.0f, 600.0f};
// Pin i is level i + 1's pin.
inline constexpr Point kWorldMapPins[] = {{-600.0f, -250.0f}, {0.0f, 150.0f}, {600.0f, -150.0f}};
// The path to level n + 1 (n >= 1) runs from pin n - 1 to pin n through these,
// waypoint number k + 1 at entry k.
inline constexpr Point kWorldMapPathTo2[] = {{-450.0f, -150.0f}, {-300.0f, -50.0f}, {-150.0f, 50.0f}};
inline constexpr Point kWorldMapPathTo3[] = {{150.0f, 100.0f}, {300.0f, 0.0f}, {450.0f, -100.0f}};

}  // namespace fennicks::datagen::sample
