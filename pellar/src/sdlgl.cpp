// Direct3D on OpenGL: which GL buffer or texture stands for which DirectDraw
// surface (256 render-target slots per device), the master context current on
// each drawing thread, bindings of threads to devices, and the flip. The GL work
// inside a target is the host Direct3D's, reached through its callbacks.
#include <set>

#include "pellar_private.h"
#include "wine/apc.h"
#include "wine/debug.h"

WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// Handed to every full bind in PELLAR_SDLGL_MakeCurrent. It starts as the context made at attach
// and is replaced once SDL has an OpenGL screen, so code compares against it afresh instead of
// keeping a copy.
mac::CGLContextObj masterCGLContextObj = nullptr;
// Entries may be null. Callers test each one before use and take a default when it is absent:
// making a target, starting a draw and flipping count as successful, and the draw buffer is picked
// from the slot's flags.
WINEGL_HOSTCALLBACKS PELLAR_SDLGL_host{};

namespace {

bool gl_available = false;
// Index of the thread-local word that holds the calling thread's ThreadBinding. The out-of-indexes
// value doubles as "not allocated", in which state no thread has a binding.
DWORD PELLAR_SDLGL_TLS = wine::TLS_OUT_OF_INDEXES;
mac::CGLContextObj attachContext = nullptr;  // the master made at attach, before SDL's
bool driverWrapped = false;
// The callbacks found in the driver tables when the wrappers were installed. The wrappers hand on
// to them, so they must be filled before a wrapper can run.
LPDDHAL_CREATESURFACE earlierCreateSurface = nullptr;
LPDDHAL_DESTROYSURFACE earlierDestroySurface = nullptr;
LPDDHAL_FLIP earlierFlip = nullptr;
// Device handles and the dwReserved1 word of a surface are plain record addresses. Membership in
// this set decides whether such a word may be dereferenced, so a record must leave the set before
// its memory is freed.
std::set<GLContextRecord*> liveContexts;  // under the lock
mac::CFBundleRef openGLBundle = nullptr;
bool triedBundle = false;

DWORD WrappedCreateSurface(DDHAL_CREATESURFACEDATA* data);
DWORD WrappedDestroySurface(DDHAL_DESTROYSURFACEDATA* data);
DWORD WrappedFlip(DDHAL_FLIPDATA* data);

D3DHAL_CALLBACKS d3dhal_callbacks = {sizeof(D3DHAL_CALLBACKS),        PELLAR_SDLGL_ContextCreate,
                                     PELLAR_SDLGL_ContextDestroy,      PELLAR_SDLGL_ContextDestroyAll,
                                     PELLAR_SDLGL_SceneCapture,        PELLAR_SDLGL_GetProcAddress,
                                     {}};
D3DHAL_CALLBACKS2 d3dhal_callbacks2 = {sizeof(D3DHAL_CALLBACKS2), 0x1F, PELLAR_SDLGL_SetRenderTarget, nullptr, nullptr,
                                       nullptr, nullptr};
D3DHAL_GLOBALDRIVERDATA d3dhal_driverdata = {sizeof(D3DHAL_GLOBALDRIVERDATA), {sizeof(D3DDEVICEDESC_V1), 0x8000, 0, 0},
                                             0, 0, 0, nullptr};
// The two entries are chained in front of the existing sdldevice list by
// PELLAR_SDLGL_CreateDriver. They hold pointers to static tables, which therefore stay valid for
// the life of the driver.
DriverInfoEntry callbacks2Entry = {&wine::GUID_D3DCallbacks2, sizeof(D3DHAL_CALLBACKS2), &d3dhal_callbacks2, nullptr};
DriverInfoEntry wineGLEntry = {&wine::GUID_WineGLD3DCallbacks, sizeof(WINEGL_D3DCALLBACKS),
                               &PELLAR_SDLGL_D3D_driver_callbacks, nullptr};

ThreadBinding* ThreadBindingOf() {
  if (PELLAR_SDLGL_TLS == wine::TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<ThreadBinding*>(wine::TlsGetValue(PELLAR_SDLGL_TLS));
}

void SetThreadBinding(ThreadBinding* binding) {
  if (PELLAR_SDLGL_TLS != wine::TLS_OUT_OF_INDEXES) wine::TlsSetValue(PELLAR_SDLGL_TLS, binding);
}

HANDLE DuplicateCurrentThread() {
  HANDLE handle = nullptr;
  wine::DuplicateHandle(wine::GetCurrentProcess(), wine::GetCurrentThread(), wine::GetCurrentProcess(), &handle, 0,
                        FALSE, wine::DUPLICATE_SAME_ACCESS);
  return handle;
}

// A slot whose valid field is 0 can still be taken through its flags, so both must be looked at
// before it is reused.
bool Busy(const RenderTargetSlot& s) { return s.valid || (s.flags & kSlotBusy); }

DWORD FaceOf(const DDRAWI_DDRAWSURFACE_LCL* s) {
  return s->lpSurfMore ? s->lpSurfMore->ddsCapsEx.dwCaps2 & DDSCAPS2_CUBEMAP_FACES : 0;
}

// Steps up to the top level while the surface is a mip sublevel (bounded, so a
// host list that loops cannot hang the driver).
DWORD LevelOf(const DDRAWI_DDRAWSURFACE_LCL* s) {
  // A top-level surface lacks the sublevel flag and gives 0. A surface two attachments below it,
  // with the flag on both lower surfaces, takes two steps and gives 2.
  DWORD level = 0;
  while (s->lpSurfMore && (s->lpSurfMore->ddsCapsEx.dwCaps2 & DDSCAPS2_MIPMAPSUBLEVEL) && s->lpAttachListFrom &&
         level < 32) {
    s = s->lpAttachListFrom;
    ++level;
  }
  return level;
}

// Zero stands for "no texture", including when the global parts of the surface are absent;
// FindSlot then has nothing to match on.
DWORD TextureOf(const DDRAWI_DDRAWSURFACE_LCL* s) {
  return s->lpGbl && s->lpGbl->lpGblMore ? s->lpGbl->lpGblMore->dwTextureName : 0;
}

// A surface with a bitmap is identified by that bitmap alone. Without one, texture name, cube face
// and mip level must all agree, since the faces and levels of one texture share its name yet are
// separate targets. The result is -1 when nothing matches.
int FindSlot(GLContextRecord* c, const DDRAWI_DDRAWSURFACE_LCL* surface) {
  if (surface == nullptr) return -1;
  if (SurfaceDib* dib = PELLAR_SurfaceDib(surface)) {
    for (int i = 0; i < kTargetSlots; ++i) {
      if (c->slots[i].bitmap == dib) return i;
    }
    return -1;
  }
  if (DWORD texture = TextureOf(surface)) {
    const DWORD face = FaceOf(surface), level = LevelOf(surface);
    for (int i = 0; i < kTargetSlots; ++i) {
      const RenderTargetSlot& s = c->slots[i];
      if (Busy(s) && s.texture == texture && s.face == face && s.level == level) return i;
    }
  }
  return -1;
}

// The search starts at the current slot and wraps round, so the current slot itself is returned
// when idle. With all 256 busy it gives the next one, for example 0 when the current is 255; the
// caller must then unmake and clear what that slot held.
int TakeNewSlot(GLContextRecord* c) {
  for (int n = 0; n < kTargetSlots; ++n) {
    const int i = (c->current + n) % kTargetSlots;
    if (!Busy(c->slots[i])) return i;
  }
  return (c->current + 1) % kTargetSlots;
}

void SwitchTo(GLContextRecord* c, int index) {
  if (index < 0 || index >= kTargetSlots) {
    ERR("bad target %p (%p+%ld)\n", static_cast<void*>(c->slots + index), static_cast<void*>(c->slots),
        static_cast<long>(index));
    return;
  }
  RenderTargetSlot& target = c->slots[index];
  // Drawing is aimed at a colour slot, so a request for a linked depth slot goes to its colour
  // partner. Callers must read c->current afterwards instead of trusting the index they passed.
  if ((target.flags & kSlotDepth) && target.link >= 0) index = target.link;
  // The inherited flags belong to the device's current state more than to one slot, so they are
  // copied from the slot being left and replace those of the slot being entered.
  const DWORD inherited = c->slots[c->current].flags & kSlotInherited;
  RenderTargetSlot& slot = c->slots[index];
  slot.flags = (slot.flags & ~kSlotInherited) | inherited;
  c->current = index;
}

// Clears the driver's own record of a slot but does not call the host; Unmake must come first, as
// it reads the valid field and flags that are wiped here.
void DestroySlot(GLContextRecord* c, int index) {
  RenderTargetSlot& s = c->slots[index];
  if (s.captured) ERR("destroying captured target\n");
  if (s.locked) ERR("destroying locked target\n");
  const int partner = s.link;
  const bool colour = (s.flags & kSlotDepth) == 0;
  s.valid = 0;
  s.flags &= kSlotInherited;
  s.bitmap = nullptr;
  s.aux = nullptr;
  s.captured = s.locked = 0;
  s.texture = s.face = s.level = 0;
  s.link = -1;
  // The partner's link is cut before the recursive call, which ends the recursion after one step.
  // Destroying a colour slot takes its depth slot along, while destroying a depth slot leaves the
  // colour slot in use without depth.
  if (partner >= 0) {
    c->slots[partner].link = -1;
    if (colour) DestroySlot(c, partner);
  }
}

// The host is told only about slots that were valid, made, or tried and failed; an unused slot has
// nothing for it to release.
void Unmake(GLContextRecord* c, RenderTargetSlot& s) {
  if (PELLAR_SDLGL_host.UnmakeTarget && (s.valid || (s.flags & (kSlotMade | kSlotMakeFailed)))) {
    PELLAR_SDLGL_host.UnmakeTarget(c->device, c, s.hostData, 0);
  }
}

void NoCopy(void*) {}
BOOL WriteAllowed(void*) { return TRUE; }

// Ties the two records together: the slot points at the bitmap and the bitmap's hooks name the
// owning device. The hooks set here do no copying and permit every write.
void AttachBitmap(GLContextRecord* c, RenderTargetSlot& s, SurfaceDib* dib) {
  if (dib == nullptr) return;
  dib->hooks.owner = c;
  dib->hooks.copy = NoCopy;
  dib->hooks.write = WriteAllowed;
  s.bitmap = dib;
  s.aux = &dib->hooks;
}

BOOL HostMakeTarget(GLContextRecord* c, DDRAWI_DDRAWSURFACE_LCL* surface, RenderTargetSlot& s, DWORD mode) {
  return PELLAR_SDLGL_host.MakeTarget ? PELLAR_SDLGL_host.MakeTarget(c->device, c, surface, s.hostData, mode) : TRUE;
}

// The host chooses the GL buffer and is given the host data of the linked depth slot, or null
// without one. If it answers 0, or has no such callback, the back-buffer flag selects GL_BACK or
// GL_FRONT.
GLenum ChooseBuffer(GLContextRecord* c) {
  RenderTargetSlot& s = c->slots[c->current];
  GLenum buffer = 0;
  if (PELLAR_SDLGL_host.MakeCurrent) {
    LPVOID linked = s.link >= 0 ? c->slots[s.link].hostData : nullptr;
    buffer = PELLAR_SDLGL_host.MakeCurrent(c->device, c, s.hostData, linked, (s.flags & kSlotMade) ? 0 : 1, 0);
  }
  if (buffer == 0) buffer = (s.flags & kSlotBackBuffer) ? GL_BACK : GL_FRONT;
  return buffer;
}

// Must run under the driver lock, with no binding left that points at the record. The embedded
// binding's thread handle is closed here because PELLAR_SDLGL_KillCurrent leaves it open.
void FreeRecord(GLContextRecord* c) {
  liveContexts.erase(c);
  if (c->self.thread) wine::CloseHandle(c->self.thread);
  wine::HeapFree(wine::GetProcessHeap(), 0, c);
}

// Runs on a thread bound to a destroyed device, when it next waits alertably.
void PELLAR_SDLGL_ContextDestroyer(UINT_PTR word) {
  // The record may have been freed, or the thread may have moved to another device, between
  // queueing and running. Membership, the thread's own binding and the device-gone flag are
  // therefore all checked before anything is released.
  PellarLock lock;
  auto* c = reinterpret_cast<GLContextRecord*>(word);
  if (!liveContexts.count(c)) return;
  ThreadBinding* b = ThreadBindingOf();
  if (b == nullptr || b->device != c || !(c->slots[c->current].flags & kSlotDeviceGone)) return;
  PELLAR_SDLGL_KillCurrent(c);
  // The thread that drops the last reference frees the record; earlier ones merely give up their
  // binding.
  if (c->refCount <= 0) FreeRecord(c);
}

// The device that a surface records, when it is still alive.
GLContextRecord* DeviceOf(const DDRAWI_DDRAWSURFACE_LCL* s) {
  return s ? PELLAR_SDLGL_LiveContext(s->dwReserved1) : nullptr;
}

// Scope guard for the user lock. Declared before a PellarLock, it is released after it, because
// locals are destroyed in reverse order, and this keeps the lock order the same on the way out.
class UserLock {
 public:
  UserLock() { wine::USER_Lock(); }
  ~UserLock() { wine::USER_Unlock(); }
  UserLock(const UserLock&) = delete;
  UserLock& operator=(const UserLock&) = delete;
};

// Scope guard that holds the bitmaps. Where it is used it is declared before the driver lock, so
// the hold outlasts that lock.
class DibHold {
 public:
  DibHold() { PELLAR_HoldDibs(); }
  ~DibHold() { PELLAR_ReleaseDibs(); }
  DibHold(const DibHold&) = delete;
  DibHold& operator=(const DibHold&) = delete;
};

}  // namespace

// ---- attach, detach, driver creation ---------------------------------------------

void PELLAR_SDLGL_Attach() {
  const mac::CGLPixelFormatAttribute attributes[] = {mac::kCGLPFAAccelerated, mac::kCGLPFAAllRenderers,
                                                     mac::kCGLPFANoRecovery, mac::kCGLPFAAllRenderers, 0};
  mac::CGLPixelFormatObj format = nullptr;
  GLint count = 0;
  if (mac::CGLChoosePixelFormat(attributes, &format, &count) == mac::kCGLNoError) {
    mac::CGLCreateContext(format, nullptr, &masterCGLContextObj);
    mac::CGLDestroyPixelFormat(format);
    mac::CGLSetCurrentContext(masterCGLContextObj);
    attachContext = masterCGLContextObj;
  }
  // Without the 3D option the thread-local index stays unallocated and PELLAR_SDLGL_CreateDriver
  // refuses, so no device callbacks are published.
  if (pellaroptions.Enable3D) {
    gl_available = true;
    PELLAR_SDLGL_TLS = wine::TlsAlloc();
  }
}

void PELLAR_SDLGL_Cleanup() {
  if (PELLAR_SDLGL_TLS != wine::TLS_OUT_OF_INDEXES && wine::TlsFree(PELLAR_SDLGL_TLS)) {
    PELLAR_SDLGL_TLS = wine::TLS_OUT_OF_INDEXES;
  }
  gl_available = false;
  // Only the context made at attach is destroyed. One adopted from SDL belongs to SDL, so for it
  // the pointer is just dropped.
  if (attachContext) {
    mac::CGLSetCurrentContext(nullptr);
    mac::CGLDestroyContext(attachContext);
    attachContext = nullptr;
  }
  masterCGLContextObj = nullptr;
}

void PELLAR_SDLGL_AdoptSDLContext() {
  SDL_Surface* screen = SDL_GetVideoSurface();
  // Without an OpenGL screen the context current on this thread need not be SDL's, so the master
  // is left alone.
  if (screen == nullptr || !(screen->flags & SDL_OPENGL)) return;
  // Existing bindings still record the old context. PELLAR_SDLGL_MakeCurrent sees the difference
  // and does a full bind the next time each thread draws.
  if (mac::CGLContextObj sdlContext = mac::CGLGetCurrentContext()) masterCGLContextObj = sdlContext;
}

GLContextRecord* PELLAR_SDLGL_LiveContext(UINT_PTR word) {
  // The lock is taken again by callers that already hold it, here and in many functions below, so
  // it has to allow nested locking by one thread.
  PellarLock lock;
  auto* c = reinterpret_cast<GLContextRecord*>(word);
  return liveContexts.count(c) ? c : nullptr;
}

// The tables are wrapped and the entries linked once: a second driver object
// would otherwise make each wrapper call itself and the entry list a ring.
BOOL PELLAR_SDLGL_CreateDriver(DDHALINFO* halInfo) {
  if (!gl_available) return FALSE;
  // These pointers and capability bits are written on each call, since each driver object brings
  // its own info block; the wrapping below happens once.
  halInfo->lpD3DGlobalDriverData = &d3dhal_driverdata;
  halInfo->lpD3DHALCallbacks = &d3dhal_callbacks;
  halInfo->lpDDExeBufCallbacks = &PELLAR_SDLGL_exebufcallbacks;
  halInfo->ddCaps.dwCaps |= 1;
  halInfo->ddCaps.dwCaps2 |= 2;
  halInfo->ddCaps.ddsCaps.dwCaps |= 0x80C23000;
  if (!driverWrapped) {
    driverWrapped = true;
    // The list is built from the tail: the WineGL entry points at the old head, the callbacks2
    // entry at it, and the head moves last.
    wineGLEntry.next = sdldevice;
    callbacks2Entry.next = &wineGLEntry;
    sdldevice = &callbacks2Entry;
    earlierCreateSurface = halInfo->lpDDCallbacks->CreateSurface;
    halInfo->lpDDCallbacks->CreateSurface = WrappedCreateSurface;
    earlierDestroySurface = halInfo->lpDDSurfaceCallbacks->DestroySurface;
    halInfo->lpDDSurfaceCallbacks->DestroySurface = WrappedDestroySurface;
    earlierFlip = halInfo->lpDDSurfaceCallbacks->Flip;
    halInfo->lpDDSurfaceCallbacks->Flip = WrappedFlip;
  }
  return TRUE;
}

// ---- targets and making current ----------------------------------------------------

void PELLAR_SDLGL_MakeTarget(GLContextRecord* c, DDRAWI_DDRAWSURFACE_LCL* surface) {
  PellarLock lock;
  if (surface == nullptr) return;
  // Read before any switch, because it describes the slot being left. When it is zero the host's
  // mode value gains 1.
  const DWORD oldFlags = c->slots[c->current].flags;
  int index = FindSlot(c, surface);
  const bool fresh = index < 0;
  if (fresh) {
    index = TakeNewSlot(c);
    SwitchTo(c, index);
    // The slot picked may have been a depth slot, in which case SwitchTo went to its colour
    // partner. That partner is the one cleared, and its depth slot goes with it.
    index = c->current;
    Unmake(c, c->slots[index]);
    DestroySlot(c, index);
  } else {
    SwitchTo(c, index);
    index = c->current;
  }
  RenderTargetSlot* slot = &c->slots[index];
  SurfaceDib* dib = PELLAR_SurfaceDib(surface);
  const DWORD caps = surface->ddsCaps.dwCaps;
  // With no bitmap, no window and no texture there is nothing to draw into. The slot is emptied
  // and the function leaves early, so c->renderTarget keeps its earlier surface.
  if (dib == nullptr && surface->hWnd == nullptr && !(caps & DDSCAPS_TEXTURE)) {
    slot->valid = 0;
    slot->flags = 0;
    slot->bitmap = nullptr;
    slot->aux = nullptr;
    return;
  }
  if (SDL_GetVideoSurface() == nullptr) PELLAR_RealChangeDisplayModeForPrimarySurface();
  // This mark is how the destroy and flip wrappers get from a surface back to its device. For a
  // back buffer the surface it is attached to is marked too, as a flip starts from the front
  // surface and that one may never have been a target itself.
  surface->dwReserved1 = reinterpret_cast<UINT_PTR>(c);
  if ((caps & DDSCAPS_BACKBUFFER) && surface->lpAttachListFrom) {
    surface->lpAttachListFrom->dwReserved1 = reinterpret_cast<UINT_PTR>(c);
  }
  // On-screen surfaces never get kSlotMade: they are drawn through the window's own buffers, and
  // the back-buffer flag tells which. A slot that already exists needs no work here.
  if (caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) {
    if (fresh) {
      AttachBitmap(c, *slot, dib);
      // The mode is a sum: 2 for a new slot, plus 1 when the slot left had no flags. New slots
      // thus pass 2 or 3, known off-screen ones 0 or 1; depth surfaces use 4, or 6 when new.
      HostMakeTarget(c, surface, *slot, 2 + (oldFlags == 0 ? 1 : 0));
      slot->valid = 1;
      if (caps & DDSCAPS_PRIMARYSURFACE) {
        slot->flags &= ~kSlotBackBuffer;
      } else {
        slot->flags |= kSlotBackBuffer;
      }
    }
  } else if (fresh) {
    // A slot marked for take-over whose bitmap has the same width and height is reused with its
    // host data, which spares a call to the host. The slot cleared above then stays empty.
    int takeOver = -1;
    if (dib) {
      for (int i = 0; i < kTargetSlots && takeOver < 0; ++i) {
        const RenderTargetSlot& s = c->slots[i];
        if ((s.valid || (s.flags & kSlotMakeFailed)) && (s.flags & kSlotTakeOver) && s.bitmap &&
            s.bitmap->surface->w == dib->surface->w && s.bitmap->surface->h == dib->surface->h) {
          takeOver = i;
        }
      }
    }
    if (takeOver >= 0) {
      SwitchTo(c, takeOver);
      slot = &c->slots[c->current];
      AttachBitmap(c, *slot, dib);
      slot->flags &= ~kSlotTakeOver;
    } else {
      AttachBitmap(c, *slot, dib);
      if (HostMakeTarget(c, surface, *slot, 2 + (oldFlags == 0 ? 1 : 0))) {
        slot->valid = 1;
        slot->flags |= kSlotMade;
      } else {
        // The failure is remembered so that Unmake still lets the host clean up after the attempt.
        slot->flags |= kSlotMakeFailed;
      }
    }
    // These three values are the key by which FindSlot recognises a texture target that has no
    // bitmap; they must be stored on whichever slot was finally used.
    slot->texture = TextureOf(surface);
    slot->face = FaceOf(surface);
    slot->level = LevelOf(surface);
  } else {
    HostMakeTarget(c, surface, *slot, oldFlags == 0 ? 1 : 0);
  }
  c->renderTarget = surface;
}

// Works on the current slot, so PELLAR_SDLGL_MakeTarget must have run first. The depth slot is the
// one already linked, else one found by its bitmap, else a new one.
void PELLAR_SDLGL_MakeZbuffer(GLContextRecord* c, DDRAWI_DDRAWSURFACE_LCL* surface) {
  PellarLock lock;
  c->zbuffer = surface;
  SurfaceDib* dib = PELLAR_SurfaceDib(surface);
  if (dib == nullptr) return;
  const int colour = c->current;
  RenderTargetSlot& colourSlot = c->slots[colour];
  int depth = -1;
  if (colourSlot.link >= 0 && c->slots[colourSlot.link].bitmap == dib) {
    depth = colourSlot.link;
  } else if ((depth = FindSlot(c, surface)) >= 0 && depth != colour) {
    HostMakeTarget(c, surface, c->slots[depth], 4);
  } else {
    depth = TakeNewSlot(c);
    // An idle current slot is what TakeNewSlot would offer first, and a slot cannot be its own
    // depth partner. The neighbour is used instead, wrapping from 255 to 0, and is cleared in case
    // it was busy.
    if (depth == colour) depth = (colour + 1) % kTargetSlots;
    Unmake(c, c->slots[depth]);
    DestroySlot(c, depth);
    HostMakeTarget(c, surface, c->slots[depth], 6);
  }
  RenderTargetSlot& z = c->slots[depth];
  if (colourSlot.link != depth) {
    // Links are kept mutual, so both old partners are released first. If colour 3 was linked to 4
    // and depth 7 to 5, then 4 and 5 become -1 and 3 and 7 point at each other.
    if (colourSlot.link >= 0) c->slots[colourSlot.link].link = -1;
    if (z.link >= 0) c->slots[z.link].link = -1;
    colourSlot.link = depth;
    z.link = colour;
  }
  z.valid = colourSlot.valid;
  // The depth slot follows its colour slot's state. The depth flag is what SwitchTo uses to
  // redirect and DestroySlot uses to spare the colour partner.
  z.flags = (z.flags & ~kSlotBackBuffer) | (colourSlot.flags & kSlotBackBuffer) | kSlotDepth;
  if (z.bitmap == nullptr) AttachBitmap(c, z, dib);
}

HRESULT PELLAR_SDLGL_MakeCurrent(GLContextRecord* c) {
  PellarLock lock;
  ThreadBinding* b = ThreadBindingOf();
  // One is added so that 0 can mean "bound to no target": slot 0 is stored as 1, and both a zeroed
  // binding and a killed one hold 0.
  const DWORD target = static_cast<DWORD>(c->current) + 1;
  // The short path needs everything to be unchanged, including the context actually current on the
  // thread, which other code may have switched. Comparing madeTarget catches a new surface placed
  // in the same slot.
  if (b && b->device == c && b->target == target && b->cgl == masterCGLContextObj &&
      c->madeTarget == c->renderTarget && masterCGLContextObj == mac::CGLGetCurrentContext()) {
    const GLenum buffer = ChooseBuffer(c);
    if (buffer != b->drawBuffer) {
      glDrawBuffer(buffer);
      glReadBuffer(buffer);
      b->drawBuffer = c->drawBuffer = buffer;
    }
    return 0;
  }
  if (masterCGLContextObj == nullptr) return DDERR_NODIRECTDRAWHW;
  if (b && b->device != c) {
    // A thread draws for one device at a time: it leaves the one it drew for last.
    GLContextRecord* previous = b->device;
    PELLAR_SDLGL_KillCurrent(previous);
    // The thread may hold the last reference to a device already destroyed, having moved on before
    // its queued call ran. The record is then freed here.
    if ((previous->slots[previous->current].flags & kSlotDeviceGone) && previous->refCount <= 0) FreeRecord(previous);
    b = nullptr;
  }
  if (b == nullptr) {
    // The first thread uses the binding embedded in the record; further threads get heap bindings
    // at the head of the device's list. The embedded one can be reused by another thread, so its
    // old thread handle is closed and replaced.
    if (!c->self.created) {
      b = &c->self;
      if (b->thread) wine::CloseHandle(b->thread);
      b->thread = DuplicateCurrentThread();
    } else {
      b = static_cast<ThreadBinding*>(
          wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, sizeof(ThreadBinding)));
      b->thread = DuplicateCurrentThread();
      b->next = c->bindings;
      if (c->bindings) c->bindings->prev = b;
      c->bindings = b;
    }
    b->device = c;
    b->created = 1;
    b->tag = c->self.tag;
    // Each bound thread holds one reference, beside the one the device holds on itself from
    // creation until PELLAR_SDLGL_ContextDestroy.
    ++c->refCount;
  }
  b->previous = mac::CGLGetCurrentContext();
  if (mac::CGLSetCurrentContext(masterCGLContextObj) != mac::kCGLNoError) return DDERR_NODIRECTDRAWHW;
  b->cgl = masterCGLContextObj;
  // The buffer calls act on the current context, so they must follow the switch to the master.
  const GLenum buffer = ChooseBuffer(c);
  glDrawBuffer(buffer);
  glReadBuffer(buffer);
  b->target = target;
  b->drawBuffer = buffer;
  c->boundThread = wine::GetCurrentThreadId();
  c->boundCgl = masterCGLContextObj;
  c->currentTarget = target;
  c->drawBuffer = buffer;
  c->madeTarget = c->renderTarget;
  c->renderGbl = c->renderTarget ? c->renderTarget->lpGbl : nullptr;
  RenderTargetSlot& s = c->slots[c->current];
  s.flags |= (s.flags & kSlotMade) ? kSlotMadeWhenCurrent : kSlotNotMadeWhenCurrent;
  SetThreadBinding(b);
  return 0;
}

