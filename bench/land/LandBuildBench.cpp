// Land triangulation for outlines of growing size, each with holes: a ring of
// n - 8h points and h octagon holes. The reported complexity shows how the
// build grows with n.
#include <benchmark/benchmark.h>

#include "fixture/geometry/ContourWriter.h"
#include "kengine/fs/File.h"
#include "kengine/land/Contour.h"
#include "kengine/land/Triangulate.h"
#include "kengine/text/Tokenizer.h"

namespace {

using namespace KEngine;
void LandBuild(benchmark::State& state) {
  const std::string text = fixture::geometry::ContourBlock(
      fixture::geometry::RingWithHoles(static_cast<int>(state.range(0)), static_cast<unsigned>(state.range(0))));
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
