// What the display driver reads and fills of the host's gdi32: the object table
// (handles with a magic word), device context and bitmap records, the bitmap and
// palette hook tables, the system palette, regions, and the FreeType text engine.
// Records are the host's own; the driver relies only on the fields named here.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "win32/windef.h"

namespace wine {

using HGDIOBJ = HANDLE;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPEN = HGDIOBJ;
using HFONT = HGDIOBJ;
using COLORREF = DWORD;

// ---- Windows records -----------------------------------------------------------

struct SIZE {
  LONG cx;
  LONG cy;
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPCOREHEADER {
  DWORD bcSize;  // 12
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40, or 108 / 124 for the version 4 and 5 headers that follow it
  LONG biWidth;
  LONG biHeight;  // negative: top-down rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The masks of a version 4 or 5 header, right after the first 40 bytes.
struct BITMAPV4MASKS {
  DWORD red;
  DWORD green;
  DWORD blue;
  DWORD alpha;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};

// A header followed by its masks or colour table.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr WORD DDB_SET = 1;
inline constexpr WORD DDB_GET = 2;

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;  // left edge and top (above the baseline) of the black box
  short gmCellIncX;
  short gmCellIncY;
};

struct FIXED {
  WORD fract;
  short value;
};

struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

inline constexpr UINT GGO_METRICS = 0;
inline constexpr UINT GGO_BITMAP = 1;
inline constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

// ---- The object table ------------------------------------------------------------

inline constexpr WORD PEN_MAGIC = 0x4F47;
inline constexpr WORD BRUSH_MAGIC = 0x4F48;
inline constexpr WORD FONT_MAGIC = 0x4F49;
inline constexpr WORD PALETTE_MAGIC = 0x4F4A;
inline constexpr WORD BITMAP_MAGIC = 0x4F4B;
inline constexpr WORD REGION_MAGIC = 0x4F4C;
inline constexpr WORD DC_MAGIC = 0x4F4D;
inline constexpr WORD MEMORY_DC_MAGIC = 0x4F53;
inline constexpr WORD MAGIC_DONTCARE = 0xFFFF;
// Objects that must survive DeleteObject (stock objects) carry this bit.
inline constexpr WORD OBJECT_NOSYSTEM = 0x2000;

struct GDIOBJHDR {
  WORD wMagic;
};

struct DC_FUNCTIONS;
struct DC;
struct GdiFont;

struct BITMAPOBJ {
  GDIOBJHDR header;
  BITMAP bitmap;  // bmBits: the initial bits the bitmap was created with, or null
  const DC_FUNCTIONS* funcs;  // the driver that owns physBitmap
  void* physBitmap;           // the driver's data word
  void* dib;                  // the driver's DIB record, null for a device-dependent bitmap
};

// The functions of a display driver, resolved from its exports by name.
struct DC_FUNCTIONS {
  BOOL (*pCreateDC)(DC* dc);
  BOOL (*pDeleteDC)(DC* dc);
  HGDIOBJ (*pSelectObject)(DC* dc, HGDIOBJ handle);
  BOOL (*pDeleteObject)(HGDIOBJ handle);
  BOOL (*pCreateBitmap)(HBITMAP bitmap);
  HBITMAP (*pCreateDIBSection)(DC* dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                               DWORD offset, DWORD pitch, void* memory);
};

inline constexpr DWORD DC_MEMORY = 0x0001;
inline constexpr DWORD DC_DIRTY = 0x0004;  // the visible region must be recomputed

struct DC {
  GDIOBJHDR header;
  HDC hSelf;
  const DC_FUNCTIONS* funcs;
  void* physDev;
  DWORD flags;
  HRGN hVisRgn;
  HRGN hClipRgn;
  HPEN hPen;
  HGDIOBJ hBrush;
  HBITMAP hBitmap;
  HFONT hFont;
  GdiFont* gdiFont;  // the FreeType font of the DC, null when none
  INT DCOrgX;
  INT DCOrgY;
  RECT totalExtent;  // the device rectangle: origin, then width and height
  BYTE bitsPerPixel;
  COLORREF textColor;
  COLORREF backgroundColor;
};

// The object of a handle when it is of the given magic (MAGIC_DONTCARE: any),
// else null. Every access is bracketed by GDI_ReleaseObj.
GDIOBJHDR* GDI_GetObjPtr(HGDIOBJ handle, WORD magic);
void GDI_ReleaseObj(HGDIOBJ handle);
DC* DC_GetDCPtr(HDC hdc);
void GDI_ReleaseDC(HDC hdc);

// A screen DC of the driver, or null when the driver refuses it.
HDC CreateDC(const DC_FUNCTIONS* driver);
// The display driver that "DISPLAY" DCs use: set when the driver module is
// loaded (DRIVER_LoadDisplayDriver), or directly by a host that links it.
void DRIVER_SetDisplayDriver(const DC_FUNCTIONS* driver);
const DC_FUNCTIONS* DRIVER_GetDisplayDriver();
// A DC of the named driver; only "DISPLAY" (any case) is known. Null when no
// display driver is set or it refuses the DC.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, LPCVOID devmode);
// A DIB section made by the DC's driver: over the file mapping `section` at
// `offset` when given, else over `memory` when given; `pitch` 0 for the
// natural row. Null when the driver cannot make it.
HBITMAP DIB_CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                             DWORD offset, DWORD pitch, void* memory);
// A memory DC of the same driver, with a 1 by 1 monochrome bitmap selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, LPCVOID bits);
// With no initial bits: a bitmap of the header's size and depth for a DIB section.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, LPCVOID bits, const BITMAPINFO* info,
                       UINT usage);
