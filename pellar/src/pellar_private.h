// State and routines the driver's modules share. One recursive lock,
// PELLAR_mutex (lock_pellar/unlock_pellar), guards the video state, the request
// flags, the cursor record and the character ring.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "mac/carbon.h"
#include "mac/cgl.h"
#include "pellar/display.h"
#include "pellar/pellar.h"
#include "wine/ddraw.h"

// ---- pellar_main: options, lock, attach state --------------------------------

struct DriverOptions {
  std::int32_t width;
  std::int32_t height;
  std::int32_t ScreenDepth;
  std::int32_t Fullscreen;
  std::int32_t Enable3D;
  std::int32_t ShowFPS;
  std::int32_t ShowMem;
  std::int32_t ForceVSync;
  std::int32_t MultithreadedGL;
  std::int32_t RecordFPS;
  std::int32_t RecordSamplePeriod;
  std::int32_t recording;
  std::int32_t markPeriod;
  std::int32_t NV_VAR;
  std::int32_t ARB_VBO;
  std::int32_t AGPVertexRam;
  std::int32_t MouseWarping;
  std::int32_t StartWithHiddenWindow;  // read, no further effect
};

extern DriverOptions pellaroptions;
extern HANDLE hMainThread;
extern const SDL_VideoInfo* video_info;
extern std::int32_t is_3d_allowed;
extern std::int32_t is_multithreaded_gl_enabled;

void lock_pellar();
void unlock_pellar();
// Whether the calling thread holds the driver lock.
bool PELLAR_LockHeldByCaller();

class PellarLock {
 public:
  PellarLock() { lock_pellar(); }
  ~PellarLock() { unlock_pellar(); }
  PellarLock(const PellarLock&) = delete;
  PellarLock& operator=(const PellarLock&) = delete;
};

// Reads the options from the registry into pellaroptions (attach step 4-8).
void setup_options();
// Whether the calling thread is the one marked at attach.
bool PELLAR_IsGUIThread();

// ---- sdlvidmode: the requested mode ------------------------------------------

// SDL 1.2 flag values the driver uses (named by their value where the standard
// SDL has another meaning for them).
inline constexpr Uint32 kSdlFullscreen = 0x80000000u;
inline constexpr Uint32 kSdlOpenGLBlit = 0x0000000Au;
inline constexpr Uint32 kSdlAsyncBlit = 0x00000004u;

extern std::int32_t PELLAR_VidMode_width;
extern std::int32_t PELLAR_VidMode_height;
extern std::int32_t PELLAR_VidMode_bpp;
extern Uint32 PELLAR_VidMode_flags;

// ---- macos_ui: main-thread loop, minimise, restore, fullscreen ---------------

extern std::int32_t PELLAR_Real_VidMode_width;
extern std::int32_t PELLAR_Real_VidMode_height;
extern std::int32_t PELLAR_Real_VidMode_bpp;
extern bool isMinimized;
extern bool isHidden;
extern bool doRecreateCursorImage;
extern bool doMinimizeFromFullscreen;
extern bool doRestoreToFullscreen;
extern bool show_startup_window;

void PELLAR_MainThreadEventLoop();
// One pass of the loop, without its sleep.
void PELLAR_MainThreadPass();
void PELLAR_MainThreadCheckForSpecialUI();
void PELLAR_ShowStartupWindow();
void PELLAR_HideStartupWindow();
void PELLAR_RecreateCursorImage();
BOOL PELLAR_ToggleFullscreenMode();
void PELLAR_Restart3DView();
SDL_Surface* PELLAR_SetVideoMode();
BOOL PELLAR_InContentView();
void PELLAR_create_autorelease_pool();
void PELLAR_destroy_autorelease_pool();
void PELLAR_SaveDisplayAttributes();

// ---- display modes, DirectDraw, Direct3D targets, vertex pool, overlay --------

// sdlvidmode: the mode cache (record 0 all zero, records 1..n ascending) and
// what the next mode set asks of SDL.
extern DDHALMODEINFO* video_modes_list;
extern std::int32_t video_modes_available;
extern std::int32_t bUseVBlank;
extern std::int32_t PELLAR_MultiSampleType;
extern std::int32_t PELLAR_MultiSampleQuality;
extern std::int32_t D3dMultiSample;

