// The levels' pictures: textures, their materials and the sprite animations
// of the heroes, artefacts and the world map. Names here are what the level
// and prefab files give their objects' "Material".
#pragma once
#include "Art.h"

namespace fennicks::datagen::art {

// Materials ("Data\Materials\Levels.mtl").
inline constexpr const char* kSoil = "mtlSoil";
inline constexpr const char* kGrassEdge = "mtlGrassEdge";
inline constexpr const char* kSky = "mtlSky";
inline constexpr const char* kStoneStripe = "mtlStoneStripe";
inline constexpr const char* kThorns = "mtlThorns";
inline constexpr const char* kMine = "mtlMine";
inline constexpr const char* kGoalFlag = "mtlGoalFlag";
inline constexpr const char* kGate = "mtlGate";
inline constexpr const char* kSecret = "mtlSecret";
inline constexpr const char* kSign = "mtlSign";
inline constexpr const char* kLadder = "mtlLadder";
inline constexpr const char* kLadderBase = "mtlLadderBase";
inline constexpr const char* kRope = "mtlRope";
inline constexpr const char* kRopeLadder = "mtlRopeLadder";
inline constexpr const char* kFern = "mtlFern";
inline constexpr const char* kMapGround = "mtlMapGround";
inline constexpr int kMapGroundSize = 256;  // the ground picture's side in pixels
inline constexpr const char* kMapPin = "mtlMapPin";
inline constexpr const char* kMapWaypoint = "mtlMapWaypoint";
// Clear: for objects that have a sprite part but nothing to show.
inline constexpr const char* kMarker = "mtlMarker";
// The particles of the score-bar effect.
inline constexpr const char* kSparkle = "mtlSparkle";
// The valuables by items-table row (0 small, 1 big) and item set (column).
const char* CoinMaterial(int row, int column);

// Sprite animations.
inline constexpr const char* kRocketAnimation = "Data\\Gfx\\Player\\Rocket.sa";
// A walking hero's animation, by prefab index (SampleLevels.h kWalkerPrefabs):
// clips Idle, Walk, Jump, Climb.
const char* WalkerAnimation(int walker);
// The HUD's artefact icons 0 to 2 (the HUD's table names them).
const char* ArtefactAnimation(int icon);
inline constexpr int kArtefactIcons = 3;

// Adds every picture, animation and the materials file to the set.
void AddLevelArt(FileSet& files);

}  // namespace fennicks::datagen::art
