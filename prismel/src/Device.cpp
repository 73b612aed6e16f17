// The device: a fixed list of display modes, objects made through the engine
// allocator, images read through texmo, and a Render that draws the layers and
// then calls the overlay back with a canvas.
#include <array>
#include <cstdio>
#include <cstring>
#include "FrameCounter.h"
#include "Prismel.h"
#include "crt/codepage.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/render/RenderSettings.h"
#include "texmo/texmo.h"
#include "win32/fileapi.h"
#include "wine/d3d8_standin.h"

// The SDL window behind a window handle, when the program runs the SDL
// back-end of its window layer; absent (or null) headless.
extern "C" SDL_Window* Win32SdlWindowOf(void* window) __attribute__((weak));

namespace prismel {
bool SavePng(const char* path, std::span<const std::uint32_t> pixels, int width, int height);

namespace {

// In the device's own order, which is not sorted.
constexpr std::array<KEngine::KVideoMode, 6> kModes{{
    {1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60},
    {800, 600, 16, 60},  {1280, 1024, 32, 75}, {1280, 1024, 32, 60},
}};

// The program's file layer, handed over before the device is made.
KEngine::RenderFileReader fileReader = nullptr;

// Larger requests are refused rather than allocated.
constexpr std::int32_t kMaxTextureSide = 8192;
constexpr std::int64_t kMaxGeometryFloats = std::int64_t{1} << 26;

// Host text (SDL's messages, paths from the environment) in the code page
// without loss, for a log line that is code-page text throughout.
std::string HostText(const char* text) { return crt::HostToCodePage(text != nullptr ? text : ""); }

// "Render.log": one line per event, flushed at once so a crash keeps it. Lines
// are code-page text (file names come from the game), written as UTF-8 for the
// person who reads the file on this host.
class RenderLog {
 public:
  // `path` is a Windows path in the code page, as the program's own files
  // are named: resolved as they are, so the log lands beside them.
  void Open(const char* path) {
    Close();
    if (path == nullptr || *path == 0) return;
    file_ = std::fopen(win32::ResolveWindowsPath(path).c_str(), "w");
  }
  void Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }
  template <class... Args>
  void Line(const char* format, Args... args) {
    if (file_ == nullptr) return;
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n < 0) return;
    std::string text(static_cast<std::size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    text = crt::CodePageToUtf8(text);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }
  ~RenderLog() { Close(); }

 private:
  std::FILE* file_ = nullptr;
};

class Device final : public KEngine::RenderDevice {
 public:
  ~Device() {
    if (d3d_ != nullptr) d3d_->Release();
  }

