// Execute buffers and the shared vertex pool: one large block that the GL is
// told about (Apple's vertex array range), carved into 32-byte aligned pieces
// for the host's Direct3D, and the table of driver functions it finds by GUID.
// The pool's words and counters change under the driver lock: devices on
// several threads allocate and free at once.
#include <climits>
#include <cstdint>
#include <cstring>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/memory.h"

WINE_DEFAULT_DEBUG_CHANNEL(pellar);

DDHAL_DDEXEBUFCALLBACKS PELLAR_SDLGL_exebufcallbacks = {
    sizeof(DDHAL_DDEXEBUFCALLBACKS), 0x1F, PELLAR_SDLGL_CanCreateEB, nullptr, nullptr, nullptr, nullptr};

WINEGL_D3DCALLBACKS PELLAR_SDLGL_D3D_driver_callbacks = {sizeof(WINEGL_D3DCALLBACKS),
                                                        {},
                                                        PELLAR_SDLGL_D3dRenderLock,
                                                        PELLAR_SDLGL_D3dRenderUnlock,
                                                        PELLAR_SDLGL_D3dRenderArea,
                                                        {},
                                                        PELLAR_GL_D3dHaveAGP,
                                                        PELLAR_GL_D3dHaveVBO,
                                                        PELLAR_GL_D3dAllocAGP,
                                                        PELLAR_GL_D3dFreeAGP,
                                                        PELLAR_GL_D3dFlushAGP,
                                                        PELLAR_GL_D3dEnableRenderAGP,
                                                        PELLAR_GL_D3dDisableRenderAGP,
                                                        PELLAR_SDLGL_D3dSetDrawCallbacks,
                                                        PELLAR_SDLGL_D3dSetTargetCallbacks,
                                                        PELLAR_SDLGL_D3dEnableMultiSample};

namespace {

std::int32_t agp_alloc = 0;
std::int32_t agp_refs = 0;
std::byte* agp_ptr = nullptr;
std::size_t agp_size = 0;
HANDLE agp_heap = nullptr;
// Each new block gets a new number; a device whose range has another number
// tells its GL about the block again.
DWORD agp_generation = 0;

constexpr std::size_t kAlign = 32;
// Room before each piece for the address of its heap block (pointer-sized here).
constexpr std::size_t kHeader = sizeof(void*);
constexpr std::size_t kSlack = 67;  // kAlign - 1 + kHeader fits in it
static_assert(kAlign - 1 + kHeader <= kSlack);

void SetUpRange(GLContextRecord* c) {
  if (c == nullptr || agp_ptr == nullptr || c->agpRangeSet == agp_generation) return;
  PELLAR_SDLGL_MakeCurrent(c);
  glVertexArrayRangeAPPLE(static_cast<GLsizei>(agp_size), agp_ptr);
  glVertexArrayParameteriAPPLE(mac::kVertexArrayStorageHintAPPLE, static_cast<GLint>(mac::kStorageSharedAPPLE));
  c->agpRangeSet = agp_generation;
}

void SetUpPool(GLContextRecord* c) {
  agp_alloc = 1;
  if (pellaroptions.AGPVertexRam == 0) return;
  // The range length is a GLsizei: a pool of 2 GiB or more cannot be described.
  const long long megabytes = pellaroptions.AGPVertexRam;
  if (megabytes > 0 && megabytes < (INT_MAX >> 20)) {
    if (c) PELLAR_SDLGL_MakeCurrent(c);
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    if (void* block = wine::VirtualAlloc(nullptr, bytes, wine::MEM_COMMIT | wine::MEM_RESERVE, wine::PAGE_READWRITE)) {
      agp_heap = wine::RtlCreateHeap(0x4000000, block, bytes, bytes, nullptr, nullptr);
      if (agp_heap) {
        agp_ptr = static_cast<std::byte*>(block);
        agp_size = bytes;
        ++agp_generation;
        return;
      }
      wine::VirtualFree(block, 0, wine::MEM_RELEASE);
    }
  }
  ERR("no AGP memory could be allocated\n");
  ERR("- may use system memory instead, which may reduce performance\n");
  agp_size = 0;
}

void LetGo(GLContextRecord* c) {
  if (agp_refs > 0) --agp_refs;
  if (agp_refs != 0 || !agp_alloc) return;
  if (agp_ptr == nullptr) {
    agp_alloc = 0;  // a failed attempt: the next allocation tries again
    return;
  }
  if (c == nullptr) return;  // without a device the block stays, and is used again
  wine::RtlDestroyHeap(agp_heap);
  PELLAR_SDLGL_MakeCurrent(c);
  wine::VirtualFree(agp_ptr, 0, wine::MEM_RELEASE);
  agp_heap = nullptr;
  agp_ptr = nullptr;
  agp_size = 0;
  agp_alloc = 0;
}

GLContextRecord* Live(LPVOID context) { return PELLAR_SDLGL_LiveContext(reinterpret_cast<UINT_PTR>(context)); }

}  // namespace

