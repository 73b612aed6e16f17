// The GL suites draw on a real X server with Mesa: the display named by DISPLAY
// when one answers, else a private Xvfb started here (and ended with the test
// program). SDL runs on its X11 driver; a small host Direct3D draws into
// framebuffer objects for texture targets, as the host's would.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "PellarFixture.h"
#include "fixture/x11/Server.h"
#include "mac/appkit.h"
#include "mac/cgl.h"
#include "wine/ddraw.h"

// Xlib's own header defines macros (None, Bool) that clash with GoogleTest's.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

// Leaks inside the X library, Mesa and SDL's X11 driver are theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11.so\nleak:swrast_dri.so\nleak:libGLX_mesa.so\nleak:libGLX.so\nleak:libSDL-1.2.so\n"
         "leak:libxcb.so\nleak:libLLVM\n";
}

namespace pellar_test {

namespace detail {

inline bool DisplayAnswers() {
  const char* name = getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  _XDisplay* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace detail

// Empty when a display with GL can be had; else why not. A server started
// here ends with the test program.
inline const std::string& GLUnavailable() {
  static const std::string reason = [] {
    if (detail::DisplayAnswers()) return std::string();
    static fixture::x11::Server server;
    if (server.Display().empty()) return server.Why();
    setenv("DISPLAY", server.Display().c_str(), 1);
    return detail::DisplayAnswers() ? std::string() : std::string("Xvfb started but its display does not answer");
  }();
  return reason;
}

// A surface as the host's DirectDraw keeps it: local, global and extra records.
struct TestSurface {
  DDRAWI_DDRAWSURFACE_GBL_MORE gblMore{};
  DDRAWI_DDRAWSURFACE_GBL gbl{};
  DDRAWI_DDRAWSURFACE_MORE more{};
  DDRAWI_DDRAWSURFACE_LCL lcl{};
  DDSURFACEDESC2 desc{};

  TestSurface(DWORD caps, DWORD width, DWORD height, DWORD bpp = 32) {
    Live().insert(this);
    gblMore.dwSize = sizeof gblMore;
    gbl.lpGblMore = &gblMore;
    gbl.wWidth = static_cast<WORD>(width);
    gbl.wHeight = static_cast<WORD>(height);
    more.dwSize = sizeof more;
    lcl.lpGbl = &gbl;
    lcl.lpSurfMore = &more;
    lcl.ddsCaps.dwCaps = caps;
    desc.dwSize = sizeof desc;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = caps;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = bpp;
    if (bpp == 32) {
      desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
      desc.ddpfPixelFormat.dwGBitMask = 0x00FF00;
      desc.ddpfPixelFormat.dwBBitMask = 0x0000FF;
    }
  }
  // A surface whose DIB section is still there goes through DestroySurface.
  ~TestSurface() {
    if (PELLAR_SurfaceDib(&lcl) != nullptr) Destroy();
    Live().erase(this);
  }
  // Surfaces whose sections are gdi32 bitmaps go before the driver detaches,
  // while gdi32 still has the driver's hooks to free their DIB records.
  static void DestroyAll() {
    for (TestSurface* s : Live()) {
      if (PELLAR_SurfaceDib(&s->lcl) != nullptr) s->Destroy();
    }
  }
  static std::set<TestSurface*>& Live() {
    static std::set<TestSurface*> surfaces;
    return surfaces;
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  // The surface's memory is given in the description (a DIB section over it).
  TestSurface& WithMemory() {
    memory.assign(static_cast<std::size_t>(desc.dwWidth) * desc.dwHeight, 0);
    desc.dwFlags |= DDSD_LPSURFACE;
    desc.lpSurface = memory.data();
    return *this;
  }
  std::vector<std::uint32_t> memory;

  // Through the HAL's CreateSurface (the wrapped one when Direct3D is on).
  HRESULT Create(DDRAWI_DIRECTDRAW_GBL* ddraw = nullptr) {
    DDRAWI_DDRAWSURFACE_LCL* list[] = {&lcl};
    DDHAL_CREATESURFACEDATA data{ddraw, &desc, list, 1, -1, nullptr};
    hal_info.lpDDCallbacks->CreateSurface(&data);
    return data.ddRVal;
  }
  void Destroy() {
    DDHAL_DESTROYSURFACEDATA data{nullptr, &lcl, -1, nullptr};
    hal_info.lpDDSurfaceCallbacks->DestroySurface(&data);
  }
};

// The host Direct3D's side: texture targets are framebuffer objects, window
// targets draw to the default framebuffer; every call is counted.
struct HostD3D {
  struct Calls {
    std::vector<DWORD> makeModes;
    int unmakes = 0, flips = 0, updates = 0, starts = 0, ends = 0;
    DWORD startWidth = 0, startHeight = 0;
    bool failMake = false;
    bool useGL = true;
  };
  static Calls& C() {
    static Calls calls;
    return calls;
  }
  struct Target {
    GLuint fbo, texture;
  };
  static Target& T(LPVOID hostData) { return *static_cast<Target*>(hostData); }

  using GenFn = void (*)(GLsizei, GLuint*);
  using BindFn = void (*)(GLenum, GLuint);
  using TexFn = void (*)(GLenum, GLenum, GLenum, GLuint, GLint);
  static void* Proc(const char* name) { return PELLAR_SDLGL_GetProcAddress(name); }

  static BOOL MakeTarget(LPVOID, LPVOID, DDRAWI_DDRAWSURFACE_LCL* surface, LPVOID hostData, DWORD mode) {
    C().makeModes.push_back(mode);
    if (C().failMake) return FALSE;
    if (!(surface->ddsCaps.dwCaps & DDSCAPS_TEXTURE) || !C().useGL || T(hostData).fbo) return TRUE;
    Target& t = T(hostData);
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->lpGbl->wWidth, surface->lpGbl->wHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    reinterpret_cast<GenFn>(Proc("glGenFramebuffers"))(1, &t.fbo);
    reinterpret_cast<BindFn>(Proc("glBindFramebuffer"))(GL_FRAMEBUFFER, t.fbo);
    reinterpret_cast<TexFn>(Proc("glFramebufferTexture2D"))(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                             t.texture, 0);
    reinterpret_cast<BindFn>(Proc("glBindFramebuffer"))(GL_FRAMEBUFFER, 0);
    return TRUE;
  }
  static DWORD MakeCurrent(LPVOID, LPVOID, LPVOID hostData, LPVOID, DWORD, DWORD) {
    if (!C().useGL) return 0;
    reinterpret_cast<BindFn>(Proc("glBindFramebuffer"))(GL_FRAMEBUFFER, T(hostData).fbo);
    return T(hostData).fbo ? GL_COLOR_ATTACHMENT0 : 0;
  }
  static void Unmake(LPVOID, LPVOID, LPVOID hostData, DWORD) {
    ++C().unmakes;
    Target& t = T(hostData);
    if (t.fbo && C().useGL) {
      reinterpret_cast<BindFn>(Proc("glBindFramebuffer"))(GL_FRAMEBUFFER, 0);
      reinterpret_cast<void (*)(GLsizei, const GLuint*)>(Proc("glDeleteFramebuffers"))(1, &t.fbo);
      glDeleteTextures(1, &t.texture);
    }
    t = {};
  }
  static BOOL Flip(LPVOID, LPVOID, DDRAWI_DDRAWSURFACE_LCL*, DDRAWI_DDRAWSURFACE_LCL*, LPVOID, LPVOID, DWORD) {
    ++C().flips;
    return TRUE;
  }
  static BOOL StartDraw(LPVOID, LPVOID, LPVOID, LPVOID, DWORD, DWORD width, DWORD height, DWORD, DWORD) {
    ++C().starts;
    C().startWidth = width;
    C().startHeight = height;
    return TRUE;
  }
  static void EndDraw(LPVOID, LPVOID, LPVOID, DWORD, DWORD) { ++C().ends; }
  static void Update(LPVOID, LPVOID, DDRAWI_DDRAWSURFACE_LCL*) { ++C().updates; }

  static void Register() {
    C() = Calls{};
    PELLAR_SDLGL_D3D_driver_callbacks.SetDrawCallbacks(StartDraw, EndDraw, Update);
    PELLAR_SDLGL_D3D_driver_callbacks.SetTargetCallbacks(MakeTarget, MakeCurrent, Unmake, Flip);
  }
};

// A driver attached with 3D on a 64x48 window of the X server.
class GLDriverTest : public DriverTest {
 protected:
  void SetUp() override {
    // Only a machine without any X server skips; an Xvfb that fails is a failure.
    if (GLUnavailable() == fixture::x11::kNoXvfb) GTEST_SKIP() << "no GL to draw on: " << GLUnavailable();
    ASSERT_EQ(GLUnavailable(), "") << "no GL to draw on";
    DriverTest::SetUp();
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void Configure() override {
    // The fixture's reset chose SDL's dummy driver; GL needs X11.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    wine::testing::SetRegistryValue(kDriverKey, "Desktop", std::string("64x48") + '\0');
    wine::testing::SetRegistryValue(kDriverKey, "Enable3D", std::string("1") + '\0');
    ConfigureMore();
  }
  virtual void ConfigureMore() {}
  void TearDown() override {
    TestSurface::DestroyAll();
    DriverTest::TearDown();
  }

  // DDCREATEDRIVEROBJECT through the escape.
  void CreateDriverObject() {
    DCICMD command{DDCREATEDRIVEROBJECT, 0, 0, DD_VERSION, 0};
    UINT_PTR instance = 0;
    ASSERT_EQ(PELLAR_ExtEscape(nullptr, DCICOMMAND, sizeof command, &command, sizeof instance, &instance), TRUE);
  }

  // The pixel at (x, y) from the top left of a buffer of the given height.
  static std::array<int, 3> Pixel(int x, int y, GLenum buffer, int height = 48) {
    glReadBuffer(buffer);
    unsigned char p[4] = {};
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
};

}  // namespace pellar_test

// What the X server shows in SDL's window at (x, y): the flip's real result.
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#undef None
#undef Bool
#undef Status

namespace pellar_test {

inline std::array<int, 3> WindowPixel(int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1) return {-1, -1, -1};
  info.info.x11.lock_func();
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  info.info.x11.unlock_func();
  if (image == nullptr) return {-1, -1, -1};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

}  // namespace pellar_test
