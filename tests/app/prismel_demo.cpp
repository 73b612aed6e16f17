// A small program on the engine's entry that shows the renderer plug-in at
// work: a scene of render nodes through the game's orthographic camera and an
// overlay drawn on the canvas. Arrow keys move the red block, the mouse moves
// the cursor square, a left click drops a marker, the wheel turns the
// particle ring, Escape or closing the window ends it.
//   FENNICKS_VIDEO=sdl|headless  which window layer to use (a display picks sdl)
//   DEMO_FRAMES=n                end after n frames
//   PRISMEL_SCREENSHOT=file.png  save the last frame when the renderer closes
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>
#include "kengine/app/KApplication.h"
#include "kengine/app/MainWindow.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/rendernode/RenderGlobals.h"
#include "windows.h"

using namespace KEngine;

namespace {

// Runs a small scene on the engine through one static Demo object. Init makes the window, the
// device, the viewport and the scene's materials and geometry, in that order, since each step
// needs the ones before it. Frame turns input into positions, fills the render layers with
// pointers to nodes the object owns, and passes them to the renderer, which calls Overlay::Render
// to draw on top. Shutdown gives the renderer objects back before the device and the window go.
constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kEscape = 0x1B;
constexpr std::uint32_t kMouseLeft = 256, kWheelUp = 259, kWheelDown = 260;

class Demo final : public KApplication {
 public:
  // The object is a static, so this runs before the program's entry and the application pointer is
  // already set by then.
  Demo() { application = this; }