DWORD PELLAR_SDLGL_CanCreateEB(DDHAL_CANCREATESURFACEDATA* data) {
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

BOOL PELLAR_GL_D3dHaveAGP() { return pellaroptions.NV_VAR == 0; }
BOOL PELLAR_GL_D3dHaveVBO() { return pellaroptions.ARB_VBO == 0; }

LPVOID PELLAR_GL_D3dAllocAGP(LPVOID context, std::size_t size) {
  if (pellaroptions.NV_VAR) return nullptr;
  PellarLock lock;
  GLContextRecord* c = Live(context);
  if (!agp_alloc) SetUpPool(c);
  SetUpRange(c);
  if (agp_ptr == nullptr || size > agp_size) return nullptr;
  auto* raw = static_cast<std::byte*>(wine::RtlAllocateHeap(agp_heap, 0, size + kSlack));
  if (raw == nullptr) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + kHeader;
  auto* aligned = reinterpret_cast<std::byte*>((start + kAlign - 1) & ~(std::uintptr_t{kAlign} - 1));
  std::memcpy(aligned - kHeader, &raw, kHeader);
  ++agp_refs;
  return aligned;
}

void PELLAR_GL_D3dFreeAGP(LPVOID context, LPVOID address) {
  if (pellaroptions.NV_VAR || address == nullptr) return;
  PellarLock lock;
  if (agp_heap == nullptr) return;
  std::byte* raw = nullptr;
  std::memcpy(&raw, static_cast<std::byte*>(address) - kHeader, kHeader);
  if (!wine::RtlFreeHeap(agp_heap, 0, raw)) return;  // not a piece of the pool
  LetGo(Live(context));
}

void PELLAR_GL_D3dFlushAGP(LPVOID, std::size_t length, LPVOID address) {
  glFlushVertexArrayRangeAPPLE(static_cast<GLsizei>(length), address);
}

void PELLAR_GL_D3dEnableRenderAGP(LPVOID context) {
  if (pellaroptions.NV_VAR) return;
  PellarLock lock;
  if (!agp_alloc || agp_ptr == nullptr) return;
  SetUpRange(Live(context));
  mac::EnableClientState(mac::kVertexArrayRangeAPPLE);
}

void PELLAR_GL_D3dDisableRenderAGP(LPVOID) {
  if (pellaroptions.NV_VAR) return;
  PellarLock lock;
  if (!agp_alloc || agp_ptr == nullptr) return;
  mac::DisableClientState(mac::kVertexArrayRangeAPPLE);
}

void PELLAR_GL_AGP_Context_Create(GLContextRecord* c) {
  PellarLock lock;
  ++agp_refs;
  c->agpUser = 1;
  SetUpRange(c);
}

void PELLAR_GL_AGP_Context_Destroy(GLContextRecord* c) {
  PellarLock lock;
  if (!c->agpUser) return;
  c->agpUser = 0;
  LetGo(c);
}
