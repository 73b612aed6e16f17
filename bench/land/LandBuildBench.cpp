// Land triangulation for outlines of growing size, each with holes: star
// shaped outlines of n - 8h points and h holes of 8 points. The reported
// complexity shows how the build grows with n.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "fixture/geometry/ContourWriter.h"
#include "kengine/fs/File.h"
#include "kengine/land/Contour.h"
#include "kengine/land/Triangulate.h"
#include "kengine/text/Tokenizer.h"

namespace {

using namespace KEngine;
using fixture::geometry::Shape;

Shape Outline(int n) {
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> unit(0, 1);
  const int holes = std::max(1, n / 100);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(holes))));
  const int outer = n - 8 * holes;
  Shape s;
  for (int i = 0; i < outer; ++i) {
    const float a = (float(i) + 0.8f * unit(rng)) / float(outer) * 6.2831853f;
    const float r = 1000.0f * (0.8f + 0.2f * unit(rng));
    s.points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // Holes on a grid inside the square of half side 500, well within radius 800.
  const float cell = 1000.0f / float(side);
  for (int h = 0; h < holes; ++h) {
    const float cx = -500 + cell * (float(h % side) + 0.5f), cy = -500 + cell * (float(h / side) + 0.5f);
    Shape hole;
    for (int i = 0; i < 8; ++i) {
      const float a = float(i) / 8 * 6.2831853f;
      hole.points.push_back({cx + 0.3f * cell * std::cos(a), cy + 0.3f * cell * std::sin(a)});
    }
    s.holes.push_back(hole);
  }
  return s;
}

void LandBuild(benchmark::State& state) {
  const std::string text = fixture::geometry::ContourBlock(Outline(static_cast<int>(state.range(0))));
  KMemoryFile file;
  file.OpenWrite(0);
  file.Write(text.data(), static_cast<std::int64_t>(text.size()));
  file.Seek(0);
  KTokenizer tokens;
  tokens.Load(file);
  KContour contour;
  if (!ReadContourBlock(contour, tokens)) state.SkipWithError("contour text");
  std::size_t triangles = 0;
  for (auto _ : state) {
    LandPolygon polygon;
    FillLandPolygon(contour, polygon);
    triangles = TriangulateLand(polygon).size();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = double(triangles);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(LandBuild)->Arg(50)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