// Entries of an SDL_ListModes answer: -1 for "any size", 0 for none (null).
int PELLAR_VidMode_CountModes(SDL_Rect** list);
BOOL PELLAR_VidMode_build_video_mode_cache(SDL_Rect** rects, int count);
BOOL PELLAR_VidMode_SetupHALInfo(DDHALINFO* halInfo);
// The host let go of a HAL record: mode lists replaced since then may be freed.
void PELLAR_VidMode_ReleaseHALInfo();
BOOL PELLAR_RealChangeDisplayModeForPrimarySurface();

// macos_ui: the hidden 3D view.
extern std::int32_t hiddenViewWidth;
extern std::int32_t hiddenViewHeight;

// sdlddraw: the HAL record, its tables, the driver-information list and the primary.
struct DriverInfoEntry {
  const GUID* guid;
  DWORD size;
  const void* data;
  DriverInfoEntry* next;
};
extern DDHALINFO hal_info;
extern DDHAL_DDCALLBACKS hal_ddcallbacks;
extern DDHAL_DDSURFACECALLBACKS hal_ddsurfcallbacks;
extern DDHAL_DDPALETTECALLBACKS hal_ddpalcallbacks;
extern DriverInfoEntry* sdldevice;
extern DDRAWI_DDRAWSURFACE_LCL* PELLAR_DD_Primary;
extern DDRAWI_DDRAWSURFACE_GBL* PELLAR_DD_PrimaryGbl;
extern UINT_PTR PELLAR_DD_PrimaryDIB;

BOOL PELLAR_DCICommand(int inSize, const DCICMD* command, int outSize, void* out);
DWORD PELLAR_DDHAL_DestroyDriver(DDHAL_DESTROYDRIVERDATA* data);
DWORD PELLAR_DDHAL_CreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD PELLAR_DDHAL_SetMode(DDHAL_SETMODEDATA* data);
DWORD PELLAR_DDHAL_CreatePalette(DDHAL_PALETTEDATA* data);
DWORD PELLAR_DDHAL_SetPalette(DDHAL_PALETTEDATA* data);
DWORD PELLAR_DDHAL_DestroyPalette(DDHAL_PALETTEDATA* data);
DWORD PELLAR_DDHAL_SetPaletteEntries(DDHAL_PALETTEDATA* data);
DWORD PELLAR_DDHAL_DestroySurface(DDHAL_DESTROYSURFACEDATA* data);
DWORD PELLAR_DDHAL_Flip(DDHAL_FLIPDATA* data);
DWORD PELLAR_DDHAL_Lock(DDHAL_LOCKDATA* data);
DWORD PELLAR_DDHAL_Unlock(DDHAL_UNLOCKDATA* data);
DWORD PELLAR_DDHAL_GetDriverInfo(DDHAL_GETDRIVERINFODATA* data);
void PELLAR_DDHAL_SwitchMode(DWORD modeIndex, FLATPTR primary, LPVOID heaps);
DWORD PELLAR_GetMacOSMaxAvailableVRAM();

// The DIB section behind a DirectDraw surface (its bitmap handle is kept in
// hKernelSurface): its DIB record, with the SDL surface over its bits and the
// words the Direct3D targets attach to it.
struct D3DBitmapHooks {
  DWORD textureStage;
  void (*copy)(void* bitmap);
  BOOL (*write)(void* bitmap);
  void* owner;  // the Direct3D context drawing to it
};
struct PellarDib;
using SurfaceDib = PellarDib;
SurfaceDib* PELLAR_SurfaceDib(const DDRAWI_DDRAWSURFACE_LCL* surface);
// Holds every surface's DIB in place (creation and destruction wait for it).
void PELLAR_HoldDibs();
void PELLAR_ReleaseDibs();

// sdlgl: a Direct3D device's context record, its render-target slots, and the
// binding of each drawing thread.
inline constexpr int kTargetSlots = 256;
inline constexpr DWORD kSlotMade = 0x0001;
inline constexpr DWORD kSlotMadeWhenCurrent = 0x0010;
inline constexpr DWORD kSlotNotMadeWhenCurrent = 0x0020;
inline constexpr DWORD kSlotBackBuffer = 0x0040;
inline constexpr DWORD kSlotDepth = 0x0200;
inline constexpr DWORD kSlotMakeFailed = 0x0400;
inline constexpr DWORD kSlotTakeOver = 0x4000;
inline constexpr DWORD kSlotDeviceGone = 0x8000;
inline constexpr DWORD kSlotInherited = 0x803C;  // carried to the next current slot
inline constexpr DWORD kSlotBusy = 0x0701;

