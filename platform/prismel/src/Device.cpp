// The device: a fixed list of display modes, objects made through the engine
// allocator, and a Render that calls the overlay back once per frame.
#include <array>
#include <cstring>
#include "Prismel.h"

namespace prismel {
namespace {

// In the device's own order, which is not sorted.
constexpr std::array<KEngine::KVideoMode, 6> kModes{{
    {1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60},
    {800, 600, 16, 60},  {1280, 1024, 32, 75}, {1280, 1024, 32, 60},
}};

// Larger requests are refused rather than allocated.
constexpr std::int32_t kMaxTextureSide = 8192;
// 2^26 values of 4 bytes make 256 MiB, with vertex data and indices counted together.
constexpr std::int64_t kMaxGeometryFloats = std::int64_t{1} << 26;

// Calls are journaled before their arguments are checked, so refused calls show up too. The device
// itself comes from plain new, unlike the objects it makes.
class Device final : public KEngine::RenderDevice {
 public:
  const char* GetInfo(std::int32_t what) override {
    Record("GetInfo", {double(what)});
    switch (what) {
      case kApiName: return "Headless";
      case kDeviceName: return "Prismel stand-in";
      default: return "";
    }
  }

  std::int32_t GetModeCount() override {
    Record("GetModeCount");
    return static_cast<std::int32_t>(kModes.size());
  }

  bool GetMode(std::int32_t index, KEngine::KVideoMode* mode) override {
    Record("GetMode", {double(index)});
    // GetCount is used because GetModeCount would add a journal entry of its own.
    if (mode == nullptr || index < 0 || index >= GetCount()) return false;
    *mode = kModes[static_cast<std::size_t>(index)];
    return true;
  }

  bool Init(KEngine::KAppParams* params, const char* logPath) override {
    Record("Init", {}, logPath ? logPath : "");
    if (params == nullptr || !TheJournal().initResult) return false;
    // Only the pointer is kept and the allocator is read through it at each creation, so params
    // must stay alive as long as the device makes objects.
    params_ = params;
    return true;
  }

  void Release() override {
    Record("Release");
    // Pairs with the new in CreateRenderDevice; the device must not be touched after this call.
    delete this;
  }

  void Update(float seconds) override { Record("Update", {seconds}); }

  bool SetMode(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t zero,
               std::int32_t flags) override {
    Record("SetMode", {double(width), double(height), double(depth), double(zero), double(flags)});
    if (!TheJournal().setModeResult || width <= 0 || height <= 0) return false;
    const bool fullscreen = (flags & kFullscreen) != 0;
    // Only fullscreen is held to the mode list: 800x600 at 16 bits passes, 1024x768 at 16 bits
    // does not, and a window may have any positive size. The fields change after the last check,
    // so a refused call keeps the former mode.
    if (fullscreen && !Listed(width, height, depth)) return false;
    fullscreen_ = fullscreen;
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
    return true;
  }

  bool IsFullscreen() override {
    Record("IsFullscreen");
    return fullscreen_;
  }

  void SetGamma(float gamma) override { Record("SetGamma", {gamma}); }

  void Render(KEngine::Camera*, KEngine::RenderLayers*, KEngine::RenderSettings*,
              KEngine::KUnknownPtr<KEngine::RenderViewport> viewport, KEngine::RenderOverlay* overlay) override {
    Record("Render", {viewport.IsAlive() ? 1.0 : 0.0});
    ++frames_;
    if (overlay == nullptr) return;
    // The canvas lives on the stack for this one call, so the overlay must not keep the pointer.
    // It starts at the size of the last accepted SetMode, or 640 by 480 before one, and sizes the
    // overlay sets on it do not carry over to the next frame.
    Canvas canvas(width_, height_);
    Record("Overlay");
    overlay->Render(&canvas);
  }

  KEngine::KUnknownPtr<KEngine::RenderViewport> CreateViewport(KEngine::KAppParams* params) override {
    Record("CreateViewport");
    return Make<Viewport>(Allocator(params));
  }

  KEngine::KUnknownPtr<KEngine::RenderTexture> CreateTexture(std::int32_t width, std::int32_t height,
                                                             std::int32_t format, std::int32_t usage,
                                                             std::int32_t zero) override {
    Record("CreateTexture", {double(width), double(height), double(format), double(usage), double(zero)});
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) return {};
    return Make<Texture>(Allocator(), std::uint32_t(width), std::uint32_t(height));
  }