// Unbinds the calling thread alone, and only if it is bound to this device. The record is never
// freed here even when the count reaches 0; callers test the count themselves and can go on using
// the record.
void PELLAR_SDLGL_KillCurrent(GLContextRecord* c) {
  PellarLock lock;
  ThreadBinding* b = ThreadBindingOf();
  if (b == nullptr || b->device != c) return;
  // The master stays current after unbinding, so GL calls that follow, such as the glFlush in
  // WrappedDestroySurface, still have a context.
  mac::CGLSetCurrentContext(masterCGLContextObj);
  b->target = 0;
  if (c->boundThread == wine::GetCurrentThreadId()) c->boundThread = 0;
  if (b == &c->self) {
    // The embedded binding is part of the record, so it is marked unused instead of freed, ready
    // for the next thread.
    b->created = 0;
  } else {
    if (b->prev) b->prev->next = b->next;
    if (b->next) b->next->prev = b->prev;
    if (c->bindings == b) c->bindings = b->next;
    wine::CloseHandle(b->thread);
    wine::HeapFree(wine::GetProcessHeap(), 0, b);
  }
  --c->refCount;
  SetThreadBinding(nullptr);
}

GLContextRecord* PELLAR_SDLGL_GetCurrent() {
  ThreadBinding* b = ThreadBindingOf();
  return b ? b->device : nullptr;
}

