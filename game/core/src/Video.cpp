// The main window, display modes, the visible world area and brightness.
#include "game/core/Video.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "crt/codepage.h"
#include "game/core/Paths.h"
#include "game/core/Profiles.h"
#include "kengine/app/MainWindow.h"
#include "kengine/core/Log.h"

#include <windows.h>

namespace fennicks::game {

std::vector<VideoMode> videoModes;
std::int32_t desktopWidth = 0;
std::int32_t desktopHeight = 0;
KEngine::KUnknownPtr<KEngine::RenderViewport> viewport;
ViewScale pixelToView;
ViewScale guiScale;
GuiScaleHook guiScaleHook = nullptr;
ViewChangedHook viewChangedHook = nullptr;
KEngine::KAppParams* appParams = nullptr;

namespace {

using KEngine::LogError;
using KEngine::renderDevice;

constexpr int kIconResource = 104;
constexpr DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE;

// Not below the request in the order width, height, depth.
bool Covers(const VideoMode& mode, const VideoMode& request) {
  if (mode.width != request.width) return mode.width > request.width;
  if (mode.height != request.height) return mode.height > request.height;
  return mode.depth >= request.depth;
}

const VideoMode* FirstCovering(const VideoMode& request) {
  for (const VideoMode& mode : videoModes)
    if (Covers(mode, request)) return &mode;
  return nullptr;
}

bool Listed(const VideoMode& mode) {
  return std::any_of(videoModes.begin(), videoModes.end(), [&](const VideoMode& m) {
    return m.width == mode.width && m.height == mode.height && m.depth == mode.depth;
  });
}

// Full screen needs a listed mode: one the list lacks becomes the mode full
// screen picks for it. A window takes any client size (SetVideoMode shrinks it
// to the desktop), so there only a size of 0 or less changes. A size of 0 or
// less is no size at all and takes the default one; a depth of 0 or less asks
// full screen for any depth, as FindVideoMode reads depth 0.
void FitVideoMode(PlayerProfile& p) {
  const PlayerProfile defaults;
  const bool sized = p.width > 0 && p.height > 0;
  std::int32_t width = sized ? p.width : defaults.width;
  std::int32_t height = sized ? p.height : defaults.height;
  std::int32_t depth = p.colorDepth;
  if (p.fullscreen) {
    VideoMode mode{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                   static_cast<std::uint32_t>(std::max(depth, 0)), 0};
    // With no mode listed there is nothing to fit to; SetVideoMode falls back to a window.
    if (Listed(mode) || FindVideoMode(mode)) {
      width = static_cast<std::int32_t>(mode.width);
      height = static_cast<std::int32_t>(mode.height);
      depth = static_cast<std::int32_t>(mode.depth);
    }
  }
  if (width == p.width && height == p.height && depth == p.colorDepth) return;
  const std::string name = crt::WideToCodePage(p.name.View());
  if (p.fullscreen)
    KEngine::Log("Profile '%s': video mode %" PRId32 " x %" PRId32 " x %" PRId32 " is not listed; %" PRId32 " x %" PRId32
                 " x %" PRId32 " is used.\n",
                 name.c_str(), p.width, p.height, p.colorDepth, width, height, depth);
  else
    KEngine::Log("Profile '%s': window size %" PRId32 " x %" PRId32 " is out of range; %" PRId32 " x %" PRId32
                 " is used.\n",
                 name.c_str(), p.width, p.height, width, height);
  p.width = width;
  p.height = height;
  p.colorDepth = depth;
}

HWND MainWindow() { return appParams != nullptr ? appParams->mainWindow : nullptr; }

// Shrinks the client area to what a centred window on the desktop can show and
// places the window; width and height become the client size used.
void PlaceWindow(std::int32_t& width, std::int32_t& height) {
  // A client area wider than the desktop ends at the desktop less the frame
  // whatever its width, so cutting it to the desktop first changes nothing but
  // keeps a window of any size from overflowing the frame arithmetic.
  width = std::min(width, desktopWidth);
  height = std::min(height, desktopHeight);
  RECT outer{0, 0, width, height};
  AdjustWindowRect(&outer, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, FALSE);
  std::int32_t outerWidth = outer.right - outer.left;
  std::int32_t outerHeight = outer.bottom - outer.top;
  if (outerWidth > desktopWidth) {
    width -= outerWidth - desktopWidth;
    outerWidth = desktopWidth;
  }
  if (outerHeight > desktopHeight) {
    height -= outerHeight - desktopHeight;
    outerHeight = desktopHeight;
  }
  const int x = std::max(0, (desktopWidth - outerWidth) / 2);
  const int y = std::max(0, (desktopHeight - outerHeight) / 2);
  if (HWND window = MainWindow()) SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool CreateGameWindow(KEngine::KAppParams* params) {
  appParams = params;
  desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  KEngine::Log("\nCreate window... ");
  HWND window = nullptr;
  if (params != nullptr) {
    window = KEngine::CreateMainWindow(params->instance, LoadIconA(params->instance, MAKEINTRESOURCEA(kIconResource)));
    params->mainWindow = window;
  }
  if (window == nullptr) {
    LogError(1, " FAIL.\n");
    return false;
  }
  KEngine::Log("SUCCESS\n");
  KEngine::Log("\nInitialize render... ");
  const std::string logPath = JoinPath(appDataFolder, "Render.log");
  if (logPath.empty() || renderDevice == nullptr || !renderDevice->Init(params, logPath.c_str())) {
    LogError(1, "FAIL.\n");
    return false;
  }
  LogError(0, "SUCCESS\n");
  return true;
}

bool EnumerateVideoModes() {
  videoModes.clear();
  const std::int32_t count = renderDevice != nullptr ? renderDevice->GetModeCount() : 0;
  videoModes.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 0; i < count; ++i) {
    if (!renderDevice->GetMode(i, &videoModes[static_cast<std::size_t>(i)])) {
      videoModes.clear();
      LogError(1, "An error occured while enumerating video modes.");
      return false;
    }
  }
  if (videoModes.size() > 1) SortVideoModes(videoModes);
  return true;
}

void FitProfileVideoModes() {
  for (PlayerProfile& p : profileList) FitVideoMode(p);
  if (currentProfile != nullptr && currentProfile->guest) FitVideoMode(*currentProfile);
}

int CompareVideoModes(const VideoMode& a, const VideoMode& b) {
  const std::uint32_t left[] = {a.width, a.height, a.depth, a.extra};
  const std::uint32_t right[] = {b.width, b.height, b.depth, b.extra};
  for (int i = 0; i < 4; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  return 0;
}

void SortVideoModes(std::vector<VideoMode>& modes) {
  std::sort(modes.begin(), modes.end(), [](const VideoMode& a, const VideoMode& b) { return CompareVideoModes(a, b) < 0; });
}

bool FindVideoMode(VideoMode& request) {
  if (videoModes.empty()) return false;
  const VideoMode* chosen = FirstCovering(request);
  if (chosen == nullptr && !(request.width == 800 && request.height == 600)) {
    request = {800, 600, 0, request.extra};
    chosen = FirstCovering(request);
  }
  if (chosen == nullptr) chosen = &videoModes.back();
  request.width = chosen->width;
  request.height = chosen->height;
  request.depth = chosen->depth;
  return true;
}

bool SetVideoMode(std::int32_t width, std::int32_t height, bool fullscreen, std::int32_t colorDepth) {
  viewport = nullptr;
  if (HWND window = MainWindow()) SetWindowLongA(window, GWL_STYLE, LONG(fullscreen ? kFullscreenStyle : kWindowedStyle));
  if (fullscreen) {
    VideoMode request{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      static_cast<std::uint32_t>(colorDepth), 0};
    if (!FindVideoMode(request)) {
      // No mode to go full screen with: a window of the default size instead.
      KEngine::Log("\nNo full-screen video mode is listed: using a window of %d x %d.\n", kDefaultWidth, kDefaultHeight);
      return SetVideoMode(kDefaultWidth, kDefaultHeight, false, colorDepth);
    }
    width = static_cast<std::int32_t>(request.width);
    height = static_cast<std::int32_t>(request.height);
    colorDepth = static_cast<std::int32_t>(request.depth);
    // The full-screen window is the screen at the mode's size, so that pointer
    // positions are pixels of the frame.
    if (HWND window = MainWindow()) SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    if (currentProfile != nullptr && currentProfile->fullscreen && renderDevice != nullptr)
      renderDevice->SetMode(currentProfile->width, currentProfile->height, 0, 0, KEngine::RenderDevice::kModeDefault);
    PlaceWindow(width, height);
  }
  const std::int32_t flags = KEngine::RenderDevice::kModeDefault | (fullscreen ? KEngine::RenderDevice::kFullscreen : 0);
  if (renderDevice == nullptr || !renderDevice->SetMode(width, height, colorDepth, 0, flags)) {
    LogError(1, "Cant initialize render.");
    return false;
  }
  float viewWidth = static_cast<float>(width);
  float viewHeight = static_cast<float>(height);
  if (fullscreen) {
    if (currentProfile != nullptr) SetBrightness(currentProfile->brightness);
    // The monitor's shape decides which side of the mode the view keeps.
    const float aspect = desktopWidth > 0 && desktopHeight > 0
                             ? static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight)
                             : 4.0f / 3.0f;
    if (aspect >= 4.0f / 3.0f)
      viewWidth = viewHeight * aspect;
    else
      viewHeight = viewWidth / aspect;
  } else {
    viewport = renderDevice->CreateViewport(appParams);
    if (viewport.IsNull()) {
      viewport = nullptr;
      LogError(1, "Cant create viewport.");
      return false;
    }
  }
  camera.orthoWidth = viewWidth;
  camera.orthoHeight = viewHeight;
  pixelToView = {width > 0 ? viewWidth / static_cast<float>(width) : 1.0f,
                 height > 0 ? viewHeight / static_cast<float>(height) : 1.0f};
  guiScale = pixelToView;
  if (guiScaleHook != nullptr) guiScaleHook(guiScale.x, guiScale.y);
  if (viewChangedHook != nullptr) viewChangedHook();
  return true;
}

void SetBrightness(float brightness) {
  const float b = brightness > 0.0f ? std::min(brightness, 1.0f) : 0.0f;
  if (renderDevice != nullptr) renderDevice->SetGamma(b * 1.6f + 0.2f);
}

}  // namespace fennicks::game
