// Mesh loads of a smoothed, textured grid of 2k and 10k triangles over 4
// frames into an in-memory geometry: bytes of file per second.
#include <benchmark/benchmark.h>

#include "fixture/geometry/GeometryDevice.h"
#include "fixture/geometry/MeshWriter.h"
#include "kengine/mesh/Mesh.h"

namespace {

using namespace KEngine;

void MeshLoad(benchmark::State& state) {
  // 2 n^2 triangles: n = 32 gives 2048, n = 71 gives 10082.
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> bytes = fixture::geometry::WriteMesh(fixture::geometry::Grid(n, 4)).bytes;
  fixture::geometry::GeometryDevice device;
  fixture::geometry::UseDevice use(&device);
  for (auto _ : state) {
    auto mesh = MakeManaged<KMesh>();
    if (!mesh->LoadFromBytes(bytes)) state.SkipWithError("load");
    device.made.clear();
    device.requests.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["triangles"] = double(2 * n * n);
}
BENCHMARK(MeshLoad)->Arg(32)->Arg(71)->Unit(benchmark::kMillisecond);

}  // namespace