  KEngine::KUnknownPtr<KEngine::RenderTexture> LoadTexture(const char* fileName) override {
    Record("LoadTexture", {}, fileName ? fileName : "");
    if (fileName == nullptr || *fileName == 0) return {};
    // No file is read: the name is only looked up. A journal entry with a side of zero or less
    // makes the load fail.
    auto [w, h] = SizeOf(fileName);
    if (w <= 0 || h <= 0) return {};
    return Make<Texture>(Allocator(), std::uint32_t(w), std::uint32_t(h));
  }

  KEngine::KUnknownPtr<KEngine::RenderMaterial> CreateMaterial(std::int32_t kind,
                                                               const KEngine::RenderMaterialDesc* desc) override {
    Record("CreateMaterial", {double(kind)});
    if (desc == nullptr) return {};
    // Neither kind nor the contents of desc affect the result; desc only has to be non-null.
    return Make<Material>(Allocator(), 64u, 64u);
  }

  KEngine::KUnknownPtr<KEngine::RenderGeometry> CreateGeometry(std::int32_t kind, std::int32_t vertexCount,
                                                               std::int32_t triangleCount, std::int32_t frameCount,
                                                               std::int32_t zero) override {
    Record("CreateGeometry", {double(kind), double(vertexCount), double(triangleCount), double(frameCount), double(zero)});
    if (vertexCount < 0 || triangleCount < 0 || frameCount <= 0) return {};
    // Checked before multiplying on: at most 8 floats per vertex and frame.
    if (vertexCount > 0 && frameCount > kMaxGeometryFloats / 8 / vertexCount) return {};
    // Vertices count as 8 floats (3 position, 3 normal, 2 texture) whatever kind asks for. With
    // 1000 vertices the check above lets 67108864 / 8 / 1000 = 8388 frames through, and the
    // indices can still push the sum over the limit.
    const std::int64_t floats = std::int64_t{vertexCount} * frameCount * 8 + std::int64_t{triangleCount} * 3;
    if (floats > kMaxGeometryFloats) return {};
    return Make<Geometry>(Allocator(), kind, vertexCount, triangleCount, frameCount);
  }

  void GetStats(KEngine::RenderStats* stats) override {
    Record("GetStats");
    if (stats == nullptr) return;
    // The strings must be complete before the pointers are taken, because the pointers lead into
    // them. What stats receives is valid until the next GetStats or Release.
    lines_ = {"Frames: " + std::to_string(frames_), "Objects: " + std::to_string(TheJournal().liveObjects)};
    linePointers_.clear();
    for (auto& l : lines_) linePointers_.push_back(l.c_str());
    *stats = {static_cast<std::int32_t>(linePointers_.size()), linePointers_.data()};
  }

 private:
  static std::int32_t GetCount() { return static_cast<std::int32_t>(kModes.size()); }

  // The refresh rate is not compared. Widening to 64 bits keeps a negative request from matching a
  // large unsigned field.
  static bool Listed(std::int32_t w, std::int32_t h, std::int32_t depth) {
    for (auto& m : kModes)
      if (std::int64_t{m.width} == w && std::int64_t{m.height} == h && std::int64_t{m.depth} == depth) return true;
    return false;
  }

  static std::pair<int, int> SizeOf(const char* name) {
    auto& sizes = TheJournal().textureSizes;
    // Uses find because operator[] would add the missing name to the journal's map. Unlisted names
    // get 64 by 64.
    auto it = sizes.find(name);
    return it == sizes.end() ? std::pair{64, 64} : it->second;
  }

  // Nothing is made before Init hands over the allocator.
  KEngine::KAllocator* Allocator(KEngine::KAppParams* params = nullptr) const {
    // A given params wins outright: if its allocator is null there is no fallback to the one from
    // Init, and Make returns an empty handle.
    if (params != nullptr) return params->allocator;
    return params_ ? params_->allocator : nullptr;
  }

  KEngine::KAppParams* params_ = nullptr;
  bool fullscreen_ = false;
  std::uint32_t width_ = 640;
  std::uint32_t height_ = 480;
  int frames_ = 0;
  std::vector<std::string> lines_;
  std::vector<const char*> linePointers_;
};

}  // namespace
}  // namespace prismel

extern "C" __attribute__((visibility("default"))) KEngine::RenderDevice* CreateRenderDevice(std::uint32_t version) {
  prismel::Record("CreateRenderDevice", {double(version)});
  // The caller owns the returned device and ends it with Release.
  if (version != KEngine::kRenderDeviceVersion || prismel::TheJournal().createReturnsNull) return nullptr;
  return new prismel::Device;
}
