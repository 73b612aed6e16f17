// The driver's display entry points: display modes, the DirectDraw escape, pixel
// formats and buffer swaps, message boxes and the Mac user-interface calls, and
// the functions the host's Direct3D looks up by name.
#pragma once
#include "wine/ddraw.h"

// Display modes.
BOOL PELLAR_ChangeDisplayMode(DEVMODEA* devmode);
BOOL PELLAR_EnumDisplayModes(DEVMODEA* devmode, DWORD index);

// DirectDraw: QUERYESCSUPPORT and DCICOMMAND.
int PELLAR_ExtEscape(void* physDev, int escape, int inSize, const void* inData, int outSize, void* outData);

// Pixel formats and SwapBuffers.
struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

int PELLAR_ChoosePixelFormat(void* physDev, const PIXELFORMATDESCRIPTOR* wanted);
int PELLAR_DescribePixelFormat(void* physDev, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor);
int PELLAR_GetPixelFormat(void* physDev);
BOOL PELLAR_SetPixelFormat(void* physDev, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL PELLAR_SwapBuffers(void* physDev);

// Message boxes and the Mac user interface.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDHELP = 9;
// 0 when the box cannot be shown (see the definition).
int PELLAR_MessageBox(HWND window, LPCSTR text, LPCSTR caption, UINT type);
BOOL PELLAR_FlashWindow(HWND window, BOOL invert);
// These six are exported under these very names, so they have C linkage.
extern "C" {
void PELLAR_Hide3DView(int width, int height, void (*callback)(int));
void PELLAR_Restore3DView();
BOOL PELLAR_IsMinimized();
BOOL PELLAR_MinimizeFromFullscreen();
void PELLAR_RestoreToFullscreen();
BOOL PELLAR_SwitchOutToBrowserURL(LPCSTR url);
}

// Named entries of the Direct3D target machinery. The host's Direct3D may look
// them up by these very names, so they have C linkage.
extern "C" {
DWORD PELLAR_SDLGL_D3dRenderLock(LPVOID context);
void PELLAR_SDLGL_D3dRenderUnlock(LPVOID context, BOOL flush);
void PELLAR_SDLGL_D3dRenderArea(LPVOID context);
void PELLAR_SDLGL_D3dSetDrawCallbacks(decltype(WINEGL_HOSTCALLBACKS::StartDraw) start,
                                      decltype(WINEGL_HOSTCALLBACKS::EndDraw) end,
                                      decltype(WINEGL_HOSTCALLBACKS::UpdateTexture) updateTexture);
void PELLAR_SDLGL_D3dSetTargetCallbacks(decltype(WINEGL_HOSTCALLBACKS::MakeTarget) make,
                                        decltype(WINEGL_HOSTCALLBACKS::MakeCurrent) makeCurrent,
                                        decltype(WINEGL_HOSTCALLBACKS::UnmakeTarget) unmake,
                                        decltype(WINEGL_HOSTCALLBACKS::FlipTarget) flip);
void PELLAR_SDLGL_D3dEnableMultiSample(BOOL on);
}
LPVOID PELLAR_SDLGL_GetProcAddress(const char* name);
