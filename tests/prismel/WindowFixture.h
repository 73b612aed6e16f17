// The plug-in drawing into a window of the window layer, as in the game. The
// window's renderer is SDL's OpenGL one (under SDL's offscreen driver: Mesa's
// EGL and software rasteriser, no display needed), which samples every pixel
// at its centre, unlike the software renderer of the headless device.
#pragma once
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define PRISMEL_TEST_LEAK_CHECK 1
#endif
#endif

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kengine/render/RenderDevice.h"
#include "win32/backend.h"
#include "windows.h"

namespace prismel_test {

// A top-level window made once for the program's run, null when the window
// layer's SDL back-end does not start. At exit the window layer quits SDL,
// which unloads GL before the leak check runs, and the check could no longer
// tell GL's own allocations from ours: so it runs first, while GL is there.
inline HWND LayerWindow() {
  static const HWND window = []() -> HWND {
    setenv("FENNICKS_VIDEO", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (win32::ActiveBackend() == nullptr) return nullptr;
#ifdef PRISMEL_TEST_LEAK_CHECK
    std::atexit([] { __lsan_do_leak_check(); });
#endif
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PrismelWindowTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "PrismelWindowTest", "Fennicks", WS_VISIBLE | WS_CAPTION, 0, 0, 256, 128, nullptr,
                           nullptr, nullptr, nullptr);
  }();
  return window;
}

// A drawing suite's fixture (DrawTest or one built on it) with its device
// drawing into the window.
template <class Headless>
class InWindow : public Headless {
 protected:
  void SetUp() override {
    this->params.mainWindow = LayerWindow();
    ASSERT_NE(this->params.mainWindow, nullptr) << "the window layer's SDL back-end made no window";
    Headless::SetUp();
    if (this->HasFatalFailure()) return;
    // SDL falls back to its software renderer where GL cannot be had, and
    // that one would pass whatever the sampling did.
    const std::string api = this->device->GetInfo(KEngine::RenderDevice::kApiName);
    ASSERT_EQ(api.find("software"), std::string::npos)
        << api << ": no GL renderer under SDL's offscreen driver (Mesa's EGL)";
  }
};

}  // namespace prismel_test
