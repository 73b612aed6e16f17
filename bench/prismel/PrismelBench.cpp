// One headless 640 x 480 frame of 10,000 textured quad nodes and one particle
// node of 100,000 particles, through the plug-in (projection, batching and
// drawing), and the same triangles drawn by a plain SDL_RenderGeometry loop on
// SDL's software renderer. Frames per second are the items per second; the
// last lines print the plug-in's time as a ratio to the plain loop's, in a
// window (gamma 1.0, no gamma pass) and full screen at gamma 1.8, where every
// frame is mapped through the gamma ramp.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/render/RenderNode.h"

using namespace KEngine;

namespace {

constexpr int kWidth = 640, kHeight = 480, kQuads = 10000, kParticles = 100000;

struct Scene {
  std::vector<float> quads;      // x, y of each quad's centre, 8 x 8 units
  std::vector<float> particles;  // x, y of each particle, 4 x 4 units
  Scene() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-310, 310), y(-230, 230);
    for (int i = 0; i < kQuads; ++i) quads.insert(quads.end(), {x(random), y(random)});
    for (int i = 0; i < kParticles; ++i) particles.insert(particles.end(), {x(random), y(random)});
  }
};
const Scene scene;

double pluginSeconds = 0, gammaSeconds = 0, plainSeconds = 0;

RenderDevice* Device() {
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  void* module = dlopen(PRISMEL_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<CreateRenderDeviceFn>(dlsym(module, "CreateRenderDevice"));
  return create ? create(kRenderDeviceVersion) : nullptr;
}

// `gamma` 1 draws in a window; any other value full screen at that gamma.
void RunPlugin(benchmark::State& state, float gamma, double& seconds) {
  RenderDevice* device = Device();
  KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
  const std::int32_t flags = gamma == 1.0f ? 4 : 5;
  if (device == nullptr || !device->Init(&params, "") || !device->SetMode(kWidth, kHeight, 32, 0, flags)) {
    state.SkipWithError("no device");
    return;
  }
  device->SetGamma(gamma);
  auto texture = device->CreateTexture(16, 16, 13, 8, 0);
  std::uint32_t* p = texture->Lock(nullptr, nullptr);
  for (int i = 0; i < 256; ++i) p[i] = 0xC0000000u | std::uint32_t(i * 0x010203);
  texture->Unlock();
  RenderMaterialDesc desc;
  desc.Init();
  desc.stages.SetSize(1);
  desc.stages[0].blendMode = 1;
  desc.stages[0].texture = texture;
  auto material = device->CreateMaterial(2, &desc);
  Camera camera;
  camera.projection = Camera::kOrthographic;
  camera.position = {0, 0, 100};
  camera.forward = {0, 0, -1};
  camera.up = {0, 1, 0};
  camera.nearDistance = 1;
  camera.orthoWidth = kWidth;
  camera.orthoHeight = kHeight;
  std::vector<KQuadNode> quads(kQuads);
  RenderLayers layers;
  for (int i = 0; i < kQuads; ++i) {
    quads[i].position = {scene.quads[2 * i], scene.quads[2 * i + 1], 0};
    quads[i].scale = {8, 8, 1};
    quads[i].material = material;
    layers.lists[RenderLayers::kQuadLayer].PushFront(&quads[i]);
  }
  KParticleNode particles;
  particles.material = material;
  particles.particles.SetSize(kParticles);
  for (int i = 0; i < kParticles; ++i) {
    KRenderParticle& r = particles.particles[i];
    r.position = {scene.particles[2 * i], scene.particles[2 * i + 1], 0};
    r.color = 0xFFFFFFFFu;
    const float d[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) r.corners[k] = {d[k][0], d[k][1], 0, uv[k][0], uv[k][1]};
  }
  layers.lists[RenderLayers::kParticleLayer].PushFront(&particles);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) device->Render(&camera, &layers, nullptr, {}, nullptr);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  layers.Clear();
  quads.clear();
  particles.material = nullptr;
  material = nullptr;
  texture = nullptr;
  device->Release();
}

