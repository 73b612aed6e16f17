// The host's DirectDraw and Direct3D as a display driver meets them: the HAL
// information record with its callback tables, the surface records the host
// keeps, the data records each callback receives, the DCI escape records, the
// Direct3D HAL tables and the table of driver functions the host's Direct3D
// finds by GUID. Fields keep the order of the Windows driver interface; words
// that hold addresses are pointer-sized, and every size field is given sizeof.
#pragma once
#include <cstddef>

#include "win32/windef.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
// Compares field by field and stops at the first difference. GUIDs have to be matched by value
// like this, since a caller's record holds a copy and not the address of a known constant.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

using FLATPTR = UINT_PTR;

// ---- results, caps and flags ---------------------------------------------------

inline constexpr HRESULT DD_OK = 0;
// The unsigned literals have the top bit set, so the cast makes them negative and a plain `< 0`
// test sees a failure. In the 0x8876 codes the low word is DirectDraw's own number: 0x0028 is 40,
// 0x024E is 590.
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = static_cast<HRESULT>(0x88760028u);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DDERR_UNSUPPORTEDMODE = static_cast<HRESULT>(0x8876024Eu);
inline constexpr HRESULT DDERR_INVALIDSURFACETYPE = static_cast<HRESULT>(0x88760250u);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x887602C1u);

// This is a callback's return value and is separate from its result: HANDLED tells the host to
// take the outcome from ddRVal, which may still be an error, while NOTHANDLED leaves the request
// to the host.
inline constexpr DWORD DDHAL_DRIVER_NOTHANDLED = 0;
inline constexpr DWORD DDHAL_DRIVER_HANDLED = 1;

inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
inline constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
inline constexpr DWORD DDSCAPS_EXECUTEBUFFER = 0x00800000;
// The DDSCAPS2 bits belong in a dwCaps2 word. Tested against dwCaps they would hit unrelated bits,
// because the two words number their bits independently.
inline constexpr DWORD DDSCAPS2_MIPMAPSUBLEVEL = 0x00010000;
// A mask of six bits, 0x0400 to 0x8000, one for each cube face. A nonzero AND means that some face
// is named, not that the six are present.
inline constexpr DWORD DDSCAPS2_CUBEMAP_FACES = 0x0000FC00;

// These go in DDSURFACEDESC2::dwFlags and say that lPitch and lpSurface hold valid values; whoever
// fills in those fields must set the bits too.
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;

// Chooses how a DDPIXELFORMAT is read: with FOURCC the code in dwFourCC names the format, with RGB
// the bit count and masks describe it.
inline constexpr DWORD DDPF_FOURCC = 0x00000004;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;

inline constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;
inline constexpr DWORD DDFLIP_INTERVAL_IMMEDIATE = 0x80000000u;  // what the host asks for "no vertical sync"

// ---- modes and formats --------------------------------------------------------

struct DDHALMODEINFO {
  // Width comes before height here, but DDSURFACEDESC2 and DDRAWI_DDRAWSURFACE_GBL have height
  // first, so copy between them by name and not by position.
  DWORD dwWidth;
  DWORD dwHeight;
  LONG lPitch;
  DWORD dwBPP;
  WORD wFlags;
  WORD wRefreshRate;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwAlphaBitMask;
};
// Four 32-bit fields (16), two words (4) and four masks (16) make 36 bytes without padding. The
// modes are handed over as an array, so a changed size would shift every entry after the first.
static_assert(sizeof(DDHALMODEINFO) == 36);

// The masks place the channels within a pixel. A 16-bit 5-6-5 format, for example, has 0xF800,
// 0x07E0 and 0x001F, with an alpha mask of 0.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

// A surface's local record keeps only this first word. The further words are in DDSCAPSEX, reached
// through lpSurfMore, whereas a surface description carries the four together as DDSCAPS2.
struct DDSCAPS {
  DWORD dwCaps;
};
struct DDSCAPSEX {
  DWORD dwCaps2;
  // For example 0x44 means multisample type 4 (0x44 & 0x1F) and quality 2 ((0x44 >> 5) & 7).
  DWORD dwCaps3;  // low 5 bits: multisample type, next 3: quality
  DWORD dwCaps4;
};
struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};
// The two values bound a range of colours, both ends included; a single colour key has them equal.
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};

// ---- the host's DirectDraw object and surface records -------------------------