  bool Init(KAppParams* p) override {
    params_ = p;
    HWND window = CreateMainWindow(p->instance, nullptr);
    if (window == nullptr) return false;
    // Shutdown finds the window through this field, so it is set ahead of the steps that can fail.
    p->mainWindow = window;
    RECT r{0, 0, kWidth, kHeight};
    // SetWindowPos takes the outer size, so the 640 x 480 client area is first grown by the
    // borders and caption. The top left corner turns negative, hence the subtractions below.
    AdjustWindowRect(&r, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowTextA(window, "Fennicks - renderer demo");
    // The device takes its allocator from the params in Init, so nothing can be created earlier; a
    // failed Init also skips SetMode.
    if (!renderDevice->Init(p, "Render.log") || !renderDevice->SetMode(kWidth, kHeight, 32, 0, RenderDevice::kModeDefault))
      return false;
    viewport_ = renderDevice->CreateViewport(p);
    input.Init();
    // Text that is not a number gives 0, which means no limit, as does a negative count.
    if (const char* n = std::getenv("DEMO_FRAMES")) frameLimit_ = std::atoi(n);
    BuildScene();
    return true;
  }

  void Frame(float dt) override {
    input.Poll();
    t_ += dt;
    // Speed is per second, not per frame: a frame of 0.05 s moves the block 8 units.
    const float speed = 160 * dt;
    if (input.Key(kLeft)) player_.position.x -= speed;
    if (input.Key(kRight)) player_.position.x += speed;
    if (input.Key(kUp)) player_.position.y += speed;
    if (input.Key(kDown)) player_.position.y -= speed;
    if (input.Key(kEscape)) quitRequested = true;
    const bool down = input.Key(kMouseLeft) != 0;
    // The button is compared with its state in the last frame, so holding it down drops one marker
    // instead of one per frame. The position stays in window pixels, the units the overlay draws
    // in.
    if (down && !wasDown_) markers_.push_back({float(input.mouseX), float(input.mouseY)});
    wasDown_ = down;
    if (input.Key(kWheelUp)) spin_ += 0.3f;
    if (input.Key(kWheelDown)) spin_ -= 0.3f;
    UpdateParticles();
    // The same nodes are pushed again in each frame, so the lists have to start empty.
    renderLayers.Clear();
    renderLayers.lists[RenderLayers::kGeometryLayer].PushFront(&ground_);
    for (auto& b : blocks_) renderLayers.lists[RenderLayers::kQuadLayer].PushFront(&b);
    renderLayers.lists[RenderLayers::kQuadLayer].PushFront(&player_);
    renderLayers.lists[RenderLayers::kLineLayer].PushFront(&axes_);
    renderLayers.lists[RenderLayers::kParticleLayer].PushFront(&ring_);
    renderDevice->Update(dt);
    renderDevice->Render(&camera, &renderLayers, nullptr, viewport_, &overlay_);
    if (frameLimit_ > 0 && ++frames_ >= frameLimit_) quitRequested = true;
  }

  // The Demo object is destroyed at program exit, long after the device, so its references to
  // renderer objects are dropped by hand here, before Release.
  void Shutdown() override {
    renderLayers.Clear();
    ground_.geometry = nullptr;
    ground_.sections.Free();
    player_.material = nullptr;
    for (auto& b : blocks_) b.material = nullptr;
    ring_.material = nullptr;
    checker_ = nullptr;
    glow_ = nullptr;
    viewport_ = nullptr;
    if (renderDevice) {
      renderDevice->Release();
      renderDevice = nullptr;
    }
    if (params_ && params_->mainWindow) {
      // A window class cannot be unregistered while a window of it exists, so the window is
      // destroyed first.
      DestroyWindow(params_->mainWindow);
      UnregisterClassA(kWindowClassName, params_->instance);
      params_->mainWindow = nullptr;
    }
  }

 private:
  KUnknownPtr<RenderMaterial> MakeMaterial(KUnknownPtr<RenderTexture> texture, std::uint32_t blend) {
    RenderMaterialDesc desc;
    desc.Init();
    desc.stages.SetSize(1);
    desc.stages[0].blendMode = blend;
    desc.stages[0].texture = texture;
    return renderDevice->CreateMaterial(2, &desc);
  }

  void BuildScene() {
    camera.projection = Camera::kOrthographic;
    // Looking down -z from 300 with planes at 50 and 450 shows world z from 250 to -150; the nodes
    // placed below lie between -20 and 60.
    camera.position = {0, 0, 300};
    camera.forward = {0, 0, -1};
    camera.up = {0, 1, 0};
    camera.nearDistance = 50;
    camera.farDistance = 450;
    // The view is as many units wide and high as the window has pixels, so one world unit is one
    // pixel, with the origin in the middle.
    camera.orthoWidth = kWidth;
    camera.orthoHeight = kHeight;
    // A checker texture and a soft round glow.
    auto checker = renderDevice->CreateTexture(64, 64, 13, 8, 0);
    // A null rectangle locks the whole texture. Rows follow each other without padding, so y * 64
    // + x finds a pixel and the pitch need not be asked for.
    std::uint32_t* p = checker->Lock(nullptr, nullptr);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) p[y * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFF3A6EA5u : 0xFF1E3A5Fu;
    checker->Unlock();
    auto glow = renderDevice->CreateTexture(32, 32, 13, 8, 0);
    p = glow->Lock(nullptr, nullptr);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
        // The cut at d >= 1 is needed because the square grows again beyond the rim: a corner has
        // d of about 1.37 and would get alpha 34. Half way out, d = 0.5 gives 63.
        const unsigned a = d >= 1 ? 0 : unsigned(255 * (1 - d) * (1 - d));
        p[y * 32 + x] = a << 24 | 0xFFFFFF;
      }
    glow->Unlock();
    checker_ = MakeMaterial(checker, 0);
    glow_ = MakeMaterial(glow, 3);
    // The ground: a 640 x 160 strip of 10 x 2 checker cells as geometry.
    ground_.geometry = renderDevice->CreateGeometry(RenderGeometry::kTexCoords, 4, 2, 1, 0);
    const float pos[12] = {-320, -80, 0, 320, -80, 0, 320, -240, 0, -320, -240, 0};
    const float uv[8] = {0, 0, 10, 0, 10, 2, 0, 2};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::int32_t stride = 0;
    // Both streams are tightly packed, 12 bytes a position and 8 a coordinate pair, so each array
    // is copied whole and the stride is not used.
    std::memcpy(ground_.geometry->LockVertices(0, RenderGeometry::kPositions, &stride), pos, sizeof pos);
    std::memcpy(ground_.geometry->LockVertices(0, RenderGeometry::kTexCoordStream, &stride), uv, sizeof uv);
    ground_.geometry->UnlockVertices();
    std::memcpy(ground_.geometry->LockIndices(), idx, sizeof idx);
    ground_.geometry->UnlockIndices();
    ground_.sections.SetSize(1);
    ground_.sections[0] = {checker_, 0, 2};
    // Blocks standing on the ground, at three depths.
    const float colors[3][4] = {{0.9f, 0.8f, 0.2f, 1}, {0.3f, 0.8f, 0.4f, 0.7f}, {0.7f, 0.4f, 0.9f, 1}};
    // The blocks get x -200, -30 and 140 with z -20, 0 and 20. Centred at y -40 and 80 high, they
    // reach down to -80, the upper edge of the ground.
    for (int i = 0; i < 3; ++i) {
      blocks_[i].position = {-200.0f + 170 * i, -40, float(i * 20 - 20)};
      blocks_[i].scale = {80, 80, 1};
      std::copy(colors[i], colors[i] + 4, blocks_[i].color);
    }
    player_.position = {0, 0, 40};
    player_.scale = {40, 40, 1};
    const float red[4] = {1, 0.2f, 0.2f, 1};
    std::copy(red, red + 4, player_.color);
    axes_.SetSegmentCount(2);
    axes_.SetSegment(0, {-300, 200, 0}, {300, 200, 0}, 1, 1, 1, 1);
    axes_.SetSegment(1, {0, 220, 0}, {0, -60, 0}, 1, 1, 0, 1);
    ring_.material = glow_;
    ring_.position = {0, 120, 60};
    // UpdateParticles divides the turn by 24, so that constant has to change together with this
    // count.
    ring_.particles.SetSize(24);
  }

