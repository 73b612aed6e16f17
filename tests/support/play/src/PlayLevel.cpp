/*
 * Generates level text and hero prefabs from simple geometric parameters. Small helpers each
 * return one TextObject, and Level joins such objects into a file's text. LargeLevel instead fills
 * a whole level with random land polygons and critters, sized by LargeLevelHalfWidth. All its
 * random values come from one seeded generator, so the order of draws is part of the result.
 */
#include "fixture/play/PlayLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "fixture/geometry/ContourWriter.h"

namespace fixture::play {

namespace {


std::string At(KEngine::KVec2 p, float z) { return VecText(p.x, p.y, z); }

// The way points are offsets from Position: the first is zero and the second is the far end. The
// material variable's name is a parameter because the ladder and rope classes use different ones.
TextObject Climbable(const char* cls, const std::string& name, KEngine::KVec2 at, KEngine::KVec2 second,
                     const char* materialVariable, const std::string& material) {
  TextObject t = TextObject::OfClass(cls, name);
  t.Set("Position", At(at, 1.0f)).Set(materialVariable, Quote(material));
  t.SetArray("WayPoints", {VecText(0, 0), VecText(second.x, second.y)});
  return t;
}

std::string Solid(const fixture::geometry::Shape& shape) { return "contour\n" + fixture::geometry::ContourBlock(shape); }

}  // namespace

TextObject Block(const std::string& name, float x0, float y0, float x1, float y1) {
  fixture::geometry::Shape s;
  // The corners run counter-clockwise with y pointing up, provided x0 < x1 and y0 < y1. Position
  // stays at the origin, so they are also world coordinates.
  s.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  TextObject t = TextObject::OfClass("ClassLand", name);
  t.Set("Position", VecText(0, 0, 1)).Set("bOccluder", "true").Raw(Solid(s));
  return t;
}

TextObject LevelInfo(KEngine::KVec2 min, KEngine::KVec2 max) {
  return TextObject::OfClass("ClassLevelInfo", "info").Set("Min", VecText(min.x, min.y)).Set("Max", VecText(max.x, max.y));
}

TextObject HeightLimit(const std::string& name, float y) {
  return TextObject::OfClass("ClassInfo_RocketHeightLimit", name).Set("Position", VecText(0, y, 1));
}

TextObject VertLadder(const std::string& name, KEngine::KVec2 foot, float height, const std::string& material) {
  return Climbable("ClassVertLadder", name, foot, {0, height}, "Material", material);
}

TextObject HorizontalRope(const std::string& name, KEngine::KVec2 left, float length, const std::string& material) {
  return Climbable("ClassHorizontalRope", name, left, {length, 0}, "ropeMaterial", material);
}

TextObject RopeLadder(const std::string& name, KEngine::KVec2 pivot, float length, const std::string& material) {
  // The negative length makes the ladder hang below its pivot.
  return Climbable("ClassRopeLadder", name, pivot, {0, -length}, "ropeMaterial", material);
}

TextObject Critter(const std::string& name, KEngine::KVec2 at, const std::string& material) {
  return TextObject::OfClass("Critter", name).Set("Position", At(at, 1.0f)).Set("Material", Quote(material));
}

std::string Level(const std::vector<TextObject>& objects) {
  std::string s;
  for (const TextObject& o : objects) s += o.Text() + "\n";
  return s;
}

void WriteHeroPrefabs(const std::filesystem::path& root, const std::string& heroMaterial) {
  TextObject hollis = TextObject::OfClass("ClassPlayerCharacter", "Hollis");
  // An empty name leaves the variable out altogether instead of writing an empty string.
  if (!heroMaterial.empty()) hollis.Set("Material", Quote(heroMaterial));
  WriteDataFile(root, "Data\\Prefabs\\heroes.pfb",
                PrefabFile({{{}, hollis}, {{}, TextObject::OfClass("ClassPlayerRocket", "Rocket")}}));
}

float LargeLevelHalfWidth(const LargeLevelSize& size) {
  // About one polygon per 400 x 400 units of a world five times wider than high.
  const double area = 400.0 * 400.0 * std::max(1, size.polygons);
  // With width five times height, width is the root of area times five. For 80 polygons the area
  // is 12,800,000, the width 8000 and the result 4000; LargeLevel then uses a half height of 800.
  return static_cast<float>(std::sqrt(area * 5.0) / 2.0);
}

std::string LargeLevel(const LargeLevelSize& size, const std::string& material, unsigned seed) {
  std::mt19937 rng(seed);
  const float hw = LargeLevelHalfWidth(size), hh = hw / 5.0f;
  // Centres stay 200 from the edges and radii reach at most 150, so polygons remain inside the
  // level bounds.
  std::uniform_real_distribution<float> x(-hw + 200, hw - 200), y(-hh + 200, hh - 200), unit(0, 1);
  std::string s = LevelInfo({-hw, -hh}, {hw, hh}).Text() + "\n";
  for (int p = 0; p < size.polygons; ++p) {
    // A jittered star-free ring: points at rising angles, radius 60 to 150.
    fixture::geometry::Shape shape;
    const float cx = x(rng), cy = y(rng);
    for (int i = 0; i < size.points; ++i) {
      // Each point stays within the first 80 percent of its own sector, so the angles keep rising.
      // With 10 points, point 3 falls between 108 and 136.8 degrees, and point 4 starts at 144.
      const float a = (float(i) + 0.8f * unit(rng)) / float(size.points) * 6.2831853f;
      const float r = 150.0f * (0.4f + 0.6f * unit(rng));
      shape.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    TextObject t = TextObject::OfClass("ClassLand", "land" + std::to_string(p));
    t.Set("Position", VecText(0, 0, 1)).Set("bOccluder", "true").Set("Material", Quote(material)).Raw(Solid(shape));
    s += t.Text() + "\n";
  }
  // Critters are drawn after all the polygons, so changing their number leaves the land unchanged
  // for the same seed.
  for (int i = 0; i < size.sprites; ++i) s += Critter("critter" + std::to_string(i), {x(rng), y(rng)}, material).Text() + "\n";
  return s;
}

}  // namespace fixture::play