HPEN CreatePen(INT style, INT width, COLORREF colour);
HGDIOBJ CreateSolidBrush(COLORREF colour);
// A font of the given file (a TrueType face) at a pixel height.
HFONT CreateFontFromFile(std::string_view path, INT pixelHeight);
// Selects through the DC's driver; a font also becomes the DC's FreeType font.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle);
BOOL DeleteObject(HGDIOBJ handle);

// Reads the size, depth and compression of an info header (core or not).
// 0: core header, 1: info header, -1: neither.
int DIB_GetBitmapInfo(const BITMAPINFOHEADER* header, LONG* width, LONG* height, WORD* bitsPerPixel,
                      WORD* compression);

// ---- Regions --------------------------------------------------------------------

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int REGION_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// dest = a op b (b unused for RGN_COPY); the kind of the result.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, INT dx, INT dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, INT x, INT y);
BOOL REGION_UnionRectWithRgn(HRGN region, const RECT* rect);
// The region's rectangles: disjoint, in bands top to bottom, left to right.
std::vector<RECT> GetRegionRects(HRGN region);
// The DC's clip region becomes a copy of the region (null: none).
int SelectClipRgn(HDC hdc, HRGN region);
// The DC's visible region becomes a copy of the region; the recompute flag is cleared.
int SelectVisRgn16(HDC hdc, HRGN region);

// ---- Hooks of gdi32's bitmap and palette code --------------------------------------

struct BITMAP_DRIVER {
  INT (*pSetDIBits)(BITMAPOBJ* bitmap, DC* dc, UINT startScan, UINT lines, LPCVOID bits, const BITMAPINFO* info,
                    UINT colourUse, HBITMAP handle);
  INT (*pGetDIBits)(BITMAPOBJ* bitmap, DC* dc, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info,
                    UINT colourUse, HBITMAP handle);
  void (*pDeleteDIBSection)(BITMAPOBJ* bitmap);
  UINT (*pSetDIBColorTable)(BITMAPOBJ* bitmap, DC* dc, UINT start, UINT count, const RGBQUAD* colours);
  UINT (*pGetDIBColorTable)(BITMAPOBJ* bitmap, DC* dc, UINT start, UINT count, RGBQUAD* colours);
  INT (*pLockDIB)(BITMAPOBJ* bitmap, INT request, BOOL lossy);
  void (*pUnlockDIB)(BITMAPOBJ* bitmap, BOOL commit);
};

struct PALETTE_DRIVER {
  int (*pSetMapping)(void* palette, UINT start, UINT count, BOOL mapOnly);
  int (*pUpdateMapping)(void* palette);
  BOOL (*pIsDark)(int index);
};

extern const BITMAP_DRIVER* BITMAP_Driver;
extern const PALETTE_DRIVER* PALETTE_Driver;

// SetDIBits as gdi32 runs it: through BITMAP_Driver.
INT SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT lines, LPCVOID bits, const BITMAPINFO* info,
              UINT colourUse);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours);

// The system palette (allocated and filled by the driver), its template of
// twenty static colours (ten first, ten last), and the gap between them.
extern PALETTEENTRY* COLOR_sysPal;
extern const PALETTEENTRY COLOR_sysPalTemplate[20];
extern int COLOR_gapStart;
extern int COLOR_gapEnd;

// ---- The FreeType text engine ----------------------------------------------------

// Starts the engine; WineEngAvailable tells whether it runs.
BOOL WineEngInit();
extern BOOL WineEngAvailable;
BOOL WineEngGetTextMetrics(GdiFont* font, TEXTMETRICW* metrics);
// GGO_BITMAP: the glyph's black box as 1-bit rows padded to 32 bits, top row
// first. Returns the size needed (buffer null or size 0), or GDI_ERROR.
DWORD WineEngGetGlyphOutline(GdiFont* font, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size,
                             LPVOID buffer, const MAT2* matrix);
BOOL WineEngGetCharWidth(GdiFont* font, UINT first, UINT last, INT* widths);

namespace testing {
// Deletes every object (bitmaps through their driver first) and DC; the engine
// stays available as it was.
void ResetGdi();
// Live objects and DCs.
int LiveGdiObjects();
// Turns the FreeType engine off (as on a host without it) or back on.
void SetFreeTypeAvailable(bool available);
}  // namespace testing

}  // namespace wine