  void UpdateParticles() {
    for (std::uint32_t i = 0; i < ring_.particles.Count(); ++i) {
      KRenderParticle& r = ring_.particles[i];
      const float a = spin_ + t_ + float(i) * 6.2831853f / 24.0f;
      r.position = {90 * std::cos(a), 40 * std::sin(a), 0};
      // The sum stays between 1 and 255, so the shifted value cannot spill into the red byte.
      const unsigned g = unsigned(128 + 127 * std::sin(a * 3));
      r.color = 0xC0u << 24 | 0xFFu << 16 | g << 8 | 0x40u;
      const float s = 14;
      const float d[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
      // Texture rows run down while world y runs up, so the lower corners take v = 1.
      const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k) r.corners[k] = {d[k][0], d[k][1], 0, uv[k][0], uv[k][1]};
    }
  }

  struct Overlay final : RenderOverlay {
    Demo* demo;
    explicit Overlay(Demo* d) : demo(d) {}
    void Render(RenderCanvas* c) override {
      const float bar[4] = {0, 0, 0, 0.6f}, white[4] = {1, 1, 1, 1}, gold[4] = {1, 0.85f, 0.3f, 1};
      c->FillRect(0, 0, float(c->GetWidth()), 28, bar);
      const float strip[8] = {8, 6, 200, 16, 0, 0, 1, 0.25f};
      c->DrawTiledQuad(demo->checker_.Get(), white, strip, 32, 16, 1, 0);
      const std::int32_t clip[4] = {220, 4, 120, 20};
      // The sweep's left edge runs from 180 to 340 while the clip spans 220 to 340, so the bar
      // slides in and out at the sides. The null rectangle afterwards lifts the clip, which would
      // otherwise cut off the markers too.
      c->SetClipRect(clip);
      const float sweep[4] = {0.2f, 0.9f, 0.5f, 1};
      c->FillRect(220 + std::fmod(demo->t_ * 60, 160.0f) - 40, 4, 40, 20, sweep);
      c->SetClipRect(nullptr);
      for (auto& m : demo->markers_) {
        const float q[8] = {m[0] - 6, m[1] - 6, 12, 12, 0, 0, 1, 1};
        c->DrawQuads(demo->checker_.Get(), gold, 1, q);
      }
      const float a = demo->t_ * 2;
      const CanvasSprite star{0, 0, 1, 1, -20, -20, 20, 20, 600, 14 + 240, std::cos(a), std::sin(a), -std::sin(a), std::cos(a)};
      c->DrawParticles(demo->glow_.Get(), gold, 1, &star);
      const float cursor[4] = {1, 1, 1, 0.8f};
      c->FillRect(float(input.mouseX) - 3, float(input.mouseY) - 3, 6, 6, cursor);
    }
  } overlay_{this};

  KAppParams* params_ = nullptr;
  KUnknownPtr<RenderViewport> viewport_;
  KUnknownPtr<RenderMaterial> checker_, glow_;
  KGeometryNode ground_;
  KQuadNode blocks_[3], player_;
  KLineNode axes_;
  KParticleNode ring_;
  std::vector<std::array<float, 2>> markers_;
  // The first is the time run so far, the second the angle in radians added by the wheel; their
  // sum turns the ring.
  float t_ = 0, spin_ = 0;
  bool wasDown_ = false;
  int frameLimit_ = 0, frames_ = 0;
} demo;

}  // namespace