struct DDRAWI_DIRECTDRAW_GBL {
  DWORD dwRefCnt;
  // Must stay directly after dwRefCnt. In a 64-bit build padding puts it at offset 8, in a 32-bit
  // build at 4, and in both cases that is the second pointer-sized word.
  LPVOID hDevice;  // the host Direct3D's device handle: the object's second word
  HWND hWnd;       // the cooperative window
};

struct DDRAWI_DDRAWSURFACE_GBL_MORE {
  DWORD dwSize;
  // Pointer-sized because it carries a handle, unlike the GL texture name below, which is a plain
  // 32-bit number.
  UINT_PTR hKernelSurface;  // the DIB section behind the surface
  DWORD dwTextureName;       // the GL texture the host's Direct3D keeps for it
};

struct DDRAWI_DDRAWSURFACE_GBL {
  DWORD dwRefCnt;
  DWORD dwGlobalFlags;
  FLATPTR fpVidMem;
  LONG lPitch;
  // Sixteen bits each, so a side above 65535 would be cut off when copied from the 32-bit fields
  // of a surface description.
  WORD wHeight;
  WORD wWidth;
  UINT_PTR dwReserved1;
  DDPIXELFORMAT ddpfSurface;
  DDRAWI_DDRAWSURFACE_GBL_MORE* lpGblMore;
};

struct DDRAWI_DDRAWSURFACE_MORE {
  DWORD dwSize;
  DWORD dwMipMapCount;
  DDSCAPSEX ddsCapsEx;
  DWORD dwTextureStage;
};

// Pixels, pitch and size are reached through lpGbl, and the DIB section and GL texture one step
// further through lpGbl->lpGblMore. Caps and attachments are held here, in the local record.
struct DDRAWI_DDRAWSURFACE_LCL {
  DDRAWI_DDRAWSURFACE_MORE* lpSurfMore;
  DDRAWI_DDRAWSURFACE_GBL* lpGbl;
  UINT_PTR hDDSurface;
  // The two links mirror each other: if A's lpAttachList is B, then B's lpAttachListFrom is A.
  // Code that attaches or detaches a surface has to change both, or a walk in one direction
  // disagrees with the other.
  DDRAWI_DDRAWSURFACE_LCL* lpAttachList;      // the surface attached to this one
  DDRAWI_DDRAWSURFACE_LCL* lpAttachListFrom;  // the surface this one is attached to
  DWORD dwLocalRefCnt;
  DWORD dwProcessId;
  DWORD dwFlags;
  DDSCAPS ddsCaps;
  // The shared record has a dwReserved1 too. The context word is the one here in the local record,
  // so mind which of the two structs a pointer refers to.
  UINT_PTR dwReserved1;  // the driver's word: the Direct3D context drawing to it
  HWND hWnd;
};

// ---- HAL data records ------------------------------------------------------------

struct DDHAL_DESTROYDRIVERDATA {
  // The HAL data records share one pattern: the host fills in the inputs, the driver writes ddRVal
  // before returning HANDLED, and the pointer named after the callback is the host's own slot.
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  HRESULT ddRVal;
  LPVOID DestroyDriver;
};

struct DDHAL_CREATESURFACEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  DDSURFACEDESC2* lpDDSurfaceDesc;
  // Points to an array of dwSCnt surface record pointers, because one request can create several
  // surfaces, such as a flipping chain.
  DDRAWI_DDRAWSURFACE_LCL** lplpSList;
  DWORD dwSCnt;
  HRESULT ddRVal;
  LPVOID CreateSurface;
};

struct DDHAL_CANCREATESURFACEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  DDSURFACEDESC2* lpDDSurfaceDesc;
  DWORD bIsDifferentPixelFormat;
  HRESULT ddRVal;
  LPVOID CanCreateSurface;
};

struct DDHAL_DESTROYSURFACEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
  HRESULT ddRVal;
  LPVOID DestroySurface;
};

struct DDHAL_LOCKDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
  // When this is zero, rArea holds nothing useful and the lock covers the whole surface.
  DWORD bHasRect;
  RECT rArea;
  // Output: the driver stores the address of the locked bits here, and it counts only if ddRVal
  // reports success.
  LPVOID lpSurfData;
  HRESULT ddRVal;
  LPVOID Lock;
  DWORD dwFlags;
};

struct DDHAL_UNLOCKDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  DDRAWI_DDRAWSURFACE_LCL* lpDDSurface;
  HRESULT ddRVal;
  LPVOID Unlock;
};