RenderTargetSlot* PELLAR_SDLGL_GetCurTgt(GLContextRecord* c) { return &c->slots[c->current]; }

// Null means that the current target has no depth slot linked.
RenderTargetSlot* PELLAR_SDLGL_GetCurZbuf(GLContextRecord* c) {
  const int link = c->slots[c->current].link;
  return link >= 0 ? &c->slots[link] : nullptr;
}

DWORD PELLAR_SDLGL_GetFlags(GLContextRecord* c) { return c->slots[c->current].flags; }

void PELLAR_SDLGL_FlushCurrent(GLContextRecord* c, BOOL flush) {
  // An off-screen target is waited for whatever the argument says; for window buffers a flush is
  // issued, and only on request.
  if (c->slots[c->current].flags & kSlotMade) {
    glFinish();
  } else if (flush) {
    glFlush();
  }
}

void PELLAR_SDLGL_Detach() {
  if (ThreadBinding* b = ThreadBindingOf()) PELLAR_SDLGL_KillCurrent(b->device);
}

// The size handed to the host is the target's bitmap, else the mode on screen.
BOOL PELLAR_SDLGL_StartDraw(GLContextRecord* c, RenderTargetSlot* slot, LPVOID data, DWORD a, DWORD b) {
  if (PELLAR_SDLGL_host.StartDraw == nullptr) return TRUE;
  DWORD width = static_cast<DWORD>(PELLAR_Real_VidMode_width), height = static_cast<DWORD>(PELLAR_Real_VidMode_height);
  if (slot->aux && slot->bitmap) {
    width = static_cast<DWORD>(slot->bitmap->surface->w);
    height = static_cast<DWORD>(slot->bitmap->surface->h);
  } else if (SDL_Surface* screen = SDL_GetVideoSurface()) {
    width = static_cast<DWORD>(screen->w);
    height = static_cast<DWORD>(screen->h);
  }
  return PELLAR_SDLGL_host.StartDraw(c->device, c, slot->hostData, data, 0, width, height, a, b);
}