void Plugin(benchmark::State& state) { RunPlugin(state, 1.0f, pluginSeconds); }
BENCHMARK(Plugin)->Unit(benchmark::kMillisecond);

void PluginFullScreenGamma18(benchmark::State& state) { RunPlugin(state, 1.8f, gammaSeconds); }
BENCHMARK(PluginFullScreenGamma18)->Unit(benchmark::kMillisecond);

// A frame with nothing drawn, full screen: at gamma 1.0 only the clear,
// at 1.8 the gamma pass on top (its read-back finishes the queued clear).
void EmptyFrame(benchmark::State& state, float gamma) {
  RenderDevice* device = Device();
  KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
  if (device == nullptr || !device->Init(&params, "") || !device->SetMode(kWidth, kHeight, 32, 0, 5)) {
    state.SkipWithError("no device");
    return;
  }
  device->SetGamma(gamma);
  for (auto _ : state) device->Render(nullptr, nullptr, nullptr, {}, nullptr);
  state.SetItemsProcessed(state.iterations());
  device->Release();
}
BENCHMARK_CAPTURE(EmptyFrame, gamma_1_0, 1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EmptyFrame, gamma_1_8, 1.8f)->Unit(benchmark::kMicrosecond);

void PlainSdl(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 16, 16);
  std::uint32_t pixels[256];
  for (int i = 0; i < 256; ++i) pixels[i] = 0xC0000000u | std::uint32_t(i * 0x010203);
  SDL_UpdateTexture(texture, nullptr, pixels, 64);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  // A quad node's texture range runs from its lower edge up (v = 1 at its
  // top), the particles' corners put v = 0 at the top: the same mapping here.
  auto add = [&](const std::vector<float>& centres, float half, float topV) {
    for (std::size_t i = 0; i + 1 < centres.size(); i += 2) {
      const float x = centres[i] + kWidth / 2.0f, y = kHeight / 2.0f - centres[i + 1];
      const int base = int(vertices.size());
      const SDL_Color c{255, 255, 255, 255};
      const float bottomV = 1.0f - topV;
      vertices.insert(vertices.end(), {{{x - half, y - half}, c, {0, topV}}, {{x + half, y - half}, c, {1, topV}},
                                       {{x + half, y + half}, c, {1, bottomV}}, {{x - half, y + half}, c, {0, bottomV}}});
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
  };
  add(scene.quads, 4, 1.0f);
  add(scene.particles, 2, 0.0f);
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t probe = 0;
  const SDL_Rect one{0, 0, 1, 1};
  for (auto _ : state) {
    SDL_SetRenderTarget(renderer, target);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderGeometry(renderer, texture, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &probe, 4);  // finishes the queued work
    SDL_SetRenderTarget(renderer, nullptr);
  }
  plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.SetItemsProcessed(state.iterations());
  SDL_DestroyTexture(texture);
  SDL_DestroyTexture(target);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(PlainSdl)->Unit(benchmark::kMillisecond);

struct Report {
  ~Report() {
    if (pluginSeconds > 0 && plainSeconds > 0)
      std::printf("prismel frame %.2f ms (%.1f fps), plain SDL_RenderGeometry %.2f ms (%.1f fps), ratio %.2f\n",
                  pluginSeconds * 1e3, 1 / pluginSeconds, plainSeconds * 1e3, 1 / plainSeconds,
                  pluginSeconds / plainSeconds);
    if (gammaSeconds > 0 && plainSeconds > 0)
      std::printf("prismel frame full screen at gamma 1.8 %.2f ms (%.1f fps), ratio %.2f\n", gammaSeconds * 1e3,
                  1 / gammaSeconds, gammaSeconds / plainSeconds);
  }
} report;

}  // namespace