struct DDHAL_FLIPDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  // The surface now shown, followed by the one to show next. The Left pair at the end serves
  // stereo flips.
  DDRAWI_DDRAWSURFACE_LCL* lpSurfCurr;
  DDRAWI_DDRAWSURFACE_LCL* lpSurfTarg;
  DWORD dwFlags;
  HRESULT ddRVal;
  LPVOID Flip;
  DDRAWI_DDRAWSURFACE_LCL* lpSurfCurrLeft;
  DDRAWI_DDRAWSURFACE_LCL* lpSurfTargLeft;
};

struct DDHAL_SETMODEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  // An index into DDHALINFO::lpModeInfo, valid from 0 to dwNumModes - 1.
  DWORD dwModeIndex;
  HRESULT ddRVal;
  LPVOID SetMode;
  BOOL inexcl;
  BOOL useRefreshRate;
};

// CreatePalette, SetPalette, DestroyPalette and SetEntries: the driver only answers.
struct DDHAL_PALETTEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDD;
  LPVOID lpObject;
  HRESULT ddRVal;
  LPVOID Callback;
};

// One query: guidInfo names the wanted table and lpvData is the host's buffer for it.
// dwExpectedSize is the room in that buffer, so a copy must not exceed it; dwActualSize returns
// the size of the driver's table.
struct DDHAL_GETDRIVERINFODATA {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidInfo;
  DWORD dwExpectedSize;
  LPVOID lpvData;
  DWORD dwActualSize;
  HRESULT ddRVal;
  UINT_PTR dwContext;
};

// ---- callback tables ------------------------------------------------------------

using LPDDHAL_DESTROYDRIVER = DWORD (*)(DDHAL_DESTROYDRIVERDATA*);
using LPDDHAL_CREATESURFACE = DWORD (*)(DDHAL_CREATESURFACEDATA*);
using LPDDHAL_SETMODE = DWORD (*)(DDHAL_SETMODEDATA*);
using LPDDHAL_PALETTE = DWORD (*)(DDHAL_PALETTEDATA*);
using LPDDHAL_DESTROYSURFACE = DWORD (*)(DDHAL_DESTROYSURFACEDATA*);
using LPDDHAL_FLIP = DWORD (*)(DDHAL_FLIPDATA*);
using LPDDHAL_LOCK = DWORD (*)(DDHAL_LOCKDATA*);
using LPDDHAL_UNLOCK = DWORD (*)(DDHAL_UNLOCKDATA*);
using LPDDHAL_CANCREATESURFACE = DWORD (*)(DDHAL_CANCREATESURFACEDATA*);
using LPDDHAL_GETDRIVERINFO = DWORD (*)(DDHAL_GETDRIVERINFODATA*);

struct DDHAL_DDCALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  LPDDHAL_DESTROYDRIVER DestroyDriver;
  LPDDHAL_CREATESURFACE CreateSurface;
  // The LPVOID slots in these tables hold the place of callbacks that are given no signature here.
  // Removing one would move the later entries, and the host would call the wrong function.
  LPVOID SetColorKey;
  LPDDHAL_SETMODE SetMode;
  LPVOID WaitForVerticalBlank;
  LPDDHAL_CANCREATESURFACE CanCreateSurface;
  LPDDHAL_PALETTE CreatePalette;
  LPVOID GetScanLine;
  LPVOID SetExclusiveMode;
  LPVOID FlipToGDISurface;
};

struct DDHAL_DDSURFACECALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  LPDDHAL_DESTROYSURFACE DestroySurface;
  LPDDHAL_FLIP Flip;
  LPVOID SetClipList;
  LPDDHAL_LOCK Lock;
  LPDDHAL_UNLOCK Unlock;
  LPVOID Blt;
  LPVOID SetColorKey;
  LPVOID AddAttachedSurface;
  LPVOID GetBltStatus;
  LPVOID GetFlipStatus;
  LPVOID UpdateOverlay;
  LPVOID SetOverlayPosition;
  LPVOID reserved4;
  LPDDHAL_PALETTE SetPalette;
};

struct DDHAL_DDPALETTECALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  LPDDHAL_PALETTE DestroyPalette;
  LPDDHAL_PALETTE SetEntries;
};