struct RenderTargetSlot {
  DWORD valid;
  DWORD flags;
  SurfaceDib* bitmap;
  D3DBitmapHooks* aux;
  DWORD captured;
  DWORD locked;
  DWORD texture;
  DWORD face;
  DWORD level;
  int link;  // partner slot, -1 for none
  BYTE hostData[24];
};

struct GLContextRecord;
struct ThreadBinding {
  GLContextRecord* device;
  HANDLE thread;
  mac::CGLContextObj cgl;
  mac::CGLContextObj previous;
  DWORD created;
  DWORD target;
  GLenum drawBuffer;
  DWORD tag;
  ThreadBinding* prev;
  ThreadBinding* next;
};

struct GLContextRecord {
  ThreadBinding self;  // the first thread's binding
  ThreadBinding* bindings;
  DDRAWI_DIRECTDRAW_GBL* ddraw;
  LPVOID device;
  DWORD boundThread;
  mac::CGLContextObj boundCgl;
  DWORD currentTarget;
  GLenum drawBuffer;
  LONG refCount;
  DDRAWI_DDRAWSURFACE_LCL* madeTarget;
  DDRAWI_DDRAWSURFACE_LCL* zbuffer;
  DDRAWI_DDRAWSURFACE_LCL* renderTarget;
  DDRAWI_DDRAWSURFACE_GBL* renderGbl;
  DWORD inScene;
  RenderTargetSlot slots[kTargetSlots];
  int current;
  DWORD agpUser;      // the device counts as a user of the vertex pool
  DWORD agpRangeSet;  // the vertex pool's range is known to this device's GL
  GLuint fontTexture;  // the overlay's glyphs
};

extern mac::CGLContextObj masterCGLContextObj;
extern WINEGL_HOSTCALLBACKS PELLAR_SDLGL_host;

// Attach: the master context, and with Enable3D the thread-local slot; detach.
void PELLAR_SDLGL_Attach();
void PELLAR_SDLGL_Cleanup();
// After SDL set a GL mode: the context it made current becomes the master context.
void PELLAR_SDLGL_AdoptSDLContext();
// The record behind a context word, null unless it is a live device.
GLContextRecord* PELLAR_SDLGL_LiveContext(UINT_PTR word);
BOOL PELLAR_SDLGL_CreateDriver(DDHALINFO* halInfo);
DWORD PELLAR_SDLGL_ContextCreate(D3DHAL_CONTEXTCREATEDATA* data);
DWORD PELLAR_SDLGL_ContextDestroy(D3DHAL_CONTEXTDESTROYDATA* data);
DWORD PELLAR_SDLGL_ContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* data);
DWORD PELLAR_SDLGL_SceneCapture(D3DHAL_SCENECAPTUREDATA* data);
DWORD PELLAR_SDLGL_SetRenderTarget(D3DHAL_SETRENDERTARGETDATA* data);
void PELLAR_SDLGL_MakeTarget(GLContextRecord* context, DDRAWI_DDRAWSURFACE_LCL* surface);
void PELLAR_SDLGL_MakeZbuffer(GLContextRecord* context, DDRAWI_DDRAWSURFACE_LCL* surface);
// The host may look these up by name too.
extern "C" {
HRESULT PELLAR_SDLGL_MakeCurrent(GLContextRecord* context);
void PELLAR_SDLGL_KillCurrent(GLContextRecord* context);
GLContextRecord* PELLAR_SDLGL_GetCurrent();
RenderTargetSlot* PELLAR_SDLGL_GetCurTgt(GLContextRecord* context);
RenderTargetSlot* PELLAR_SDLGL_GetCurZbuf(GLContextRecord* context);
DWORD PELLAR_SDLGL_GetFlags(GLContextRecord* context);
void PELLAR_SDLGL_FlushCurrent(GLContextRecord* context, BOOL flush);
void PELLAR_SDLGL_Detach();
BOOL PELLAR_SDLGL_StartDraw(GLContextRecord* context, RenderTargetSlot* slot, LPVOID data, DWORD a, DWORD b);
void PELLAR_SDLGL_EndDraw(GLContextRecord* context, LPVOID data, DWORD a, DWORD b);
}
const char* debugstr_glbuf(GLenum buffer);

