// Sprites: loading paletted atlases against reading the same bytes, each
// pair kind of overlap test, and a frame of 5,000 animated sprites updated
// and collected into the render layers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "fixture/sprite/AtlasDevice.h"
#include "fixture/sprite/SaWriter.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace KEngine;
using namespace fixture::sprite;

// Four 1024 x 1024 paletted atlases, each filled by one frame.
SaFile FourAtlases() {
  SaFile f;
  f.paletted = true;
  // The last component wraps at 256: entry 100 is (100, 155, 188), since 700 - 512 = 188.
  for (int i = 0; i < 256; ++i)
    f.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
  fixture::sprite::SaClip clip{"atlas", 4, {}};
  for (std::uint16_t t = 0; t < 4; ++t) {
    f.textures.push_back({1024, 1024});
    SaFrame frame = SolidFrame(t, 0, 0, 1024, 1024, 0);
    // Bits 16 to 31 of the product scatter neighbouring pixels, giving 40503 for i = 1 and 15470
    // for i = 2, yet the file comes out the same on every run.
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = std::uint32_t((i * 2654435761u) >> 16) & 0xFFFF;
    clip.frames.push_back(std::move(frame));
  }
  f.clips = {std::move(clip)};
  return f;
}

// Owns the folder the atlas is written to, so it must outlive the loop that opens the file. The
// size kept here is that of the file, not of the decoded pixels, so both benchmarks report
// comparable bytes per second.
struct AtlasFile {
  AtlasFile() {
    const std::vector<std::uint8_t> bytes = BuildSa(FourAtlases());
    size = bytes.size();
    fixtures::WriteFileBytes(folder.Path() / "atlas.sa", std::string(bytes.begin(), bytes.end()));
  }
  fixtures::ScratchFolder folder;
  std::size_t size = 0;
};

void BM_LoadFourPalettedAtlases(benchmark::State& state) {
  AtlasFile file;
  AtlasDevice device;
  renderDevice = &device;
  for (auto _ : state) {
    KSpriteAnimPtr anim = MakeManaged<KSpriteAnim>();
    if (!anim->LoadAnimated("atlas.sa")) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(anim.Get());
    // Keeps the device's textures from piling up over the iterations.
    device.textures.clear();
  }
  // The device is a local, so the global pointer must be cleared before it goes out of scope.
  renderDevice = nullptr;
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size));
}
BENCHMARK(BM_LoadFourPalettedAtlases)->Unit(benchmark::kMillisecond);

// The floor: the same file read into memory through the same file object.
void BM_ReadTheSameBytes(benchmark::State& state) {
  AtlasFile file;
  // Allocated once outside the loop, so the floor holds only opening, reading and closing.
  std::vector<std::uint8_t> bytes(file.size);
  for (auto _ : state) {
    KTextFile f{KString("atlas.sa")};
    f.OpenRead();
    benchmark::DoNotOptimize(f.Read(bytes.data(), std::int64_t(bytes.size())));
    f.Close();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size));
}
BENCHMARK(BM_ReadTheSameBytes)->Unit(benchmark::kMillisecond);

// Makes a volume of the given kind with random size, place and, except for motion segments,
// rotation. The generator is passed by reference, so successive calls continue one sequence.
std::unique_ptr<BoundingVolume> RandomVolume(int kind, std::mt19937& rng) {
  std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.5f, 12.0f), turn(0.0f, 6.28f);
  // Make numbers the kinds from 1, the switch below from 0.
  std::unique_ptr<BoundingVolume> v = BoundingVolume::Make(kind + 1);
  switch (kind) {
    case BoundingVolume::kMotionSegment: {
      auto& s = static_cast<MotionSegmentVolume&>(*v);
      s.p0 = {place(rng), place(rng)};
      break;
    }
    case BoundingVolume::kCircle: static_cast<CircleVolume&>(*v).radius = size(rng); break;
    case BoundingVolume::kCapsule: {
      auto& c = static_cast<CapsuleVolume&>(*v);
      c.p0 = {place(rng) / 2, place(rng) / 2};
      c.p1 = {place(rng) / 2, place(rng) / 2};
      c.radius = size(rng) / 3;
      break;
    }
    default: {
      auto& b = static_cast<BoxVolume&>(*v);
      // The negative lower and positive upper corner keep min below max and the box around its own
      // origin, with sides of 1 to 24 units.
      b.min = {-size(rng), -size(rng)};
      b.max = {size(rng), size(rng)};
    }
  }
  v->position = {place(rng), place(rng)};
  if (kind != BoundingVolume::kMotionSegment) {
    const float a = turn(rng);
    // Both values come from one angle, so they form a proper rotation.
    v->sin = std::sin(a);
    v->cos = std::cos(a);
  }
  return v;
}