struct DDHAL_DDEXEBUFCALLBACKS {
  DWORD dwSize;
  DWORD dwFlags;
  // Has the same signature as CanCreateSurface, so one function can fill both slots;
  // DDSCAPS_EXECUTEBUFFER in the description's caps marks an execute buffer.
  LPDDHAL_CANCREATESURFACE CanCreateExecuteBuffer;
  LPVOID CreateExecuteBuffer;
  LPVOID DestroyExecuteBuffer;
  LPVOID LockExecuteBuffer;
  LPVOID UnlockExecuteBuffer;
};

// ---- the HAL information record ---------------------------------------------------

struct VIDMEMINFO {
  FLATPTR fpPrimary;
  DWORD dwFlags;
  DWORD dwDisplayWidth;
  DWORD dwDisplayHeight;
  LONG lDisplayPitch;
  DDPIXELFORMAT ddpfDisplay;
  DWORD dwOffscreenAlign;
  DWORD dwOverlayAlign;
  DWORD dwTextureAlign;
  DWORD dwZBufferAlign;
  DWORD dwAlphaAlign;
  // The number of heap entries that pvmList points to.
  DWORD dwNumHeaps;
  LPVOID pvmList;
};

struct DDCORECAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCKeyCaps;
  DWORD dwFXCaps;
  DWORD dwFXAlphaCaps;
  DWORD dwPalCaps;
  DWORD dwSVCaps;
  DWORD dwVidMemTotal;
  DWORD dwVidMemFree;
  DWORD dwMaxVisibleOverlays;
  DWORD dwCurrVisibleOverlays;
  // Counts the codes in DDHALINFO::lpdwFourCC; the array carries no end mark, so the two must
  // agree.
  DWORD dwNumFourCCCodes;
  DDSCAPS ddsCaps;
};

struct DDHALINFO {
  DWORD dwSize;
  // The tables are linked by pointer and not embedded, so they must stay alive at least until the
  // lpSetInfo call that receives this record has returned.
  DDHAL_DDCALLBACKS* lpDDCallbacks;
  DDHAL_DDSURFACECALLBACKS* lpDDSurfaceCallbacks;
  DDHAL_DDPALETTECALLBACKS* lpDDPaletteCallbacks;
  VIDMEMINFO vmiData;
  DDCORECAPS ddCaps;
  DWORD dwMonitorFrequency;
  LPDDHAL_GETDRIVERINFO GetDriverInfo;
  DWORD dwModeIndex;
  DWORD* lpdwFourCC;
  DWORD dwNumModes;
  DDHALMODEINFO* lpModeInfo;
  DWORD dwFlags;
  LPVOID lpPDevice;
  UINT_PTR hInstance;
  // Takes a D3DHAL_GLOBALDRIVERDATA, and the next field a D3DHAL_CALLBACKS. Both are untyped, so
  // the compiler will not notice if they are swapped.
  LPVOID lpD3DGlobalDriverData;
  LPVOID lpD3DHALCallbacks;
  DDHAL_DDEXEBUFCALLBACKS* lpDDExeBufCallbacks;
};

// The host DirectDraw's functions, handed over with DDNEWCALLBACKFNS.
struct DDHALDDRAWFNS {
  DWORD dwSize;
  BOOL (*lpSetInfo)(DDHALINFO* info, BOOL reset);
  LPVOID lpVidMemAlloc;
  LPVOID lpVidMemFree;
};

// ---- DCI escape --------------------------------------------------------------------

inline constexpr int QUERYESCSUPPORT = 8;
// The escape number itself. QUERYESCSUPPORT asks whether it is supported; the real request then
// passes a DCICMD, whose dwCommand is one of the DD codes below.
inline constexpr int DCICOMMAND = 0xC03;
inline constexpr DWORD DD_VERSION = 0x200;
inline constexpr DWORD DDCREATEDRIVEROBJECT = 10;
inline constexpr DWORD DDGET32BITDRIVERNAME = 11;
inline constexpr DWORD DDNEWCALLBACKFNS = 12;
inline constexpr DWORD DDVERSIONINFO = 13;

struct DCICMD {
  // Pointer-sized because a parameter can be an address: with DDNEWCALLBACKFNS it points to a
  // DDHALDDRAWFNS.
  DWORD dwCommand;
  UINT_PTR dwParam1;
  UINT_PTR dwParam2;
  DWORD dwVersion;
  DWORD dwReserved;
};