// executebuffer: the shared vertex pool.
extern DDHAL_DDEXEBUFCALLBACKS PELLAR_SDLGL_exebufcallbacks;
extern WINEGL_D3DCALLBACKS PELLAR_SDLGL_D3D_driver_callbacks;
DWORD PELLAR_SDLGL_CanCreateEB(DDHAL_CANCREATESURFACEDATA* data);
BOOL PELLAR_GL_D3dHaveAGP();
BOOL PELLAR_GL_D3dHaveVBO();
LPVOID PELLAR_GL_D3dAllocAGP(LPVOID context, std::size_t size);
void PELLAR_GL_D3dFreeAGP(LPVOID context, LPVOID address);
void PELLAR_GL_D3dFlushAGP(LPVOID context, std::size_t length, LPVOID address);
void PELLAR_GL_D3dEnableRenderAGP(LPVOID context);
void PELLAR_GL_D3dDisableRenderAGP(LPVOID context);
void PELLAR_GL_AGP_Context_Create(GLContextRecord* context);
void PELLAR_GL_AGP_Context_Destroy(GLContextRecord* context);

// hud: the frame counter, the overlay and the recorder.
extern std::int32_t last_fps;
void compute_fps();
void PELLAR_DisplayFPS(GLContextRecord* context, RenderTargetSlot* slot);
void FPS_writeSampleData();
void FPS_markSampleStart();
void printString(const char* text, int x, int y);
unsigned long long ConvMB(unsigned long long bytes);

// ---- keyboard: layouts, key tables, character ring ---------------------------

inline constexpr int QVK_LANG_COUNT = 39;
inline constexpr std::uint16_t kNoVK = 255;
inline constexpr std::uint16_t kKeyExtended = 0x001;
inline constexpr std::uint16_t kKeyNoCharacter = 0x002;
inline constexpr std::uint16_t kKeyDeadBits = 0x7FC;

struct KeyLayoutRecord {
  std::uint8_t initialised;
  std::int32_t langID;
  void (*init)();
  const std::uint16_t* (*mapping)();
  const std::uint16_t* (*flags)();
};

struct QueuedCharMessage {
  std::uint32_t message;
  std::uint32_t time;
  std::uint16_t character;
};

struct SameLayoutRecord {
  std::int32_t langID;
  std::int32_t usedLangID;
};

inline constexpr int kCharTableCount = 3;  // no modifier, Shift, Option
inline constexpr int kQueueSize = 256;

struct KeyboardState {
  std::int32_t language;
  KeyLayoutRecord* layouts[QVK_LANG_COUNT];
  std::int32_t layoutCount;
  SameLayoutRecord sameLayouts[QVK_LANG_COUNT];
  std::int32_t sameLayoutCount;
  const std::uint16_t* scancodeToVK;
  std::uint16_t keyFlags[128];
  std::uint16_t vkToScancode[256];
  std::uint16_t charTables[kCharTableCount][128];
  QueuedCharMessage queue[kQueueSize];
  std::int32_t readIndex;
  std::int32_t writeIndex;
  const void* layoutData;
  std::int32_t layoutIsUnicode;
  std::uint32_t deadKeyState;
};

extern KeyboardState* g_kbState;

