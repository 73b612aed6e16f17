// A driver attached on the test thread over SDL's dummy video driver, with the
// host and Mac stand-ins reset, and helpers to push SDL events.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mac/appkit.h"
#include "mac/carbon.h"
#include "mac/cocoa.h"
#include "pellar_private.h"
#include "wine/clipboard.h"
#include "wine/ddraw.h"
#include "wine/debug.h"
#include "wine/gdi.h"
#include "wine/kernel.h"
#include "wine/registry.h"
#include "wine/user.h"

namespace pellar_test {

inline constexpr char kDriverKey[] = "Software\\Wine\\Wine\\Config\\pellar";
inline constexpr char kAppDefaults[] = "Software\\Wine\\Wine\\Config\\AppDefaults";

inline void ResetHost() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  wine::testing::ResetRegistry();
  wine::testing::ResetKernel();
  wine::testing::ResetUser();
  wine::testing::ResetClipboard();
  mac::testing::ResetCarbon();
  mac::testing::ResetCocoa();
  mac::testing::ResetAppKit();
  wine::testing::ResetDDraw();
}

// gdi32's table for the driver, as the host resolves it from the exports.
inline const wine::DC_FUNCTIONS kPellarFuncs = {PELLAR_CreateDC,     PELLAR_DeleteDC,     PELLAR_SelectObject,
                                                PELLAR_DeleteObject, PELLAR_CreateBitmap, PELLAR_CreateDIBSection};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHost();
    wine::DRIVER_SetDisplayDriver(&kPellarFuncs);
    Configure();
    ASSERT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
    attached_ = true;
    wine::testing::SetTickCount(1000);
    wine::testing::ClearCalls();
  }
  void TearDown() override {
    if (attached_) PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  // Registry and Mac set-up before attach.
  virtual void Configure() {}

  bool attached_ = false;
};

// A 640x480 window without 3D, so that SDL's dummy driver can set the mode.
class WindowedDriverTest : public DriverTest {
 protected:
  void Configure() override {
    wine::testing::SetRegistryValue(kDriverKey, "Desktop", std::string("640x480") + '\0');
    wine::testing::SetRegistryValue(kDriverKey, "Enable3D", std::string("0") + '\0');
  }
};

inline SDL_Event KeyEvent(bool down, Uint8 keycode, SDLKey sym, SDLMod mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = keycode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Pushes the event and lets the GUI thread's wait drain the queue.
inline void Deliver(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 0);
  PELLAR_MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
}

}  // namespace pellar_test