struct DD32BITDRIVERDATA {
  // Both names need their terminating zero inside the array, which leaves 259 characters for the
  // driver name and 63 for the entry point.
  char szName[260];
  char szEntryPoint[64];
  DWORD dwContext;
};

struct DDVERSIONDATA {
  DWORD dwHALVersion;
  UINT_PTR dwReserved1;
  UINT_PTR dwReserved2;
};

// ---- Direct3D HAL ---------------------------------------------------------------------

struct D3DHAL_CONTEXTCREATEDATA {
  DDRAWI_DIRECTDRAW_GBL* lpDDGbl;
  DDRAWI_DDRAWSURFACE_LCL* lpDDS;
  DDRAWI_DDRAWSURFACE_LCL* lpDDSZ;
  DWORD dwPID;
  // Written by the driver on creation and handed back by the host in the later context calls,
  // which is why it is wide enough for a pointer.
  UINT_PTR dwhContext;
  HRESULT ddrval;
};

struct D3DHAL_CONTEXTDESTROYDATA {
  UINT_PTR dwhContext;
  HRESULT ddrval;
};

struct D3DHAL_CONTEXTDESTROYALLDATA {
  // No context handle is given here: the driver must find the contexts itself by the dwPID it was
  // told at creation.
  DWORD dwPID;
  HRESULT ddrval;
};

// Start is 0, so dwFlag has to be compared as a value; testing it as a bit would not recognise the
// start of a scene.
inline constexpr DWORD D3DHAL_SCENE_CAPTURE_START = 0;
inline constexpr DWORD D3DHAL_SCENE_CAPTURE_END = 1;

struct D3DHAL_SCENECAPTUREDATA {
  UINT_PTR dwhContext;
  DWORD dwFlag;
  HRESULT ddrval;
};

struct D3DHAL_SETRENDERTARGETDATA {
  UINT_PTR dwhContext;
  DDRAWI_DDRAWSURFACE_LCL* lpDDS;
  DDRAWI_DDRAWSURFACE_LCL* lpDDSZ;
  HRESULT ddrval;
};

struct D3DHAL_CALLBACKS {
  DWORD dwSize;
  DWORD (*ContextCreate)(D3DHAL_CONTEXTCREATEDATA*);
  DWORD (*ContextDestroy)(D3DHAL_CONTEXTDESTROYDATA*);
  DWORD (*ContextDestroyAll)(D3DHAL_CONTEXTDESTROYALLDATA*);
  DWORD (*SceneCapture)(D3DHAL_SCENECAPTUREDATA*);
  // Returns an untyped address, so the caller must cast it to the exact signature of the function
  // it asked for.
  LPVOID (*GetProcAddress)(const char* name);  // the slot after SceneCapture
  LPVOID lpReserved[29];
};

struct D3DHAL_CALLBACKS2 {
  DWORD dwSize;
  DWORD dwFlags;
  // Replaces the colour and depth surfaces of an existing context together; dwhContext stays the
  // same.
  DWORD (*SetRenderTarget)(D3DHAL_SETRENDERTARGETDATA*);
  LPVOID Clear;
  LPVOID DrawOnePrimitive;
  LPVOID DrawOneIndexedPrimitive;
  LPVOID DrawPrimitives;
};

struct D3DDEVICEDESC_V1 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwColorModel;
  DWORD dwDevCaps;
};

struct D3DHAL_GLOBALDRIVERDATA {
  DWORD dwSize;
  D3DDEVICEDESC_V1 hwCaps;
  DWORD dwNumVertices;
  DWORD dwNumClipVertices;
  DWORD dwNumTextureFormats;
  LPVOID lpTextureFormats;
};

// The host Direct3D's callbacks into the target machinery (first two arguments:
// its device handle and the driver's context record).
struct WINEGL_HOSTCALLBACKS {
  BOOL (*StartDraw)(LPVOID device, LPVOID context, LPVOID hostData, LPVOID data, DWORD zero, DWORD width,
                    DWORD height, DWORD a, DWORD b);
  void (*EndDraw)(LPVOID device, LPVOID context, LPVOID data, DWORD a, DWORD b);
  void (*UpdateTexture)(LPVOID device, LPVOID context, DDRAWI_DDRAWSURFACE_LCL* renderTarget);
  BOOL (*MakeTarget)(LPVOID device, LPVOID context, DDRAWI_DDRAWSURFACE_LCL* surface, LPVOID hostData, DWORD mode);
  DWORD (*MakeCurrent)(LPVOID device, LPVOID context, LPVOID hostData, LPVOID linkedHostData, DWORD notMade,
                       DWORD zero);
  void (*UnmakeTarget)(LPVOID device, LPVOID context, LPVOID hostData, DWORD zero);
  BOOL (*FlipTarget)(LPVOID device, LPVOID context, DDRAWI_DDRAWSURFACE_LCL* current,
                     DDRAWI_DDRAWSURFACE_LCL* target, LPVOID backHostData, LPVOID frontHostData, DWORD zero);
};

