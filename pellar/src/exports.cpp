// The driver's exports as the host's gdi32 and user32 find them: each entry
// under its own name with C linkage (the link's export list keeps only these,
// the table below and the named Direct3D entries of sdlgl), and the table of
// ordinals 1 to 79 with the module's entry point for the host's loader.
#include <iterator>

#include "pellar_private.h"
#include "wine/loader.h"

extern "C" {

// Each function in this block passes its arguments on unchanged to the PELLAR_ function of the
// same name and hands back any result, so checks and locks belong there. C linkage leaves the
// parameter types out of the symbol name: a caller with a different idea of the signature still
// links, and one name cannot have two overloads. A new function here also needs a row in kExports.
// This one reaches an empty body, so nothing has to be acquired before the other clipboard calls.
void AcquireClipboard() { PELLAR_AcquireClipboard(); }
BOOL Arc(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd, INT yEnd) {
  return PELLAR_Arc(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
void Beep() { PELLAR_Beep(); }
BOOL BitBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc, DWORD rop) {
  return PELLAR_BitBlt(target, x, y, width, height, source, xSrc, ySrc, rop);
}
LONG BitmapBits(wine::HBITMAP bitmap, void* buffer, LONG count, WORD flags) {
  return PELLAR_BitmapBits(bitmap, buffer, count, flags);
}
BOOL ChangeDisplayMode(DEVMODEA* devmode) { return PELLAR_ChangeDisplayMode(devmode); }
// The pixel format calls, ExtEscape and SwapBuffers take a void pointer where the drawing calls
// take a wine::DC. The compiler accepts any object pointer here, so passing the DC itself by
// mistake would not be caught.
int ChoosePixelFormat(void* physDev, const PIXELFORMATDESCRIPTOR* wanted) {
  return PELLAR_ChoosePixelFormat(physDev, wanted);
}
BOOL Chord(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd, INT yEnd) {
  return PELLAR_Chord(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
// Not the only way to PELLAR_CreateBitmap: PELLAR_CreateDC also calls it directly for the bitmap
// of a memory DC, so a change there affects both paths.
BOOL CreateBitmap(wine::HBITMAP bitmap) { return PELLAR_CreateBitmap(bitmap); }
// On FALSE no physDev has been stored in the context, though its depth and extent may already have
// been changed. The caller has to test the result before drawing.
BOOL CreateDC(wine::DC* dc) { return PELLAR_CreateDC(dc); }
wine::HBITMAP CreateDIBSection(wine::DC* dc, const wine::BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                               DWORD offset, DWORD pitch, void* memory) {
  return PELLAR_CreateDIBSection(dc, info, usage, bits, section, offset, pitch, memory);
}
BOOL CreateWindow(HWND window, wine::CREATESTRUCTA* create, BOOL unicode) {
  return PELLAR_CreateWindow(window, create, unicode);
}
// Frees the context's physDev, sets the pointer to null and returns TRUE in every case. The
// visible region that CreateDC stored is left in place.
BOOL DeleteDC(wine::DC* dc) { return PELLAR_DeleteDC(dc); }
BOOL DeleteObject(wine::HGDIOBJ handle) { return PELLAR_DeleteObject(handle); }
int DescribePixelFormat(void* physDev, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor) {
  return PELLAR_DescribePixelFormat(physDev, format, size, descriptor);
}
BOOL DestroyWindow(HWND window) { return PELLAR_DestroyWindow(window); }
void DisplayEmergencyExit() { PELLAR_DisplayEmergencyExit(); }
BOOL Ellipse(wine::DC* dc, INT left, INT top, INT right, INT bottom) {
  return PELLAR_Ellipse(dc, left, top, right, bottom);
}
BOOL EnumDisplayModes(DEVMODEA* devmode, DWORD index) { return PELLAR_EnumDisplayModes(devmode, index); }
int ExtEscape(void* physDev, int escape, int inSize, const void* inData, int outSize, void* outData) {
  return PELLAR_ExtEscape(physDev, escape, inSize, inData, outSize, outData);
}
// A COLORREF keeps red in its low byte, so pure red is 0x000000FF. The cursor code's 0xAARRGGBB
// words have red and blue the other way round, and values cannot be passed between the two without
// a swap.
BOOL ExtFloodFill(wine::DC* dc, INT x, INT y, wine::COLORREF colour, UINT type) {
  return PELLAR_ExtFloodFill(dc, x, y, colour, type);
}
BOOL ExtTextOut(wine::DC* dc, INT x, INT y, UINT flags, const RECT* rect, const WCHAR* text, UINT count,
                const INT* dx) {
  return PELLAR_ExtTextOut(dc, x, y, flags, rect, text, count, dx);
}
BOOL FlashWindow(HWND window, BOOL invert) { return PELLAR_FlashWindow(window, invert); }
INT GetCharMessages(DWORD time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count) {
  return PELLAR_GetCharMessages(time, messages, characters, capacity, count);
}
BOOL GetCharWidth(wine::DC* dc, UINT first, UINT last, INT* widths) {
  return PELLAR_GetCharWidth(dc, first, last, widths);
}
// The result tells only whether data arrived. The data itself is in the format's record, as a
// movable global block in hData32, with hData16 cleared. On FALSE the record is as it was before
// the call.
BOOL GetClipboardData(UINT format) { return PELLAR_GetClipboardData(format); }
// Takes the HDC handle, where the drawing calls take a pointer to the DC structure.
BOOL GetDC(HWND window, HDC hdc, wine::HRGN region, DWORD flags) { return PELLAR_GetDC(window, hdc, region, flags); }
// The context is not consulted: every DC, memory or screen, gets the same answers. Width, height
// and depth are read at the time of the call, so a caller that keeps them must ask again after a
// mode change.
INT GetDeviceCaps(wine::DC* dc, INT index) { return PELLAR_GetDeviceCaps(dc, index); }
BOOL GetDeviceGammaRamp(wine::DC* dc, void* ramp) { return PELLAR_GetDeviceGammaRamp(dc, ramp); }
INT GetKeyNameText(LONG lParam, LPSTR buffer, INT size) { return PELLAR_GetKeyNameText(lParam, buffer, size); }
wine::COLORREF GetPixel(wine::DC* dc, INT x, INT y) { return PELLAR_GetPixel(dc, x, y); }
int GetPixelFormat(void* physDev) { return PELLAR_GetPixelFormat(physDev); }
BOOL GetScreenSaveActive() { return PELLAR_GetScreenSaveActive(); }
INT GetSystemMetrics(INT index) { return PELLAR_GetSystemMetrics(index); }
BOOL GetTextExtentPoint(wine::DC* dc, const WCHAR* text, INT count, wine::SIZE* size) {
  return PELLAR_GetTextExtentPoint(dc, text, count, size);
}
BOOL GetTextMetrics(wine::DC* dc, wine::TEXTMETRICW* metrics) { return PELLAR_GetTextMetrics(dc, metrics); }
void InitKeyboard(BYTE* keyState) { PELLAR_InitKeyboard(keyState); }
// Asks the clip_ layer and not the format records, so the answer does not depend on an earlier
// GetClipboardData.
BOOL IsClipboardFormatAvailable(UINT format) { return PELLAR_IsClipboardFormatAvailable(format); }
BOOL IsSelectionOwner() { return PELLAR_IsSelectionOwner(); }
BOOL LineTo(wine::DC* dc, INT x, INT y) { return PELLAR_LineTo(dc, x, y); }
WORD MapVirtualKey(UINT code, UINT type) { return PELLAR_MapVirtualKey(code, type); }
int MessageBox(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
  return PELLAR_MessageBox(window, text, caption, type);
}
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags) {
  return PELLAR_MsgWaitForMultipleObjectsEx(count, handles, timeout, mask, flags);
}
BOOL PaintRgn(wine::DC* dc, wine::HRGN region) { return PELLAR_PaintRgn(dc, region); }
BOOL PatBlt(wine::DC* dc, INT x, INT y, INT width, INT height, DWORD rop) {
  return PELLAR_PatBlt(dc, x, y, width, height, rop);
}
BOOL Pie(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT xStart, INT yStart, INT xEnd, INT yEnd) {
  return PELLAR_Pie(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}
// The points form one flat run that counts cuts up: with counts {3, 4} the first polygon takes
// points 0 to 2 and the second points 3 to 6. PolyPolyline below works the same way, but its
// counts are DWORD and not INT.
BOOL PolyPolygon(wine::DC* dc, const POINT* points, const INT* counts, UINT polygons) {
  return PELLAR_PolyPolygon(dc, points, counts, polygons);
}
BOOL PolyPolyline(wine::DC* dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  return PELLAR_PolyPolyline(dc, points, counts, polylines);
}
BOOL Polygon(wine::DC* dc, const POINT* points, INT count) { return PELLAR_Polygon(dc, points, count); }
BOOL Polyline(wine::DC* dc, const POINT* points, INT count) { return PELLAR_Polyline(dc, points, count); }
BOOL Rectangle(wine::DC* dc, INT left, INT top, INT right, INT bottom) {
  return PELLAR_Rectangle(dc, left, top, right, bottom);
}
// Answers 1 for any name, null included, because the name is never read. The result therefore
// cannot tell two formats apart.
BOOL RegisterClipboardFormat(LPCSTR name) { return PELLAR_RegisterClipboardFormat(name); }
// Only logs an error; no clipboard state changes.
void ReleaseClipboard() { PELLAR_ReleaseClipboard(); }
BOOL RoundRect(wine::DC* dc, INT left, INT top, INT right, INT bottom, INT ellipseWidth, INT ellipseHeight) {
  return PELLAR_RoundRect(dc, left, top, right, bottom, ellipseWidth, ellipseHeight);
}
wine::HGDIOBJ SelectObject(wine::DC* dc, wine::HGDIOBJ handle) { return PELLAR_SelectObject(dc, handle); }
wine::COLORREF SetBkColor(wine::DC* dc, wine::COLORREF colour) { return PELLAR_SetBkColor(dc, colour); }
// Only the format number is passed. The data is read from the format's record, so the record must
// hold its handle before this call. There is no result: an unknown format or an empty record shows
// up only in the log.
void SetClipboardData(UINT format) { PELLAR_SetClipboardData(format); }
// Null hides the pointer. Otherwise the pixels are read from the memory right behind the
// structure, so the pointer must lead to the whole block and not to a copy of the header. For a 32
// by 32 cursor at 8 bits with 32-byte rows, that is 128 bytes of mask, 1024 bytes of pixels, then
// the colour table at offset 1152. A depth that cannot be converted leaves the previous image in
// use, but the pointer is shown all the same.
void SetCursor(const CURSORICONINFO* cursor) { PELLAR_SetCursor(cursor); }
BOOL SetCursorPos(INT x, INT y) { return PELLAR_SetCursorPos(x, y); }
INT SetDIBitsToDevice(wine::DC* dc, INT xDest, INT yDest, DWORD cx, DWORD cy, INT xSrc, INT ySrc, UINT startScan,
                      UINT lines, LPCVOID bits, const wine::BITMAPINFO* info, UINT colourUse) {
  return PELLAR_SetDIBitsToDevice(dc, xDest, yDest, cx, cy, xSrc, ySrc, startScan, lines, bits, info, colourUse);
}
// Reaches an empty body, so a change of the clip region sends nothing to the surface through this
// call.
void SetDeviceClipping(wine::DC* dc) { PELLAR_SetDeviceClipping(dc); }
BOOL SetDeviceGammaRamp(wine::DC* dc, const void* ramp) { return PELLAR_SetDeviceGammaRamp(dc, ramp); }
wine::COLORREF SetPixel(wine::DC* dc, INT x, INT y, wine::COLORREF colour) { return PELLAR_SetPixel(dc, x, y, colour); }
BOOL SetPixelFormat(void* physDev, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
  return PELLAR_SetPixelFormat(physDev, format, descriptor);
}
void SetScreenSaveActive(BOOL on) { PELLAR_SetScreenSaveActive(on); }
wine::COLORREF SetTextColor(wine::DC* dc, wine::COLORREF colour) { return PELLAR_SetTextColor(dc, colour); }
BOOL SetWindowPos(wine::WINDOWPOS* position) { return PELLAR_SetWindowPos(position); }
// Sets the state outright and keeps no count as Windows does: two hides followed by one show leave
// the pointer visible. The result is TRUE either way, not a display count.
BOOL ShowCursor(BOOL show) { return PELLAR_ShowCursor(show); }
BOOL ShowWindow(HWND window, INT command) { return PELLAR_ShowWindow(window, command); }
// Has a size for each side, where BitBlt has one size for both. All the coordinates are plain
// INTs, so swapped arguments would compile.
BOOL StretchBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc,
                INT widthSrc, INT heightSrc, DWORD rop) {
  return PELLAR_StretchBlt(target, x, y, width, height, source, xSrc, ySrc, widthSrc, heightSrc, rop);
}
BOOL SwapBuffers(void* physDev) { return PELLAR_SwapBuffers(physDev); }
INT ToUnicode(UINT vk, UINT scan, const BYTE* keyState, WCHAR* buffer, int size, UINT flags) {
  return PELLAR_ToUnicode(vk, scan, keyState, buffer, size, flags);
}
WORD VkKeyScan(CHAR c) { return PELLAR_VkKeyScan(c); }

}  // extern "C"

namespace {

// F is deduced as the whole function type, so one template serves every signature. The cast has to
// be reinterpret_cast, since static_cast does not turn a function pointer into void*. The type is
// lost on the way: a row that pairs a name with the wrong function still compiles, and Arc, Chord
// and Pie even share one signature.
template <typename F>
void* Address(F* function) {
  return reinterpret_cast<void*>(function);
}

// Ordinal n is entry n - 1.
const wine::ModuleExport kExports[] = {
    {"AcquireClipboard", Address(&AcquireClipboard)},
    {"Arc", Address(&Arc)},
    {"Beep", Address(&Beep)},
    {"BitBlt", Address(&BitBlt)},
    {"BitmapBits", Address(&BitmapBits)},
    {"ChangeDisplayMode", Address(&ChangeDisplayMode)},
    {"ChoosePixelFormat", Address(&ChoosePixelFormat)},
    {"Chord", Address(&Chord)},
    {"CreateBitmap", Address(&CreateBitmap)},
    {"CreateDC", Address(&CreateDC)},
    {"CreateDIBSection", Address(&CreateDIBSection)},
    {"CreateWindow", Address(&CreateWindow)},
    {"DeleteDC", Address(&DeleteDC)},
    {"DeleteObject", Address(&DeleteObject)},
    {"DescribePixelFormat", Address(&DescribePixelFormat)},
    {"DestroyWindow", Address(&DestroyWindow)},
    {"DisplayEmergencyExit", Address(&DisplayEmergencyExit)},
    {"Ellipse", Address(&Ellipse)},
    {"EnumDisplayModes", Address(&EnumDisplayModes)},
    {"ExtEscape", Address(&ExtEscape)},
    {"ExtFloodFill", Address(&ExtFloodFill)},
    {"ExtTextOut", Address(&ExtTextOut)},
    {"FlashWindow", Address(&FlashWindow)},
    {"GetCharMessages", Address(&GetCharMessages)},
    {"GetCharWidth", Address(&GetCharWidth)},
    {"GetClipboardData", Address(&GetClipboardData)},
    {"GetDC", Address(&GetDC)},
    {"GetDeviceCaps", Address(&GetDeviceCaps)},
    {"GetDeviceGammaRamp", Address(&GetDeviceGammaRamp)},
    {"GetKeyNameText", Address(&GetKeyNameText)},
    {"GetPixel", Address(&GetPixel)},
    {"GetPixelFormat", Address(&GetPixelFormat)},
    {"GetScreenSaveActive", Address(&GetScreenSaveActive)},
    {"GetSystemMetrics", Address(&GetSystemMetrics)},
    {"GetTextExtentPoint", Address(&GetTextExtentPoint)},
    {"GetTextMetrics", Address(&GetTextMetrics)},
    {"InitKeyboard", Address(&InitKeyboard)},
    {"IsClipboardFormatAvailable", Address(&IsClipboardFormatAvailable)},
    {"IsSelectionOwner", Address(&IsSelectionOwner)},
    {"LineTo", Address(&LineTo)},
    {"MapVirtualKey", Address(&MapVirtualKey)},
    {"MessageBox", Address(&MessageBox)},
    {"MsgWaitForMultipleObjectsEx", Address(&MsgWaitForMultipleObjectsEx)},
    {"PaintRgn", Address(&PaintRgn)},
    {"PatBlt", Address(&PatBlt)},
    {"Pie", Address(&Pie)},
    {"PolyPolygon", Address(&PolyPolygon)},
    {"PolyPolyline", Address(&PolyPolyline)},
    {"Polygon", Address(&Polygon)},
    {"Polyline", Address(&Polyline)},
    {"Rectangle", Address(&Rectangle)},
    {"RegisterClipboardFormat", Address(&RegisterClipboardFormat)},
    {"ReleaseClipboard", Address(&ReleaseClipboard)},
    {"RoundRect", Address(&RoundRect)},
    {"PELLAR_Hide3DView", Address(&PELLAR_Hide3DView)},
    {"PELLAR_IsMinimized", Address(&PELLAR_IsMinimized)},
    {"PELLAR_MinimizeFromFullscreen", Address(&PELLAR_MinimizeFromFullscreen)},
    {"PELLAR_Restore3DView", Address(&PELLAR_Restore3DView)},
    {"PELLAR_RestoreToFullscreen", Address(&PELLAR_RestoreToFullscreen)},
    {"PELLAR_SwitchOutToBrowserURL", Address(&PELLAR_SwitchOutToBrowserURL)},
    {"SelectObject", Address(&SelectObject)},
    {"SetBkColor", Address(&SetBkColor)},
    {"SetClipboardData", Address(&SetClipboardData)},
    {"SetCursor", Address(&SetCursor)},
    {"SetCursorPos", Address(&SetCursorPos)},
    {"SetDIBitsToDevice", Address(&SetDIBitsToDevice)},
    {"SetDeviceClipping", Address(&SetDeviceClipping)},
    {"SetDeviceGammaRamp", Address(&SetDeviceGammaRamp)},
    {"SetPixel", Address(&SetPixel)},
    {"SetPixelFormat", Address(&SetPixelFormat)},
    {"SetScreenSaveActive", Address(&SetScreenSaveActive)},
    {"SetTextColor", Address(&SetTextColor)},
    {"SetWindowPos", Address(&SetWindowPos)},
    {"ShowCursor", Address(&ShowCursor)},
    {"ShowWindow", Address(&ShowWindow)},
    {"StretchBlt", Address(&StretchBlt)},
    {"SwapBuffers", Address(&SwapBuffers)},
    {"ToUnicode", Address(&ToUnicode)},
    {"VkKeyScan", Address(&VkKeyScan)},
};
// Stops the build when a row is added or lost, but not when rows change places. Position matters
// as much as number: Arc is the second row and so ordinal 2, and VkKeyScan is ordinal 79. A row
// put in the middle would shift every ordinal after it. The six PELLAR_ rows after RoundRect hold
// ordinals 55 to 60 and point straight at the driver's functions, with no forwarder above.
static_assert(std::size(kExports) == 79);

}  // namespace

// A const at namespace scope is normally private to its source file; extern "C" on a single
// declaration gives it external linkage and a plain name to be found by. It holds a pointer to
// kExports and no copy, which works because that array has static storage and lives as long as the
// module. The count is taken from the array itself, so the two cannot disagree.
extern "C" const wine::ModuleExports wine_module_exports = {PELLAR_Init, std::size(kExports), kExports};
