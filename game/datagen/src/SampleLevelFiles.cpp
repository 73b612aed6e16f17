// The sample levels as text object files, written from the layout of
// SampleLevels.h; the prefabs they and the level start use (heroes and the
// valuables of every item set); the world map level; the level list.
#include "SampleLevelFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LevelArt.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixture/TextObjectWriter.h"

namespace fennicks::datagen {
namespace {

using fixture::Quote;
using fixture::TextObject;
using fixture::VecText;
namespace sample = fennicks::datagen::sample;

// Depths in the plane of play (1.0 up to 1.1): scenery behind, items in front.
constexpr float kFar = 0.95f, kBehind = 1.0f, kScenery = 1.01f, kItems = 1.03f;

// std::to_string writes six decimals and never an exponent, so 0.45 becomes 0.450000 and anything
// under half a millionth becomes zero. It takes the decimal sign from the C locale.
std::string Num(float v) {
  std::string s = std::to_string(v);
  return s;
}

// The count in the brackets is taken from the vector, so it agrees with the entries. Entries are
// parted by commas with none after the last, and z is written as 0.
std::string Points(const std::vector<sample::Point>& p) {
  std::string s = "Points[" + std::to_string(p.size()) + "] =\n{\n";
  for (std::size_t i = 0; i < p.size(); ++i)
    s += "( " + Num(p[i].x) + " ; " + Num(p[i].y) + " ; 0 )" + (i + 1 < p.size() ? ",\n" : "\n");
  return s + "}\n";
}

std::string Contour(const std::vector<sample::Point>& p) { return "contour\n{\n" + Points(p) + "}\n"; }

// A touch box about the object's Position.
TextObject& Box(TextObject& o, const sample::Box& b, bool touchPlayer = true) {
  // Here bv 4 goes with two corners, while the round items further down write bv 2 with bvRadius.
  // The object is changed in place and returned, so a caller can box it and add it to its list in
  // one expression.
  o.Set("bv", "4").Set("bvMin", VecText(b.minX, b.minY)).Set("bvMax", VecText(b.maxX, b.maxY));
  if (touchPlayer) o.Set("bTouchPlayer", "true");
  return o;
}

// A null material leaves the Material property out altogether.
TextObject Sprite(const char* cls, const std::string& name, sample::Point at, float z, const char* material) {
  TextObject o = TextObject::OfClass(cls, name);
  o.Set("Position", VecText(at.x, at.y, z));
  if (material != nullptr) o.Set("Material", Quote(material));
  return o;
}

// A marker nothing draws.
TextObject Marker(const char* cls, const std::string& name, sample::Point at) {
  return TextObject::OfClass(cls, name)
      .Set("Position", VecText(at.x, at.y, kBehind))
      .Set("Material", Quote(art::kMarker))
      .Set("bHidden", "true");
}

// The outline is given in level coordinates, which works because Position is at x 0, y 0. Callers
// must pass minX below maxX and bottom below top: swapping one pair turns the outline clockwise,
// and its top would no longer be walkable.
TextObject Land(const std::string& name, float minX, float maxX, float bottom, float top, bool platform) {
  TextObject o = TextObject::OfClass("ClassLand", name);
  o.Set("Position", VecText(0, 0, kBehind)).Set("Material", Quote(art::kSoil)).Set("bOccluder", "true");
  if (platform) o.Set("bPlatform", "true");
  // Counter-clockwise: the top runs leftwards, which makes it walkable.
  o.Raw(Contour({{minX, bottom}, {maxX, bottom}, {maxX, top}, {minX, top}}));
  return o;
}

// The contour is an open line of two points, from left to right along the surface. It lies at
// kScenery, so the grass shows in front of the soil at kBehind.
TextObject Edging(const std::string& name, float minX, float maxX, float y) {
  TextObject o = TextObject::OfClass("ClassEdging", name);
  o.Set("Position", VecText(0, 0, kScenery)).Set("Material", Quote(art::kGrassEdge)).Set("Scale", "1");
  o.Raw(Contour({{minX, y}, {maxX, y}}));
  return o;
}

// Both points are offsets from the object's Position, not places in the level, which is why the
// callers start at 0, 0.
TextObject& WayPoints(TextObject& o, sample::Point a, sample::Point b) {
  return o.SetArray("WayPoints", {VecText(a.x, a.y), VecText(b.x, b.y)});
}

// Objects are collected in a list and written out in that order, the level's own record first.
// Numbers belong to a name prefix, as in Ground0 and Platform0, so names stay distinct where n
// starts again at 0.
std::string LevelFile(const sample::Level& level) {
  std::vector<TextObject> objects;
  const sample::Box& w = level.bounds;
  objects.push_back(TextObject::OfClass("ClassLevelInfo", level.name)
                        .Set("ScaleZ", "100")
                        .Set("Min", VecText(w.minX, w.minY))
                        .Set("Max", VecText(w.maxX, w.maxY)));
  // The sky: land that nothing collides with, a little behind the plane of
  // play (it drifts slowly against the camera). A backdrop sprite would not
  // do: sprites are drawn after all land, so it would hide the ground. It
  // spans the level's bounds and no more, or the scene would not take it.
  {
    // The margin on all four sides: at 0 the outline is exactly the level's bounds, the most the
    // scene accepts.
    const float m = 0.0f;
    // Built here and not with Land(), which would put it in the plane of play with the soil
    // material and mark it as an occluder.
    TextObject sky = TextObject::OfClass("ClassLand", "Sky");
    // The texture's bottom row (the light horizon) at the level's lowest y.
    sky.Set("Position", VecText(0, 0, kFar)).Set("Material", Quote(art::kSky));
    // The offset and minY add up to 1 whatever the level's lowest y is, so the picture stays tied
    // to the bottom of the bounds. With minY at -300 the offset is 301.
    sky.Set("TextureOffset", VecText(0, 1.0f - w.minY));
    sky.Raw(Contour({{w.minX - m, w.minY - m}, {w.maxX + m, w.minY - m}, {w.maxX + m, w.maxY + m}, {w.minX - m, w.maxY + m}}));
    objects.push_back(sky);
  }
  objects.push_back(Marker("ClassPlayerStart", "Start", level.heroStart));
  int n = 0;
  // The soil reaches 200 units below the bounds, so its lower edge lies outside the level: with
  // minY at -100 it is at -300.
  const float bottom = w.minY - 200.0f;
  for (const sample::Ground& g : level.ground) {
    objects.push_back(Land("Ground" + std::to_string(n), g.minX, g.maxX, bottom, g.topY, false));
    // Only this second name advances n, so a piece of ground and its edge carry the same number.
    // The platforms below do likewise.
    objects.push_back(Edging("GroundEdge" + std::to_string(n++), g.minX, g.maxX, g.topY));
  }
  n = 0;
  for (const sample::Platform& p : level.platforms) {
    // Platforms are 20 units thick, measured down from the surface: a topY of 300 gives a body
    // from 280 to 300.
    objects.push_back(Land("Platform" + std::to_string(n), p.minX, p.maxX, p.topY - 20.0f, p.topY, true));
    objects.push_back(Edging("PlatformEdge" + std::to_string(n++), p.minX, p.maxX, p.topY));
  }
  n = 0;
  // EndPoint is relative to Position: a stripe from (100, 50) to (400, 150) is written with the
  // end point (300, 100).
  for (const sample::Stripe& s : level.stripes)
    objects.push_back(TextObject::OfClass("ClassStripe", "Stripe" + std::to_string(n++))
                          .Set("Position", VecText(s.from.x, s.from.y, kScenery))
                          .Set("Material", Quote(art::kStoneStripe))
                          .Set("EndPoint", VecText(s.to.x - s.from.x, s.to.y - s.from.y)));
  n = 0;
  for (const sample::Flora& f : level.flora)
    // The plant is drawn about its Position: its foot is half its height below.
    objects.push_back(Sprite("ClassFlora", "Fern" + std::to_string(n++), {f.at.x, f.at.y + 64.0f}, kBehind, art::kFern)
                          .Set("swingPart", "0.6")
                          .Set("swingAmplitude", "0.12")
                          .Set("swingFrequency", "0.5"));
  n = 0;
  for (const sample::Ladder& l : level.ladders) {
    // Position is the ladder's foot, so the way points and the touch box run upwards from 0. A
    // ladder from 40 to 340 gets a height of 300; topY must be the greater, or the box turns
    // upside down.
    const float height = l.topY - l.bottomY;
    TextObject o = Sprite("ClassVertLadder", "Ladder" + std::to_string(n), {l.x, l.bottomY}, kScenery, art::kLadder);
    WayPoints(o, {0, 0}, {0, height});
    objects.push_back(Box(o, {-20.0f, 0.0f, 20.0f, height}));
    // The ladder's base: a plank on the ground at its foot.
    objects.push_back(Sprite("ClassLadder", "LadderBase" + std::to_string(n++), {l.x, l.bottomY}, kScenery,
                             art::kLadderBase)
                          .Set("ImageOffset", VecText(0, 8)));
  }
  n = 0;
  for (const sample::Rope& r : level.ropes) {
    TextObject o = TextObject::OfClass("ClassHorizontalRope", "Rope" + std::to_string(n++));
    // The rope must be listed from left to right, because a negative length would put the box's
    // left side beyond its right one.
    const float length = r.to.x - r.from.x;
    o.Set("Position", VecText(r.from.x, r.from.y, kScenery)).Set("ropeMaterial", Quote(art::kRope));
    // The sprite part gets the clear material, as the rope's picture is named by ropeMaterial. The
    // rope ladders do the same.
    o.Set("Material", Quote(art::kMarker));
    WayPoints(o, {0, 0}, {length, r.to.y - r.from.y});
    // The box is measured from the start's height, from 100 below to 10 above. A far end outside
    // that range would lie outside the touch area.
    objects.push_back(Box(o, {0.0f, -100.0f, length, 10.0f}));
  }
  n = 0;
  for (const sample::RopeLadder& r : level.ropeLadders) {
    TextObject o = TextObject::OfClass("ClassRopeLadder", "RopeLadder" + std::to_string(n++));
    o.Set("Position", VecText(r.top.x, r.top.y, kScenery)).Set("ropeMaterial", Quote(art::kRopeLadder));
    o.Set("Material", Quote(art::kMarker));
    // Unlike the ladder, this one is placed by its top and hangs down, so its offsets are
    // negative: a length of 200 gives an end point and a box bottom at -200.
    WayPoints(o, {0, 0}, {0, -r.length});
    objects.push_back(Box(o, {-30.0f, -r.length, 30.0f, 0.0f}));
  }
  n = 0;
  for (const sample::Hint& h : level.hints) {
    // The sign stands at the middle of the area's bottom edge. An area from (100, 50) to (300,
    // 170) puts it at (200, 50), and its box, made relative below, becomes -100 to 100 by 0 to
    // 120.
    const float cx = (h.area.minX + h.area.maxX) / 2;
    TextObject o = Sprite("ClassHint", "Hint" + std::to_string(n++), {cx, h.area.minY}, kBehind, art::kSign);
    o.Set("TextId", Quote(h.textId)).Set("ImageOffset", VecText(0, 48));
    objects.push_back(Box(o, {h.area.minX - cx, 0.0f, h.area.maxX - cx, h.area.maxY - h.area.minY}));
  }
  n = 0;
  for (const sample::Story& s : level.stories) {
    TextObject o = Marker("ClassStoryScript", "Story" + std::to_string(n++), s.at);
    o.Set("TextId", Quote(s.textId)).Set("Seconds", Num(s.seconds)).Set("runOrder", "1");
    // One box serves every story, as it is relative to the place the story is set at.
    objects.push_back(Box(o, sample::kStoryBox));
  }
  // These markers tell only a height, so their x is left at 0.
  for (float y : level.heightMarkers)
    objects.push_back(TextObject::OfClass("ClassInfo_RocketHeightLimit", "HeightLimit" + std::to_string(n++))
                          .Set("Position", VecText(0, y, kBehind)));
  n = 0;
  for (const sample::Hazard& h : level.hazards) {
    // The level's character decides the picture for all its hazards: mines for the rocket, thorns
    // for a walking hero. The touch box comes from the layout in both cases.
    const bool rocket = level.character == sample::kRocket;
    TextObject o = Sprite("ClassHazard", "Hazard" + std::to_string(n++), h.at, kItems, rocket ? art::kMine : art::kThorns);
    if (!rocket) o.Set("ImageOffset", VecText(0, 16));
    objects.push_back(Box(o, h.box));
  }
  n = 0;
  for (const sample::Point& s : level.secrets) {
    TextObject o = Sprite("ClassSecrete", "Secret" + std::to_string(n++), s, kItems, art::kSecret);
    o.Set("bv", "2").Set("bvRadius", Num(sample::kSecretRadius)).Set("bTouchPlayer", "true");
    objects.push_back(o.Set("PickupSound", Quote("Data\\Sound\\secret.ogg")));
  }
  n = 0;
  for (const sample::Artefact& a : level.artefacts) {
    // The material is the animation file itself. The same icon number is written to Icon below, so
    // the object in the level and its icon on the HUD agree; it must be from 0 to kArtefactIcons -
    // 1.
    TextObject o = Sprite("ClassArtefact", "Artefact" + std::to_string(n++), a.at, kItems, art::ArtefactAnimation(a.icon));
    o.Set("Icon", std::to_string(a.icon)).Set("bv", "2").Set("bvRadius", Num(sample::kArtefactRadius));
    objects.push_back(o.Set("bTouchPlayer", "true").Set("PickupSound", Quote("Data\\Sound\\secret.ogg")));
  }
  n = 0;
  // Only the name and the place are written per coin. The picture, points, touch radius and sound
  // are set in PrefabsFile, so a change there reaches all coins of that prefab.
  for (const sample::Coin& c : level.coins)
    objects.push_back(TextObject::FromPrefab(c.big ? sample::kBigCoin.prefab : sample::kSmallCoin.prefab,
                                             "Coin" + std::to_string(n++))
                          .Set("Position", VecText(c.at.x, c.at.y, kItems)));
  if (level.character == sample::kRocket) {
    // A gate across the whole band.
    const float scale = sample::kRocketGoalBox.maxY / 256.0f;
    // The scale follows the top of the touch box, so the picture and the touch area grow together:
    // a maxY of 640 would give 2.5.
    TextObject o = Sprite("ClassLevelGoal", "Goal", level.goal, kScenery, art::kGate);
    o.Set("Scale", Num(scale)).Set("ImageOffset", VecText(0, 128));
    objects.push_back(Box(o, sample::kRocketGoalBox));
  } else {
    TextObject o = Sprite("ClassLevelGoal", "Goal", level.goal, kScenery, art::kGoalFlag);
    o.Set("ImageOffset", VecText(0, 80));
    objects.push_back(Box(o, sample::kGoalBox));
  }
  std::string text;
  for (const TextObject& o : objects) text += o.Text() + "\n";
  return text;
}

std::string WorldMapFile() {
  std::vector<TextObject> objects;
  const sample::Box& w = sample::kWorldMapBounds;
  objects.push_back(TextObject::OfClass("ClassLevelInfo", "WorldMap")
                        .Set("ScaleZ", "100")
                        .Set("Min", VecText(w.minX, w.minY))
                        .Set("Max", VecText(w.maxX, w.maxY)));
  // The map's ground: square pictures side by side, overlapping by 64 units
  // (the picture keeps its patches clear of that band). The level's scene
  // tree is only as wide as the map's bounds and drops any sprite whose radius
  // exceeds half of that, so a single picture over the whole map would never
  // be drawn.
  const float width = w.maxX - w.minX, height = w.maxY - w.minY;
  // On a map of 1024 by 768 the pitch is 384 and the side 448, which gives a scale of 1.75. Half
  // the diagonal of such a tile is about 317, below half of the map's shorter side, 384.
  const float pitch = std::min(width, height) / 2.0f;
  const float side = pitch + 64.0f;
  const std::string scale = std::to_string(side / float(art::kMapGroundSize));
  int tile = 0;
  // The centres start half a pitch inside the bounds, and the loops go on while a tile's near
  // edge, without the overlap, is still inside. A map of 1024 by 768 gets 3 columns and 2 rows,
  // the last column reaching past the right side so that no strip stays bare.
  for (float y = w.minY + pitch / 2.0f; y - pitch / 2.0f < w.maxY; y += pitch)
    for (float x = w.minX + pitch / 2.0f; x - pitch / 2.0f < w.maxX; x += pitch)
      objects.push_back(Sprite("ClassSprite", "MapGround" + std::to_string(++tile), {x, y}, kBehind, art::kMapGround)
                            .Set("Scale", scale));
  int n = 0;
  // A pin's level number is its place in the array counted from 1, so reordering the array gives
  // the pins to other levels.
  for (const sample::Point& p : sample::kWorldMapPins) {
    ++n;
    objects.push_back(Sprite("ClassWorldMapPin", "Pin" + std::to_string(n), p, kItems, art::kMapPin)
                          .Set("levelNumber", std::to_string(n))
                          .Set("ImageOffset", VecText(0, 32)));
  }
  // Way points are numbered from 1 along each path in the order of the array. The name holds both
  // numbers, as in Way2_1, which keeps the paths' names apart.
  auto path = [&](int level, std::span<const sample::Point> points) {
    int k = 0;
    for (const sample::Point& p : points) {
      ++k;
      objects.push_back(Sprite("ClassWorldMapWaypoint",
                               "Way" + std::to_string(level) + "_" + std::to_string(k), p, kScenery,
                               art::kMapWaypoint)
                            .Set("levelNumber", std::to_string(level))
                            .Set("waypointNumber", std::to_string(k)));
    }
  };
  // No path is written for level 1; the paths given lead to levels 2 and 3.
  path(2, sample::kWorldMapPathTo2);
  path(3, sample::kWorldMapPathTo3);
  std::string text;
  for (const TextObject& o : objects) text += o.Text() + "\n";
  return text;
}

// Each object is wrapped as a prefab of its own, tagged notplaceable, and the results are joined
// into one text. In the spark effect at the end the sizes and lifetimes belong together: a spark
// of size 10 shrinking by 12 a second loses 9.6 in the longest life of 0.8, so it does not reach
// zero before it goes.
std::string PrefabsFile() {
  std::string text;
  auto add = [&](const TextObject& o) { text += fixture::PrefabFile({{{"notplaceable"}, o}}); };
  // The index pairs a prefab name with its animation, so both tables must keep the same order.
  // Depth 1.055 puts the heroes in front of the items at 1.03 and still inside the plane of play.
  for (int i = 0; i < 5; ++i)
    add(TextObject::OfClass("ClassPlayerCharacter", sample::kWalkerPrefabs[i])
            .Set("Position", VecText(0, 0, 1.055f))
            .Set("Material", Quote(art::WalkerAnimation(i))));
  add(TextObject::OfClass("ClassPlayerRocket", sample::kRocketPrefab)
          .Set("Position", VecText(0, 0, 1.055f))
          .Set("Material", Quote(art::kRocketAnimation)));
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) {
      // The row alone decides points and sound, while the column changes only the name and the
      // picture. A small valuable is therefore worth the same in all four item sets.
      const sample::CoinKind& kind = row == 0 ? sample::kSmallCoin : sample::kBigCoin;
      add(TextObject::OfClass("ClassCoin", sample::kCoinRows[row][column])
              .Set("Position", VecText(0, 0, kItems))
              .Set("Material", Quote(art::CoinMaterial(row, column)))
              .Set("Points", std::to_string(kind.points))
              .Set("bv", "2")
              .Set("bvRadius", Num(sample::kCoinRadius))
              .Set("bTouchPlayer", "true")
              .Set("PickupSound", Quote(row == 0 ? "Data\\Sound\\coin.ogg" : "Data\\Sound\\coin_big.ogg")));
    }
  // The burst of sparks on the score bar when an item is collected: the game
  // places it at the bar; it emits once and goes when its last spark fades.
  add(TextObject::OfClass("ClassGuiParticleSystem", sample::kScoreBarEffect)
          .Set("CoordsType", "1")
          .Set("EmitDelay", "0")
          .Set("MaxParticles", "14")
          .Set("EmitterLifetime", "0")
          .Set("BlendMode", "0")
          .SetArray("Lifetime", {"0.45", "0.8"})
          .SetArray("Mass", {"1", "1"})
          .SetArray("Size", {"10", "18"})
          .SetArray("SizeSpeed", {"-12", "-6"})
          .SetArray("EmitPosition", {VecText(-60, -8), VecText(60, 8)})
          .SetArray("Velocity", {VecText(-50, -70), VecText(50, 40)})
          .SetArray("Color", {"( 1 ; 0.75 ; 0.2 ; 1 )", "( 1 ; 1 ; 0.65 ; 1 )"})
          .Set("bFadeOut", "true")
          .Set("FadeOutStartTime", "0.4")
          .Set("Acceleration", VecText(0, 90, 0))
          .Set("PositionOnScreen", VecText(100, 30))
          .Set("Texture", Quote(art::kSparkle)));
  return text;
}

}  // namespace

