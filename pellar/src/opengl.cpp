// Pixel formats and SwapBuffers: the one OpenGL surface is SDL's, so there is
// one pixel format, and selecting it sets the SDL mode.
#include <string>

#include "pellar_private.h"
#include "wine/debug.h"

// Offers the program a single pixel format, number 1, and passes buffer swaps on to SDL. Choosing
// and querying give 1 whatever is asked, and describing copies kFormat out. PELLAR_SetPixelFormat
// opens the SDL mode when there is no surface yet, so it is to be called before drawing.
WINE_DEFAULT_DEBUG_CHANNEL(opengl);

namespace {

// The fields are positional. The flags 0x1025 are 0x1000 + 0x20 + 0x4 + 0x1 from the table below:
// accelerated, OpenGL, window and double buffer. Depth 24 and stencil 8 are the sizes that
// ProcessAttach asks of SDL, so a change belongs in both places.
constexpr PIXELFORMATDESCRIPTOR kFormat = {
    sizeof(PIXELFORMATDESCRIPTOR), 1, 0x1025, 0, 32, 8, 24, 8, 16, 8, 8, 8, 0, 32, 0, 0, 0, 0, 24, 8, 0, 0, 0, 0,
    0, 0};

struct FlagName {
  DWORD flag;
  const char* name;
};

constexpr FlagName kFlags[] = {
    {0x20000000, "PFD_DEPTH_DONTCARE"},  {0x00000001, "PFD_DOUBLEBUFFER"},
    {0x40000000, "PFD_DOUBLEBUFFER_DONTCARE"}, {0x00000004, "PFD_DRAW_TO_WINDOW"},
    {0x00000008, "PFD_DRAW_TO_BITMAP"},  {0x00001000, "PFD_GENERIC_ACCELERATED"},
    {0x00000040, "PFD_GENERIC_FORMAT"},  {0x00000080, "PFD_NEED_PALETTE"},
    {0x00000100, "PFD_NEED_SYSTEM_PALETTE"}, {0x00000002, "PFD_STEREO"},
    {0x80000000, "PFD_STEREO_DONTCARE"}, {0x00000010, "PFD_SUPPORT_GDI"},
    {0x00000020, "PFD_SUPPORT_OPENGL"},  {0x00000400, "PFD_SWAP_COPY"},
    {0x00000200, "PFD_SWAP_EXCHANGE"},   {0x00000800, "PFD_SWAP_LAYER_BUFFERS"},
};

}  // namespace

void dump_PIXELFORMATDESCRIPTOR(const PIXELFORMATDESCRIPTOR* p) {
  TRACE("  - size / version : %d / %d\n", p->nSize, p->nVersion);
  std::string flags = "  - dwFlags : ";
  // Names come out in table order, not bit order, and bits without a row are left out. For 0x1025
  // the double buffer comes first and OpenGL last.
  for (const FlagName& f : kFlags) {
    if (p->dwFlags & f.flag) flags += std::string(f.name) + " ";
  }
  TRACE("%s\n", flags.c_str());
  TRACE("  - Type : %s\n", p->iPixelType == 0 ? "PFD_TYPE_RGBA" : p->iPixelType == 1 ? "PFD_TYPE_COLORINDEX" : "unknown");
  TRACE("  - Color   : %d\n", p->cColorBits);
  TRACE("  - Alpha   : %d\n", p->cAlphaBits);
  TRACE("  - Accum   : %d\n", p->cAccumBits);
  TRACE("  - Depth   : %d\n", p->cDepthBits);
  TRACE("  - Stencil : %d\n", p->cStencilBits);
  TRACE("  - Aux     : %d\n", p->cAuxBuffers);
  TRACE("  - Layer type : %s\n", p->iLayerType == 0 ? "PFD_MAIN_PLANE" : p->iLayerType == 1 ? "PFD_OVERLAY_PLANE"
                                                     : "PFD_UNDERLAY_PLANE");
}

int PELLAR_ChoosePixelFormat(void*, const PIXELFORMATDESCRIPTOR*) { return 1; }

int PELLAR_DescribePixelFormat(void*, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor) {
  // Without a descriptor the call is a question for the number of formats, and the answer is 1.
  if (descriptor == nullptr) return 1;
  if (size < sizeof(PIXELFORMATDESCRIPTOR)) {
    ERR("Wrong structure size !\n");
    return 0;
  }
  if (format != 1) {
    ERR("Wrong pixel format !\n");
    return 0;
  }
  *descriptor = kFormat;
  dump_PIXELFORMATDESCRIPTOR(descriptor);
  return 1;
}

int PELLAR_GetPixelFormat(void*) { return 1; }

BOOL PELLAR_SetPixelFormat(void*, int, const PIXELFORMATDESCRIPTOR*) {
  // A surface that exists already is kept, so repeated calls do not set the mode again. The result
  // of the mode change is not passed on.
  if (SDL_GetVideoSurface() == nullptr) PELLAR_RealChangeDisplayModeForPrimarySurface();
  return TRUE;
}

BOOL PELLAR_SwapBuffers(void*) {
  if (is_3d_allowed) SDL_GL_SwapBuffers();
  return TRUE;
}