  const char* GetInfo(std::int32_t what) override {
    Record("GetInfo", {double(what)});
    switch (what) {
      case kApiName: return apiName_.c_str();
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
    if (mode == nullptr || index < 0 || index >= GetCount()) return false;
    *mode = kModes[static_cast<std::size_t>(index)];
    return true;
  }

  bool Init(KEngine::KAppParams* params, const char* logPath) override {
    Record("Init", {}, logPath ? logPath : "");
    if (params == nullptr || !TheJournal().initResult) return false;
    log_.Open(logPath);
    window_ = Win32SdlWindowOf != nullptr && params->mainWindow != nullptr ? Win32SdlWindowOf(params->mainWindow) : nullptr;
    std::string error;
    target_ = Target::Create(window_, int(width_), int(height_), error);
    if (!target_) {
      log_.Line("Init failed: %s", HostText(error.c_str()).c_str());
      return false;
    }
    params_ = params;
    apiName_ = "SDL2 " + target_->RendererName();
    log_.Line("Device: SDL2 renderer '%s', %s", target_->RendererName().c_str(),
              window_ ? "drawing into the program's window" : "headless");
    log_.Line("Mode: %u x %u, windowed", width_, height_);
    return true;
  }

  void Release() override {
    Record("Release");
    log_.Line("Frames: %d", frames_);
    if (const char* shot = std::getenv("PRISMEL_SCREENSHOT"); shot != nullptr && *shot != 0 && !lastFrame_.empty())
      log_.Line("Screenshot '%s': %s", HostText(shot).c_str(),
                SavePng(shot, lastFrame_, lastWidth_, lastHeight_) ? "saved" : "failed");
    delete this;
  }

  void Update(float seconds) override { Record("Update", {seconds}); }

  bool SetMode(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t zero,
               std::int32_t flags) override {
    Record("SetMode", {double(width), double(height), double(depth), double(zero), double(flags)});
    if (!TheJournal().setModeResult || width <= 0 || height <= 0 || width > kMaxTextureSide ||
        height > kMaxTextureSide)
      return false;
    const bool fullscreen = (flags & kFullscreen) != 0;
    if (fullscreen && !Listed(width, height, depth)) return false;
    if (target_ && !target_->Resize(width, height)) {
      log_.Line("SetMode %d x %d failed: %s", width, height, HostText(SDL_GetError()).c_str());
      return false;
    }
    if (window_ != nullptr) {
      // Sized first, so that a desktop that refuses full screen still shows the whole mode.
      if (fullscreen) SDL_SetWindowSize(window_, width, height);
      SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    fullscreen_ = fullscreen;
    width_ = static_cast<std::uint32_t>(width);
    height_ = static_cast<std::uint32_t>(height);
    log_.Line("Mode: %d x %d x %d, %s", width, height, depth, fullscreen ? "fullscreen" : "windowed");
    return true;
  }

  bool IsFullscreen() override {
    Record("IsFullscreen");
    return fullscreen_;
  }

  // Kept whatever the mode, but only a full-screen picture shows it: in a
  // window the game neither sets the gamma nor lets the player change it, so
  // a window keeps its colours as drawn.
  void SetGamma(float gamma) override {
    Record("SetGamma", {gamma});
    if (GammaAltersPicture(gamma))
      ramp_ = MakeGammaRamp(gamma);
    else
      ramp_.reset();
  }

  void Render(KEngine::Camera* camera, KEngine::RenderLayers* layers, KEngine::RenderSettings* settings,
              KEngine::KUnknownPtr<KEngine::RenderViewport> viewport, KEngine::RenderOverlay* overlay) override {
    // Without settings the frame starts black.
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float* clear = settings != nullptr ? settings->clearColor : kBlack;
    Record("Render", {viewport.IsAlive() ? 1.0 : 0.0, settings != nullptr ? 1.0 : 0.0, clear[0], clear[1], clear[2],
                      clear[3]});
    ++frames_;
    if (!target_) return;
    target_->BeginFrame(clear);
    if (camera != nullptr && layers != nullptr) DrawScene(*target_, *camera, *layers);
    if (overlay != nullptr) {
      Canvas canvas(*target_);
      Record("Overlay");
      overlay->Render(&canvas);
      target_->SetClip(nullptr);
    }
    lastTriangles_ = target_->TriangleCount();
    // At gamma 1.0 (and in a window) the pass is skipped altogether.
    if (ramp_ && fullscreen_) {
      if (!target_->MapChannels(*ramp_) && !gammaFailed_) {
        gammaFailed_ = true;
        log_.Line("Gamma not applied: %s", HostText(SDL_GetError()).c_str());
      }
      if (target_->RampPass() != rampPassLogged_) {
        rampPassLogged_ = target_->RampPass();
        log_.Line("Gamma applied by %s", HostText(rampPassLogged_.c_str()).c_str());
      }
    }
    Journal& j = TheJournal();
    const bool shot = std::getenv("PRISMEL_SCREENSHOT") != nullptr;
    if (j.keepFrames || shot) {
      target_->ReadPixels(lastFrame_);
      lastWidth_ = target_->Width();
      lastHeight_ = target_->Height();
      if (j.keepFrames) {
        j.frame = lastFrame_;
        j.frameWidth = lastWidth_;
        j.frameHeight = lastHeight_;
      }
    }
    const Target::Pace pace = target_->Present();
    if (pace.period != 0) Record("Present", {double(pace.period), double(pace.sleptUntil)});
    frameCounter_.Count();
  }

  KEngine::KUnknownPtr<KEngine::RenderViewport> CreateViewport(KEngine::KAppParams* params) override {
    Record("CreateViewport");
    return Make<Viewport>(Allocator(params));
  }

  KEngine::KUnknownPtr<KEngine::RenderTexture> CreateTexture(std::int32_t width, std::int32_t height,
                                                             std::int32_t format, std::int32_t usage,
                                                             std::int32_t zero) override {
    Record("CreateTexture", {double(width), double(height), double(format), double(usage), double(zero)});
    return NewTexture(width, height);
  }

  KEngine::KUnknownPtr<KEngine::RenderTexture> LoadTexture(const char* fileName) override {
    Record("LoadTexture", {}, fileName ? fileName : "");
    if (fileName == nullptr || *fileName == 0) return {};
    auto& sizes = TheJournal().textureSizes;
    if (auto it = sizes.find(fileName); it != sizes.end()) return NewTexture(it->second.first, it->second.second);
    return ReadImage(fileName);
  }

  KEngine::KUnknownPtr<KEngine::RenderMaterial> CreateMaterial(std::int32_t kind,
                                                               const KEngine::RenderMaterialDesc* desc) override {
    Record("CreateMaterial", {double(kind)});
    if (desc == nullptr || !target_) return {};
    std::vector<Material::Stage> stages(desc->stages.Count());
    for (std::uint32_t i = 0; i < desc->stages.Count(); ++i) {
      stages[i].blendMode = desc->stages[i].blendMode;
      stages[i].texture = desc->stages[i].texture;
    }
    return Make<Material>(Allocator(), target_, desc->flags, desc->alphaRef, std::move(stages));
  }

  KEngine::KUnknownPtr<KEngine::RenderGeometry> CreateGeometry(std::int32_t kind, std::int32_t vertexCount,
                                                               std::int32_t triangleCount, std::int32_t frameCount,
                                                               std::int32_t zero) override {
    Record("CreateGeometry", {double(kind), double(vertexCount), double(triangleCount), double(frameCount), double(zero)});
    if (vertexCount < 0 || triangleCount < 0 || frameCount <= 0) return {};
    // Checked before multiplying on: at most 8 floats per vertex and frame.
    if (vertexCount > 0 && frameCount > kMaxGeometryFloats / 8 / vertexCount) return {};
    const std::int64_t floats = std::int64_t{vertexCount} * frameCount * 8 + std::int64_t{triangleCount} * 3;
    if (floats > kMaxGeometryFloats) return {};
    return Make<Geometry>(Allocator(), kind, vertexCount, triangleCount, frameCount);
  }

  void GetStats(KEngine::RenderStats* stats) override {
    Record("GetStats");
    if (stats == nullptr) return;
    lines_ = {"Frames: " + std::to_string(frames_), "Objects: " + std::to_string(TheJournal().liveObjects),
              "Triangles: " + std::to_string(lastTriangles_), "Renderer: " + apiName_};
    linePointers_.clear();
    for (auto& l : lines_) linePointers_.push_back(l.c_str());
    *stats = {static_cast<std::int32_t>(linePointers_.size()), linePointers_.data()};
    for (auto& l : lines_) log_.Line("%s", l.c_str());
  }

 private:
  static std::int32_t GetCount() { return static_cast<std::int32_t>(kModes.size()); }

  static bool Listed(std::int32_t w, std::int32_t h, std::int32_t depth) {
    for (auto& m : kModes)
      if (std::int64_t{m.width} == w && std::int64_t{m.height} == h && std::int64_t{m.depth} == depth) return true;
    return false;
  }

  KEngine::KUnknownPtr<Texture> NewTexture(std::int64_t width, std::int64_t height) {
    if (!target_ || width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) return {};
    auto t = Make<Texture>(Allocator(), target_, std::uint32_t(width), std::uint32_t(height));
    if (t && !t->Ready()) {
      log_.Line("CreateTexture %lld x %lld failed: %s", static_cast<long long>(width), static_cast<long long>(height),
                HostText(SDL_GetError()).c_str());
      t.Reset();
    }
    return t;
  }

  // The program's reader gives the file's bytes (loose file or pak member);
  // texmo reads them into a Direct3D 8 texture of 32-bit pixels, which is
  // copied row by row into a texture of ours.
  KEngine::KUnknownPtr<KEngine::RenderTexture> ReadImage(const char* fileName) {
    if (!target_) return {};
    if (fileReader == nullptr) {
      log_.Line("LoadTexture '%s': no file reader was handed to the plug-in", fileName);
      return {};
    }
    std::vector<std::uint8_t> bytes;
    switch (fileReader(fileName, bytes)) {
      case KEngine::RenderFileStatus::kRead: break;
      case KEngine::RenderFileStatus::kNotFound:
        log_.Line("LoadTexture '%s': not found", fileName);
        return {};
      default:
        log_.Line("LoadTexture '%s': cannot be read", fileName);
        return {};
    }
    if (bytes.empty() || bytes.size() > UINT(-1)) {
      log_.Line("LoadTexture '%s': cannot read the image (%zu bytes)", fileName, bytes.size());
      return {};
    }
    if (d3d_ == nullptr) d3d_ = wine::d3d8::CreateStandInDevice();
    IDirect3DTexture8* image = nullptr;
    D3DXIMAGE_INFO info{};
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(d3d_, bytes.data(), UINT(bytes.size()), D3DX_DEFAULT,
                                                           D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &image);
    if (FAILED(hr) || image == nullptr) {
      log_.Line("LoadTexture '%s': cannot read the image (0x%08X)", fileName, static_cast<unsigned>(hr));
      return {};
    }
    const wine::d3d8::LevelView level = wine::d3d8::Level(image, 0);
    KEngine::KUnknownPtr<Texture> texture;
    const bool wide = level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8;
    if (wide && level.rows >= level.height && level.pitch / 4 >= level.width &&
        level.bytes.size() / level.pitch >= level.height)
      texture = NewTexture(level.width, level.height);
    if (texture) {
      std::uint32_t* out = texture->MutablePixels();
      for (UINT y = 0; y < level.height; ++y) {
        std::memcpy(out + std::size_t(y) * level.width, level.bytes.data() + std::size_t(y) * level.pitch,
                    std::size_t(level.width) * 4);
        if (level.format == D3DFMT_X8R8G8B8)
          for (UINT x = 0; x < level.width; ++x) out[std::size_t(y) * level.width + x] |= 0xFF000000u;
      }
      texture->Upload();
      log_.Line("LoadTexture '%s': %u x %u", fileName, level.width, level.height);
    } else {
      log_.Line("LoadTexture '%s': no texture for a %u x %u image", fileName, level.width, level.height);
    }
    image->Release();
    return texture;
  }

  // Nothing is made before Init hands over the allocator.
  KEngine::KAllocator* Allocator(KEngine::KAppParams* params = nullptr) const {
    if (params != nullptr) return params->allocator;
    return params_ ? params_->allocator : nullptr;
  }

  KEngine::KAppParams* params_ = nullptr;
  SDL_Window* window_ = nullptr;
  std::shared_ptr<Target> target_;
  IDirect3DDevice8* d3d_ = nullptr;
  RenderLog log_;
  std::string apiName_ = "SDL2";
  bool fullscreen_ = false;
  std::optional<GammaRamp> ramp_;  // none while the gamma leaves the picture as drawn
  bool gammaFailed_ = false;       // logged once, not every frame
  std::string rampPassLogged_;
  FrameCounter frameCounter_;
  std::uint32_t width_ = 640;
  std::uint32_t height_ = 480;
  int frames_ = 0;
  std::size_t lastTriangles_ = 0;
  std::vector<std::uint32_t> lastFrame_;
  int lastWidth_ = 0, lastHeight_ = 0;
  std::vector<std::string> lines_;
  std::vector<const char*> linePointers_;
};

}  // namespace
}  // namespace prismel

extern "C" __attribute__((visibility("default"))) void SetFileReader(KEngine::RenderFileReader reader) {
  prismel::fileReader = reader;
}

extern "C" __attribute__((visibility("default"))) KEngine::RenderDevice* CreateRenderDevice(std::uint32_t version) {
  prismel::Record("CreateRenderDevice", {double(version)});
  if (version != KEngine::kRenderDeviceVersion || prismel::TheJournal().createReturnsNull) return nullptr;
  return new prismel::Device;
}

extern "C" __attribute__((visibility("default"))) bool PrismelSavePng(const char* path, const std::uint32_t* pixels,
                                                                      int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  return prismel::SavePng(path, {pixels, std::size_t(width) * std::size_t(height)}, width, height);
}
