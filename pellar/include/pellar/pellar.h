// The driver's entry points as the host's gdi32 and user32 call them. The driver
// exports each under its name without the PELLAR_ prefix (exports.cpp).
#pragma once
#include "wine/clipboard.h"
#include "wine/gdi.h"
#include "wine/kernel.h"
#include "wine/window.h"
#include "win32/windef.h"

// The host's cursor record; the AND mask and the colour bits follow it in memory
// (and, at 8 bits per pixel, a table of RGBQUAD entries).
struct CURSORICONINFO {
  std::int16_t ptHotSpotX;
  std::int16_t ptHotSpotY;
  WORD nWidth;
  WORD nHeight;
  WORD nWidthBytes;
  BYTE bPlanes;
  BYTE bBitsPerPixel;
};

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// Library entry: attach (1) and detach (0); always TRUE.
BOOL PELLAR_Init(HINSTANCE instance, DWORD reason, LPVOID reserved);
void PELLAR_DisplayEmergencyExit();

// Keyboard.
WORD PELLAR_MapVirtualKey(UINT code, UINT type);
INT PELLAR_GetKeyNameText(LONG lParam, LPSTR buffer, INT size);
INT PELLAR_GetCharMessages(DWORD time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count);
INT PELLAR_ToUnicode(UINT vk, UINT scan, const BYTE* keyState, WCHAR* buffer, int size, UINT flags);
WORD PELLAR_VkKeyScan(CHAR c);
void PELLAR_InitKeyboard(BYTE* keyState);

// Input and system queries.
DWORD PELLAR_MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags);
INT PELLAR_GetSystemMetrics(INT index);
void PELLAR_Beep();
BOOL PELLAR_GetScreenSaveActive();
void PELLAR_SetScreenSaveActive(BOOL on);

// Mouse and cursor.
BOOL PELLAR_SetCursorPos(INT x, INT y);
BOOL PELLAR_ShowCursor(BOOL show);
void PELLAR_SetCursor(const CURSORICONINFO* cursor);

// Clipboard.
void PELLAR_AcquireClipboard();
void PELLAR_ReleaseClipboard();
void PELLAR_SetClipboardData(UINT format);
BOOL PELLAR_GetClipboardData(UINT format);
BOOL PELLAR_IsClipboardFormatAvailable(UINT format);
BOOL PELLAR_RegisterClipboardFormat(LPCSTR name);
BOOL PELLAR_IsSelectionOwner();

// GDI: device contexts, objects, bitmaps (the DC argument is the host's record).
BOOL PELLAR_CreateDC(wine::DC* dc);
BOOL PELLAR_DeleteDC(wine::DC* dc);
void PELLAR_SetDeviceClipping(wine::DC* dc);
INT PELLAR_GetDeviceCaps(wine::DC* dc, INT index);
wine::HGDIOBJ PELLAR_SelectObject(wine::DC* dc, wine::HGDIOBJ handle);
BOOL PELLAR_DeleteObject(wine::HGDIOBJ handle);
BOOL PELLAR_CreateBitmap(wine::HBITMAP bitmap);
LONG PELLAR_BitmapBits(wine::HBITMAP bitmap, void* buffer, LONG count, WORD flags);
// The pixels are the bytes of the file mapping `section` at `offset` when a
// section is given, else `memory` when given (the caller keeps it alive), else
// the driver's own. `pitch`: the row size the caller asks for (0: the
// DWORD-aligned row); it must hold a row. Null on failure.
wine::HBITMAP PELLAR_CreateDIBSection(wine::DC* dc, const wine::BITMAPINFO* info, UINT usage, void** bits,
                                      HANDLE section, DWORD offset, DWORD pitch, void* memory = nullptr);
INT PELLAR_SetDIBitsToDevice(wine::DC* dc, INT xDest, INT yDest, DWORD cx, DWORD cy, INT xSrc, INT ySrc,
                             UINT startScan, UINT lines, LPCVOID bits, const wine::BITMAPINFO* info, UINT colourUse);

// GDI drawing, blits and text.
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr UINT ETO_OPAQUE = 2;
inline constexpr UINT ETO_CLIPPED = 4;

BOOL PELLAR_Arc(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd, INT yEnd);
BOOL PELLAR_Chord(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd,
                  INT yEnd);
BOOL PELLAR_Pie(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd, INT yEnd);
BOOL PELLAR_Ellipse(wine::DC* dc, INT left, INT top, INT right, INT bottom);
BOOL PELLAR_Rectangle(wine::DC* dc, INT left, INT top, INT right, INT bottom);
BOOL PELLAR_RoundRect(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT ellipseWidth, INT ellipseHeight);
BOOL PELLAR_ExtFloodFill(wine::DC* dc, INT x, INT y, wine::COLORREF colour, UINT type);
BOOL PELLAR_LineTo(wine::DC* dc, INT x, INT y);
BOOL PELLAR_PaintRgn(wine::DC* dc, wine::HRGN region);
BOOL PELLAR_Polygon(wine::DC* dc, const POINT* points, INT count);
BOOL PELLAR_Polyline(wine::DC* dc, const POINT* points, INT count);
BOOL PELLAR_PolyPolygon(wine::DC* dc, const POINT* points, const INT* counts, UINT polygons);
BOOL PELLAR_PolyPolyline(wine::DC* dc, const POINT* points, const DWORD* counts, DWORD polylines);
wine::COLORREF PELLAR_GetPixel(wine::DC* dc, INT x, INT y);
wine::COLORREF PELLAR_SetPixel(wine::DC* dc, INT x, INT y, wine::COLORREF colour);
wine::COLORREF PELLAR_SetBkColor(wine::DC* dc, wine::COLORREF colour);
wine::COLORREF PELLAR_SetTextColor(wine::DC* dc, wine::COLORREF colour);
BOOL PELLAR_PatBlt(wine::DC* dc, INT x, INT y, INT width, INT height, DWORD rop);
BOOL PELLAR_BitBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc,
                   DWORD rop);
BOOL PELLAR_StretchBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc,
                       INT widthSrc, INT heightSrc, DWORD rop);
BOOL PELLAR_GetCharWidth(wine::DC* dc, UINT first, UINT last, INT* widths);
BOOL PELLAR_GetTextExtentPoint(wine::DC* dc, const WCHAR* text, INT count, wine::SIZE* size);
BOOL PELLAR_GetTextMetrics(wine::DC* dc, wine::TEXTMETRICW* metrics);
// The ramp is three tables of 256 words: red, green, blue.
BOOL PELLAR_SetDeviceGammaRamp(wine::DC* dc, const void* ramp);
BOOL PELLAR_GetDeviceGammaRamp(wine::DC* dc, void* ramp);
BOOL PELLAR_ExtTextOut(wine::DC* dc, INT x, INT y, UINT flags, const RECT* rect, const WCHAR* text, UINT count,
                       const INT* dx);

// Windows.
BOOL PELLAR_CreateWindow(HWND window, wine::CREATESTRUCTA* create, BOOL unicode);
BOOL PELLAR_DestroyWindow(HWND window);
BOOL PELLAR_GetDC(HWND window, HDC hdc, wine::HRGN region, DWORD flags);
BOOL PELLAR_SetWindowPos(wine::WINDOWPOS* position);
BOOL PELLAR_ShowWindow(HWND window, INT command);