// One pair kind: 1,024 random pairs, about half of them overlapping.
void BM_Overlaps(benchmark::State& state) {
  const int ka = int(state.range(0)), kb = int(state.range(1));
  // The fixed seed gives the same pairs on every run, so timings can be compared.
  std::mt19937 rng(7);
  std::vector<std::unique_ptr<BoundingVolume>> a, b;
  for (int i = 0; i < 1024; ++i) {
    a.push_back(RandomVolume(ka, rng));
    b.push_back(RandomVolume(kb, rng));
  }
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    hits += a[i]->Overlaps(*b[i]);
    // The mask wraps 1023 back to 0 without a division; it works only while the pair count is a
    // power of two.
    i = (i + 1) & 1023;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
// Four kinds give ten unordered pairs; each is measured once, with the lower kind as the caller.
BENCHMARK(BM_Overlaps)
    ->ArgNames({"a", "b"})
    ->Args({0, 0})->Args({0, 1})->Args({0, 2})->Args({0, 3})
    ->Args({1, 1})->Args({1, 2})->Args({1, 3})
    ->Args({2, 2})->Args({2, 3})
    ->Args({3, 3});

// 5,000 animated sprites with a main box,
// each updated (time, frame, volumes, transform) and collected per frame.
void BM_SpriteFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  fixtures::ScratchFolder folder;
  StartLog((folder.Path() / "bench.log").c_str());
  AtlasDevice device;
  renderDevice = &device;
  SaFile anim;
  anim.tags = {"hand"};
  anim.textures = {{64, 16}};
  fixture::sprite::SaClip run{"run", 12, {}};
  for (std::uint16_t i = 0; i < 8; ++i) {
    // Eight frames of 8 units stand side by side and fill the 64-wide texture exactly, the last
    // from 56 to 64.
    SaFrame f = SolidFrame(0, std::uint16_t(8 * i), 0, 8, 16, 0xFF808080);
    f.tags = {{float(i), 4.0f}};
    run.frames.push_back(f);
  }
  anim.clips = {run};
  const std::vector<std::uint8_t> sa = BuildSa(anim);
  fixtures::WriteFileBytes(folder.Path() / "run.sa", std::string(sa.begin(), sa.end()));
  if (!LoadSpriteScripts(folder.Path())) state.SkipWithError("no program");

  std::vector<KSpritePtr> sprites;
  for (int i = 0; i < count; ++i) {
    KObjectPtr o = CreateObjectByClassName("ClassSprite");
    auto* s = static_cast<KSprite*>(o.Get());
    // The script variables are written straight into the instance data, before Init, so that it
    // finds material, position and box already in place.
    std::byte* data = o->Instance()->instance;
    ToHostAs<KString>(LoadWord<ScriptWord>(data + spriteVars.material))->Assign(KString("run.sa"));
    // Rows of 100, 20 units apart: sprite 250 stands at (1000, 40).
    const float position[3] = {float(i % 100) * 20.0f, float(i / 100) * 20.0f, 1.0f};
    std::memcpy(data + spriteVars.position, position, sizeof position);
    // Selects the box, one higher than its kind number 3 in the overlap benchmark.
    StoreWord<std::int32_t>(data + spriteVars.bv, 4);
    const float lo[2] = {-4, -8}, hi[2] = {4, 8};
    std::memcpy(data + spriteVars.bvMin, lo, sizeof lo);
    std::memcpy(data + spriteVars.bvMax, hi, sizeof hi);
    s->Init();
    // Starts the sprites on different frames, so that they do not all animate in step.
    s->SetAnimFrame(0, float(i % 8));
    // Takes a reference of its own before the creating pointer goes out of scope at the end of the
    // pass.
    sprites.emplace_back(s);
  }
  RenderLayers layers;
  for (auto _ : state) {
    for (KSpritePtr& s : sprites) {
      s->Update(1.0f / 60.0f);
      s->CollectRenderItems(&layers);
    }
    // Emptied every frame, inside the timing, or the layers would still hold the previous frame's
    // items.
    layers.Clear();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * count);
  // Teardown runs from the users to what they use: entities and sprite references go first, then
  // the scripts, then the device pointer.
  DestroyAllEntities();
  sprites.clear();
  UnloadSpriteScripts();
  renderDevice = nullptr;
}
BENCHMARK(BM_SpriteFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