void PELLAR_initialize_keyboard();
void PELLAR_deinitialize_keyboard();
void qvk_init();
void qvk_destroy();
void qvk_setLanguage(std::int32_t langID);
KeyLayoutRecord* qvk_findKeyLayout(std::int32_t langID, bool followSame);
BOOL qvk_initLang(KeyLayoutRecord* layout);
void qvk_addSameLayoutRecord(std::int32_t langID, std::int32_t usedLangID);
BOOL qvk_inheritMappingFrom(std::int32_t langID, std::uint16_t* table);
void qvk_queueSingleMessage(std::uint32_t time, std::uint32_t message, std::uint16_t character);
void qvk_queueRawCharMessage(std::uint32_t time, std::uint32_t message, std::uint16_t character);
void qvk_queueCharMessage(std::uint8_t keycode, std::uint32_t modifiers, std::uint32_t time);
int qvk_getCharMessages(std::uint32_t time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count);
std::uint16_t qvk_getCharacterFromScancode(std::uint32_t keycode, int table);
std::uint16_t qvk_getKeyFlagState(std::uint16_t mask, std::uint32_t keycode);
bool qvk_isAlphaVK(std::uint32_t vk);
bool qvk_isAlphaScancode(std::uint32_t keycode);
bool qvk_isPrintableScancode(std::uint32_t keycode);
bool qvk_isPrintableVK(std::uint32_t vk);
int qvk_getModifiedCharTable(std::uint32_t modifiers, std::uint32_t keycode);
std::uint16_t qvk_macScancodeToWinVK(std::uint32_t keycode);
std::uint16_t qvk_winVKToMacScancode(std::uint32_t vk);
std::uint16_t qvk_getCharacterFromVK(std::uint32_t vk, int table);
std::uint32_t qvk_mapSDLModToMacMod(std::uint32_t sdlMod);
const char* qvk_getLanguageName(std::int32_t langID);
const char* qvk_getKeyName(std::uint32_t keycode);
// The key-name record of the module `user`: 32 bytes, zero-padded.
const char* PELLAR_KeyName(std::uint32_t scan);
std::uint16_t PELLAR_ScancodeToWinVK(std::uint32_t scan);
void PELLAR_fill_scancode_table();

// The seventeen layouts (kb_*).
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_EN_US();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_EN_CAN();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FR_BEL();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FRENCH();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_GERMAN();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ITALIAN();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_SPANISH();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FR_CAN();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_SWEDISH();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_PORTUGUESE();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_DANISH();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_DVORAK();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ROMANIAN();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_WELSH();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FR_SWISS();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_SPANISH_ISO();
KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ESTONIAN();

// ---- kb_layout: what every layout module shares ------------------------------

struct KeyOverride {
  std::uint8_t keycode;
  std::uint8_t vk;
};

// A layout's init: its parent's table, then its own rows.
// Returns false (after logging) when the parent cannot be found.
bool qvk_buildLayoutTable(const char* layoutName, std::int32_t parent, std::uint16_t* table,
                          const KeyOverride* rows, std::size_t count);
// The full US table.
void qvk_fillUSTable(std::uint16_t* table);

// ---- mac: keyboard access -----------------------------------------------------

std::uint32_t qv_getKeyModifierState();
mac::TSMDocumentID qv_initializeUnicodeLayouts();
void qv_destroyUnicodeLayouts(mac::TSMDocumentID document);
std::int32_t qv_getCurrentKeyLayoutID();
BOOL qv_getKeyboardLayoutInfo(std::int32_t langID, std::int32_t* isUnicode, const void** data);
int qv_getDeadCharacter(const void* data, std::int32_t isUnicode, std::uint32_t keycode, std::uint32_t modifiers,
                        std::uint32_t* deadState, WCHAR* characters, int capacity);
WCHAR qv_getRealCharacter(const void* data, std::int32_t isUnicode, std::uint32_t keycode, std::uint32_t modifiers);

// ---- user: SDL events to Windows input ----------------------------------------

extern std::int32_t toggle_armed;
extern std::int32_t minimize_armed;
extern std::int32_t copySent;
extern std::int32_t pasteSent;
extern std::int32_t cutSent;

void PELLAR_ProcessEvent(const SDL_Event* event);
void send_keyboard_input(WORD vk, WORD scan, DWORD flags, DWORD time);
void PELLAR_send_mouse_event(UINT_PTR extra, DWORD flags, LONG x, LONG y, DWORD data, DWORD time);
BOOL PELLAR_checkClipboardShortcuts(SDLKey symbol, WORD vk, const SDL_Event* event, DWORD time,
                                    std::int32_t* latch);
void PELLAR_SignalDeviceInsert(const SDL_Event* event);
void PELLAR_SignalDeviceRemove(const SDL_Event* event);
// How long a refused fullscreen toggle or minimise waits before trying again.
inline constexpr int kRetrySleepMicroseconds = 10000;