// The names taken in here are levels, not the pictures that LevelArt.h calls by some of the same
// names. Values are pasted in without escaping, so file names must hold no quotes, ampersands or
// angle brackets.
std::string MakeLevelsXml() {
  using sample::kForest;
  using sample::kMeadow;
  using sample::kSky;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\n"
      "<Levels>\n";
  xml += std::string("  <Level file=\"") + kMeadow.file +
         "\" character=\"Hollis\" itemsSet=\"Hollis\" music=\"Data\\Music\\Meadow.ogg\" isWorldBegin=\"1\">\n"
         "    <CutsceneAtBegin file=\"" + sample::kIntroMovie + "\"/>\n"
         "    <Info textId=\"LI_MEADOW\" image=\"Data\\Gfx\\Ui\\Info\\Coins.tga\"/>\n"
         "  </Level>\n";
  // The item set is chosen apart from the hero: here Hollis collects the valuables of Marigold's
  // set.
  xml += std::string("  <Level file=\"") + kForest.file +
         "\" character=\"Hollis\" itemsSet=\"Marigold\" music=\"Data\\Music\\Forest.ogg\">\n"
         "    <Info textId=\"LI_FOREST\" image=\"Data\\Gfx\\Ui\\Info\\Rope.tga\"/>\n"
         "  </Level>\n";
  // The rocket's level names no item set, but a flight speed. As the last of the world it carries
  // isWorldEnd and the closing movie, the counterparts of the first level's entries.
  xml += std::string("  <Level file=\"") + kSky.file + "\" character=\"Rocket\" flightSpeedMultiplier=\"" +
         Num(sample::kSkyFlightSpeedMultiplier) +
         "\" music=\"Data\\Music\\Sky.ogg\" isWorldEnd=\"1\">\n"
         "    <Info textId=\"LI_SKY\" image=\"Data\\Gfx\\Ui\\Info\\Rocket.tga\"/>\n"
         "    <CutsceneAtEnd file=\"" + sample::kOutroMovie + "\"/>\n"
         "  </Level>\n";
  return xml + "</Levels>\n";
}

// Entries are assigned by path, so one already in the set under the same path is replaced. The
// levels are stored under the same file field that MakeLevelsXml lists, which keeps the list and
// the files in step. The art is added here too, because the objects refer to its materials and
// animations by name.
void AddSampleLevels(FileSet& files) {
  for (const sample::Level* level : sample::kLevels) files[level->file] = LevelFile(*level);
  files[sample::kWorldMapFile] = WorldMapFile();
  files["Data\\Prefabs\\Sample.pfb"] = PrefabsFile();
  art::AddLevelArt(files);
}

}  // namespace fennicks::datagen