// The driver's function table found under GUID_WineGLD3DCallbacks.
struct WINEGL_D3DCALLBACKS {
  DWORD dwSize;
  // Keeps the functions behind it at the offsets the host expects, as reserved2 does further down.
  LPVOID reserved1[3];
  DWORD (*RenderLock)(LPVOID context);
  void (*RenderUnlock)(LPVOID context, BOOL flush);
  void (*RenderArea)(LPVOID context);
  LPVOID reserved2[2];
  BOOL (*HaveAGP)();
  BOOL (*HaveVBO)();
  LPVOID (*AllocAGP)(LPVOID context, std::size_t size);
  void (*FreeAGP)(LPVOID context, LPVOID address);
  // Length comes before address here, and both convert silently in careless casts; AllocAGP takes
  // only a size and FreeAGP only an address.
  void (*FlushAGP)(LPVOID context, std::size_t length, LPVOID address);
  void (*EnableRenderAGP)(LPVOID context);
  void (*DisableRenderAGP)(LPVOID context);
  // These run the other way: the host passes its own functions for the driver to call. Using
  // decltype on the WINEGL_HOSTCALLBACKS members keeps the parameter types in step with that
  // struct.
  void (*SetDrawCallbacks)(decltype(WINEGL_HOSTCALLBACKS::StartDraw), decltype(WINEGL_HOSTCALLBACKS::EndDraw),
                           decltype(WINEGL_HOSTCALLBACKS::UpdateTexture));
  void (*SetTargetCallbacks)(decltype(WINEGL_HOSTCALLBACKS::MakeTarget), decltype(WINEGL_HOSTCALLBACKS::MakeCurrent),
                             decltype(WINEGL_HOSTCALLBACKS::UnmakeTarget),
                             decltype(WINEGL_HOSTCALLBACKS::FlipTarget));
  void (*EnableMultiSample)(BOOL on);
};

// ---- display modes (user32) ------------------------------------------------------------

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
// The DM_ bits go in dmFields and mark which members count: 0x00180000, for instance, means that
// only width and height are given.
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
// Passed in place of a mode number to ask for the mode now in use.
inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;

struct DEVMODEA {
  BYTE dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  std::int16_t dmOrientation;
  std::int16_t dmPaperSize;
  std::int16_t dmPaperLength;
  std::int16_t dmPaperWidth;
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;
  std::int16_t dmColor;
  std::int16_t dmDuplex;
  std::int16_t dmYResolution;
  std::int16_t dmTTOption;
  std::int16_t dmCollate;
  BYTE dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};
// 32 + 8 + 4 bytes up to dmFields, 13 shorts (26), the form name (32), one word (2) and five
// 32-bit fields (20) make 124, with no padding.
static_assert(sizeof(DEVMODEA) == 124);

namespace wine {

// Only declared here; a query's guidInfo is matched against them with the operator== above.
extern const GUID GUID_D3DCallbacks2;
extern const GUID GUID_D3DCallbacks3;
extern const GUID GUID_WineGLD3DCallbacks;

// user32's internal lock, taken before the driver lock where both are needed.
void USER_Lock();
// Pairs with USER_Lock. Taking the user32 lock while already holding the driver lock reverses the
// order and can deadlock with a thread that follows it.
void USER_Unlock();

// Sets a window's window and client rectangles (user32's internal routine,
// defined with the window tree).
void WIN_SetRectangles(HWND window, const RECT* windowRect, const RECT* clientRect);
// Keeps the last rectangles given for a window, also for windows outside the
// tree (the desktop), so tests can read what the driver set.
void RecordWindowRectangles(HWND window, const RECT* windowRect, const RECT* clientRect);

namespace testing {
// The rectangles last given to WIN_SetRectangles for a window (false: none).
bool WindowRectangles(HWND window, RECT* windowRect, RECT* clientRect);
void ResetDDraw();
}  // namespace testing

}  // namespace wine