// ---- mouse and cursor ---------------------------------------------------------

extern std::int32_t nowarp;

struct CursorInfo {
  std::uint32_t size;       // width x height x 4
  std::uint32_t* pixels;    // 0xAARRGGBB words; owned by the cursor module
  std::int32_t hotX;
  std::int32_t hotY;
  std::int32_t width;
  std::int32_t height;
  std::int32_t bitsPerPixel;  // 32
  std::int32_t bytesPerRow;
};

// The current cursor; read and written under the driver lock.
extern CursorInfo cursorInfo;

int PELLAR_GetShowCursor();
void PELLAR_CreateCursor(const CURSORICONINFO* cursor);
void PELLAR_CreateAndApplyCustomMacCursor(const CursorInfo* info);
// Frees the cursor record's pixels (detach).
void PELLAR_FreeCursor();

// ---- hud: frame-rate recording ------------------------------------------------

// Starts a recording into the first free name the pattern gives (00 to 99).
void FPS_resetFramerateData(const char* namePattern);
void FPS_saveFramerateData();

// ---- macclipboard ---------------------------------------------------------------

BOOL clip_setClipboardData(UINT format, const BYTE* data, std::size_t size);
BOOL clip_getClipboardData(UINT format, BYTE** buffer, std::size_t* size);
void clip_getClipboardDataCleanup(UINT format, BYTE* buffer);
BOOL clip_isClipboardFormatAvailable(UINT format);
BOOL clip_isSelectionOwner();
const char* clip_getClipboardFormatName(UINT format);

// ---- GDI: dc, objects, bitmap, palette, graphics, wnd ---------------------------

// The physical device of a DC: the surface it draws on, and whether its rows
// run bottom-up (a bottom-up DIB section), so that blits to and from top-down
// surfaces are flipped.
struct PellarPhysDev {
  SDL_Surface* surface;
  std::int32_t flip;
};

// The DIB record of a DIB section, owned by its bitmap. `hooks` are the words
// the Direct3D layer keeps on a bitmap it draws to; `surface` is the bitmap's
// driver data; `view` and `ownBits` are what the pixels lie in when they are
// not the surface's own (a view of the caller's section, a block for a caller's
// row size), released with the record.
struct PellarDib {
  wine::DIBSECTION dibSection;
  DWORD alphaMask;
  wine::HBITMAP bitmap;
  D3DBitmapHooks hooks;
  SDL_Surface* surface;
  void* view;
  void* ownBits;
};

// gdi32's table for this driver, from the first DC made; a bitmap whose table
// is another one is not this driver's.
extern const wine::DC_FUNCTIONS* PELLAR_DC_Funcs;
// The hooks installed into gdi32's bitmap code.
extern const wine::BITMAP_DRIVER PELLAR_BITMAP_Driver;

void PELLAR_GDI_Initialize();
void PELLAR_GDI_Finalize();
void PELLAR_PALETTE_Initialize();
BOOL PELLAR_DC_AllocBitmap(wine::BITMAPOBJ* bitmap, void* bits, int pitch);
// Bytes in a DWORD-aligned DIB row, a 15-bit pixel taking 16 bits; 0 for a
// depth a DIB does not have.
std::uint64_t get_dib_width_bytes(std::uint64_t width, DWORD bpp);
void PELLAR_DC_UpdatePhysDevSurface(wine::DC* dc);
wine::HGDIOBJ PELLAR_DC_BITMAP_SelectObject(wine::DC* dc, wine::HBITMAP bitmap);
// Copies (or ORs) the w x h block at (sx, sy) of the source to (dx, dy),
// clipped to both surfaces; `flip` reverses the rows.
enum class BlitOp { Copy, Or };
BOOL PELLAR_BlitSurface(SDL_Surface* source, int sx, int sy, SDL_Surface* target, int dx, int dy, int w, int h,
                        bool flip, BlitOp op = BlitOp::Copy);
// The intersection, or all zero when the two do not overlap.
void GetRectIntersection(const RECT& a, const RECT& b, RECT* out);
wine::HRGN DCE_GetVisRgn(HWND window, DWORD flags, HWND child, DWORD childFlags);
DWORD WINPOS_MinMaximize(HWND window);