void PELLAR_SDLGL_EndDraw(GLContextRecord* c, LPVOID data, DWORD a, DWORD b) {
  if (PELLAR_SDLGL_host.EndDraw) PELLAR_SDLGL_host.EndDraw(c->device, c, data, a, b);
}

// ---- HAL callbacks ---------------------------------------------------------------

DWORD PELLAR_SDLGL_ContextCreate(D3DHAL_CONTEXTCREATEDATA* data) {
  auto* c = static_cast<GLContextRecord*>(
      wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, sizeof(GLContextRecord)));
  // The record comes zeroed, but 0 is a valid slot number, so "no partner" has to be written as
  // -1.
  for (RenderTargetSlot& s : c->slots) s.link = -1;
  c->self.device = c;
  c->ddraw = data->lpDDGbl;
  c->device = data->lpDDGbl ? data->lpDDGbl->hDevice : nullptr;
  c->self.thread = DuplicateCurrentThread();
  c->refCount = 1;
  {
    PellarLock lock;
    liveContexts.insert(c);
  }
  HRESULT result = 0;
  if (data->lpDDS) {
    UserLock user;
    DibHold hold;
    PellarLock lock;
    // A first bind without a target finds out whether the context can be used at all. The thread
    // is unbound again before the target is made, so that the next bind starts from a new binding.
    result = PELLAR_SDLGL_MakeCurrent(c);
    if (result == 0) {
      PELLAR_SDLGL_KillCurrent(c);
      c->self.target = 0;
      c->self.drawBuffer = 0;
      // In this one case dwhContext is also an input: it names an existing device, whose context
      // is noted before the field is overwritten with the new handle.
      if (data->dwPID == 0xFFFFFFFFu && data->lpDDGbl == nullptr) {
        if (GLContextRecord* other = PELLAR_SDLGL_LiveContext(data->dwhContext)) c->self.cgl = other->boundCgl;
      }
      PELLAR_SDLGL_MakeTarget(c, data->lpDDS);
      result = PELLAR_SDLGL_MakeCurrent(c);
    }
    if (result == 0) {
      PELLAR_SDLGL_MakeTarget(c, data->lpDDS);
      PELLAR_SDLGL_MakeZbuffer(c, data->lpDDSZ);
      result = PELLAR_SDLGL_MakeCurrent(c);
    }
    if (result == 0) PELLAR_GL_AGP_Context_Create(c);
  }
  if (result != 0) {
    ERR_FROM("PELLAR_SDLGL_ContextCreate", "error creating 3D context\n");
    PellarLock lock;
    PELLAR_SDLGL_KillCurrent(c);
    for (int i = 0; i < kTargetSlots; ++i) DestroySlot(c, i);
    FreeRecord(c);
    data->dwhContext = 0;
    data->ddrval = result;
    return DDHAL_DRIVER_HANDLED;
  }
  data->dwhContext = reinterpret_cast<UINT_PTR>(c);
  data->ddrval = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_SDLGL_ContextDestroy(D3DHAL_CONTEXTDESTROYDATA* data) {
  data->ddrval = DD_OK;
  GLContextRecord* c = PELLAR_SDLGL_LiveContext(data->dwhContext);
  if (c == nullptr) return DDHAL_DRIVER_HANDLED;
  DibHold hold;
  PellarLock lock;
  // The host goes first, while the slots still hold their flags and host data.
  for (RenderTargetSlot& s : c->slots) Unmake(c, s);
  if (c->agpUser) PELLAR_GL_AGP_Context_Destroy(c);
  PELLAR_SDLGL_KillCurrent(c);
  for (int i = 0; i < kTargetSlots; ++i) DestroySlot(c, i);
  // Gives up the device's own reference. With the creating thread and one other bound, the count
  // is 3: destroying from the creator makes it 2, then 1, and the other thread's queued call
  // brings it to 0 and frees the record.
  --c->refCount;
  // Set after the slots are cleared, since clearing would wipe it. ContextDestroyer and
  // PELLAR_SDLGL_MakeCurrent look for this flag before freeing.
  c->slots[c->current].flags |= kSlotDeviceGone;
  if (c->refCount <= 0) {
    FreeRecord(c);
    return DDHAL_DRIVER_HANDLED;
  }
  // Other threads still draw with it: each lets go when it next waits alertably.
  if (c->self.created && c->self.thread) {
    wine::QueueUserAPC(PELLAR_SDLGL_ContextDestroyer, c->self.thread, reinterpret_cast<UINT_PTR>(c));
  }
  for (ThreadBinding* b = c->bindings; b; b = b->next) {
    wine::QueueUserAPC(PELLAR_SDLGL_ContextDestroyer, b->thread, reinterpret_cast<UINT_PTR>(c));
  }
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_SDLGL_ContextDestroyAll(D3DHAL_CONTEXTDESTROYALLDATA* data) {
  data->ddrval = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_SDLGL_SceneCapture(D3DHAL_SCENECAPTUREDATA* data) {
  data->ddrval = DD_OK;
  GLContextRecord* c = PELLAR_SDLGL_LiveContext(data->dwhContext);
  if (c == nullptr) return DDHAL_DRIVER_HANDLED;
  if (data->dwFlag == D3DHAL_SCENE_CAPTURE_START) {
    UserLock user;
    PellarLock lock;
    // The stored surfaces are made again at the start of a scene, which gives the host a chance to
    // refresh slots it already knows.
    PELLAR_SDLGL_MakeTarget(c, c->renderTarget);
    PELLAR_SDLGL_MakeZbuffer(c, c->zbuffer);
    c->inScene = 1;
  } else if (data->dwFlag == D3DHAL_SCENE_CAPTURE_END) {
    PellarLock lock;
    c->inScene = 0;
    if (PELLAR_SDLGL_host.UpdateTexture) PELLAR_SDLGL_host.UpdateTexture(c->device, c, c->renderTarget);
  }
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_SDLGL_SetRenderTarget(D3DHAL_SETRENDERTARGETDATA* data) {
  GLContextRecord* c = PELLAR_SDLGL_LiveContext(data->dwhContext);
  if (c == nullptr) {
    PELLAR_SDLGL_Detach();
    data->ddrval = DDERR_NODIRECTDRAWHW;
    return DDHAL_DRIVER_HANDLED;
  }
  // The user lock comes before the driver lock, so it is taken first here.
  UserLock user;
  PellarLock lock;
  const bool wasInScene = c->inScene != 0;
  // A scene in progress is closed for the old target first: UpdateTexture takes c->renderTarget,
  // which the next calls replace.
  if (wasInScene) {
    c->inScene = 0;
    if (PELLAR_SDLGL_host.UpdateTexture) PELLAR_SDLGL_host.UpdateTexture(c->device, c, c->renderTarget);
  }
  DDRAWI_DDRAWSURFACE_LCL* oldDepth = c->zbuffer;
  PELLAR_SDLGL_MakeTarget(c, data->lpDDS);
  PELLAR_SDLGL_MakeZbuffer(c, data->lpDDSZ);
  const HRESULT result = PELLAR_SDLGL_MakeCurrent(c);
  if (result == 0) glFlush();
  if (result != 0) c->zbuffer = oldDepth;
  // The scene is opened again in the same way as a capture start, so the later end of the scene
  // applies to the new target.
  if (wasInScene) {
    PELLAR_SDLGL_MakeTarget(c, c->renderTarget);
    PELLAR_SDLGL_MakeZbuffer(c, c->zbuffer);
    c->inScene = 1;
  }
  data->ddrval = result;
  return DDHAL_DRIVER_HANDLED;
}

// ---- named entries -----------------------------------------------------------------

DWORD PELLAR_SDLGL_D3dRenderLock(LPVOID context) {
  // Returns with the driver lock held, even for a device that is no longer live.
  // PELLAR_SDLGL_D3dRenderUnlock must follow on the same thread with a non-null context; null
  // takes no lock and releases none.
  if (context == nullptr) return 0;
  lock_pellar();
  if (GLContextRecord* c = PELLAR_SDLGL_LiveContext(reinterpret_cast<UINT_PTR>(context))) PELLAR_SDLGL_MakeCurrent(c);
  return 0;
}

void PELLAR_SDLGL_D3dRenderUnlock(LPVOID context, BOOL flush) {
  if (context == nullptr) return;
  if (flush) glFlush();
  unlock_pellar();
}

void PELLAR_SDLGL_D3dRenderArea(LPVOID) {}

void PELLAR_SDLGL_D3dSetDrawCallbacks(decltype(WINEGL_HOSTCALLBACKS::StartDraw) start,
                                      decltype(WINEGL_HOSTCALLBACKS::EndDraw) end,
                                      decltype(WINEGL_HOSTCALLBACKS::UpdateTexture) updateTexture) {
  PellarLock lock;
  PELLAR_SDLGL_host.StartDraw = start;
  PELLAR_SDLGL_host.EndDraw = end;
  PELLAR_SDLGL_host.UpdateTexture = updateTexture;
}

void PELLAR_SDLGL_D3dSetTargetCallbacks(decltype(WINEGL_HOSTCALLBACKS::MakeTarget) make,
                                        decltype(WINEGL_HOSTCALLBACKS::MakeCurrent) makeCurrent,
                                        decltype(WINEGL_HOSTCALLBACKS::UnmakeTarget) unmake,
                                        decltype(WINEGL_HOSTCALLBACKS::FlipTarget) flip) {
  PellarLock lock;
  PELLAR_SDLGL_host.MakeTarget = make;
  PELLAR_SDLGL_host.MakeCurrent = makeCurrent;
  PELLAR_SDLGL_host.UnmakeTarget = unmake;
  PELLAR_SDLGL_host.FlipTarget = flip;
}

void PELLAR_SDLGL_D3dEnableMultiSample(BOOL on) { D3dMultiSample = on ? 1 : 0; }

LPVOID PELLAR_SDLGL_GetProcAddress(const char* name) {
  PellarLock lock;
  // The attempt is recorded before its result is known, so a failed load is not repeated and later
  // lookups return null at once.
  if (!triedBundle) {
    triedBundle = true;
    openGLBundle = mac::CFBundleCreate("/System/Library/Frameworks/OpenGL.framework");
  }
  return openGLBundle ? mac::CFBundleGetFunctionPointerForName(openGLBundle, name) : nullptr;
}

const char* debugstr_glbuf(GLenum buffer) {
  static const char* const kAttachments[16] = {
      "GL_COLOR_ATTACHMENT0_EXT",  "GL_COLOR_ATTACHMENT1_EXT",  "GL_COLOR_ATTACHMENT2_EXT",
      "GL_COLOR_ATTACHMENT3_EXT",  "GL_COLOR_ATTACHMENT4_EXT",  "GL_COLOR_ATTACHMENT5_EXT",
      "GL_COLOR_ATTACHMENT6_EXT",  "GL_COLOR_ATTACHMENT7_EXT",  "GL_COLOR_ATTACHMENT8_EXT",
      "GL_COLOR_ATTACHMENT9_EXT",  "GL_COLOR_ATTACHMENT10_EXT", "GL_COLOR_ATTACHMENT11_EXT",
      "GL_COLOR_ATTACHMENT12_EXT", "GL_COLOR_ATTACHMENT13_EXT", "GL_COLOR_ATTACHMENT14_EXT",
      "GL_COLOR_ATTACHMENT15_EXT"};
  switch (buffer) {
    case GL_NONE: return "GL_NONE";
    case GL_FRONT: return "GL_FRONT";
    case GL_BACK: return "GL_BACK";
    case GL_AUX0: return "GL_AUX0";
    case GL_AUX1: return "GL_AUX1";
    case GL_AUX2: return "GL_AUX2";
    case GL_AUX3: return "GL_AUX3";
    default: break;
  }
  constexpr GLenum kColorAttachment0 = 0x8CE0;
  // The upper bound keeps the index inside the table: 0x8CE3 gives entry 3, while 0x8CF0 is
  // already outside. Returned strings are static and must not be freed.
  if (buffer >= kColorAttachment0 && buffer < kColorAttachment0 + 16) return kAttachments[buffer - kColorAttachment0];
  return "unrecognized";
}

// ---- the wrapped surface callbacks ----------------------------------------------------

namespace {

DWORD WrappedCreateSurface(DDHAL_CREATESURFACEDATA* data) {
  mac::CGLSetCurrentContext(masterCGLContextObj);
  const DWORD result = earlierCreateSurface(data);
  const DDSURFACEDESC2* desc = data->lpDDSurfaceDesc;
  constexpr DWORD kTargetCaps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | 0x80000000u;
  // All bits of the mask must be present, not just one of them. The texture stage is then kept on
  // the first surface's bitmap.
  if (data->lpDD == nullptr && desc && (desc->ddsCaps.dwCaps & kTargetCaps) == kTargetCaps &&
      (desc->ddsCaps.dwCaps2 & 0x80) && data->dwSCnt > 0) {
    if (SurfaceDib* dib = PELLAR_SurfaceDib(data->lplpSList[0])) dib->hooks.textureStage = desc->dwTextureStage;
  }
  return result;
}

DWORD WrappedDestroySurface(DDHAL_DESTROYSURFACEDATA* data) {
  mac::CGLSetCurrentContext(masterCGLContextObj);
  if (GLContextRecord* c = DeviceOf(data->lpDDSurface)) {
    PellarLock lock;
    const int index = FindSlot(c, data->lpDDSurface);
    if (index >= 0) {
      // The host releases its GL objects in the context that is current, so the device is bound
      // before Unmake.
      PELLAR_SDLGL_MakeCurrent(c);
      Unmake(c, c->slots[index]);
      // Leaving the device forces a full bind before the next drawing, instead of a short path
      // that still relies on the slot cleared below.
      if (index == c->current) PELLAR_SDLGL_KillCurrent(c);
      DestroySlot(c, index);
      glFlush();
    }
  }
  // Called last, because finding the slot needs the surface's bitmap or texture name.
  return earlierDestroySurface(data);
}

// Keeps each depth slot with the buffer role it served. If front 2 has no depth and back 5 is
// linked to 6, then afterwards 2 and 6 are linked and 5 holds -1.
void ExchangeDepthPartners(GLContextRecord* c, int a, int b) {
  const int za = c->slots[a].link, zb = c->slots[b].link;
  c->slots[a].link = zb;
  c->slots[b].link = za;
  if (zb >= 0) c->slots[zb].link = a;
  if (za >= 0) c->slots[za].link = b;
}

DWORD WrappedFlip(DDHAL_FLIPDATA* data) {
  if (!is_3d_allowed) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
  }
  PellarLock lock;
  DDRAWI_DDRAWSURFACE_LCL* front = data->lpSurfCurr;
  DDRAWI_DDRAWSURFACE_LCL* back = data->lpSurfTarg;
  GLContextRecord* c = DeviceOf(front);
  const int frontSlot = c && (front->ddsCaps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER))
                            ? FindSlot(c, front)
                            : -1;
  // Surfaces without a device or slot, and targets the host made off screen, are not shown through
  // the GL window buffers, so the earlier flip handles them.
  if (frontSlot < 0 || (c->slots[frontSlot].flags & kSlotMade)) return earlierFlip(data);

  const int backSlot = FindSlot(c, back);
  DDRAWI_DDRAWSURFACE_LCL* oldTarget = c->renderTarget;
  // The back surface becomes the target for the length of the flip when it was not already; the
  // former target is put back afterwards.
  const bool retarget = back != nullptr && back != oldTarget;
  if (retarget) PELLAR_SDLGL_MakeTarget(c, back);
  PELLAR_SDLGL_MakeCurrent(c);
  // The interval is 0 when an immediate flip is asked for and ForceVSync is off, otherwise 1. The
  // last value is kept in bUseVBlank so the context parameter is set only on a change.
  const std::int32_t interval = (pellaroptions.ForceVSync || data->dwFlags != DDFLIP_INTERVAL_IMMEDIATE) ? 1 : 0;
  if (interval != bUseVBlank) {
    bUseVBlank = interval;
    const GLint value = interval;
    mac::CGLSetParameter(masterCGLContextObj, mac::kCGLCPSwapInterval, &value);
  }
  PELLAR_DisplayFPS(c, &c->slots[frontSlot]);
  const BOOL flipped = PELLAR_SDLGL_host.FlipTarget
                           ? PELLAR_SDLGL_host.FlipTarget(c->device, c, front, back,
                                                          backSlot >= 0 ? c->slots[backSlot].hostData : nullptr,
                                                          c->slots[frontSlot].hostData, 0)
                           : TRUE;
  // A host that returns FALSE suppresses the swap alone; the target is still restored and the
  // roles below still change.
  if (flipped) {
    if (pellaroptions.Enable3D) {
      SDL_GL_SwapBuffers();
    } else if (SDL_Surface* screen = SDL_GetVideoSurface()) {
      // With all four numbers zero, SDL updates the whole screen.
      SDL_UpdateRect(screen, 0, 0, 0, 0);
    }
  }
  if (retarget && oldTarget) {
    PELLAR_SDLGL_MakeTarget(c, oldTarget);
    PELLAR_SDLGL_MakeCurrent(c);
  }
  PELLAR_SDLGL_FlushCurrent(c, TRUE);
  // The two slots trade front and back roles, and a second flip trades them back. One slot in both
  // places must be toggled once, since a second toggle would undo the first.
  c->slots[frontSlot].flags ^= kSlotBackBuffer;
  if (backSlot >= 0 && backSlot != frontSlot) {
    c->slots[backSlot].flags ^= kSlotBackBuffer;
    ExchangeDepthPartners(c, frontSlot, backSlot);
  }
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

}  // namespace
