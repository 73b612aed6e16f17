/*
 * Implements a Direct3D 8 device in plain memory, with textures whose levels are byte arrays. A
 * device owns a State holding the configured behaviour and a log of calls, and shares it with the
 * Direct3D objects and textures it creates, so these keep working after the device is released.
 * Calls consult that behaviour to fail or return null on request. CreateTexture builds the level
 * chain, GetSurfaceLevel and LockRect give access to it, and the free functions at the end inspect
 * references, locks and contents.
 */
#include "wine/d3d8_standin.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace wine::d3d8 {
namespace {

std::atomic<long> liveObjects{0};

// Nothing a stand-in texture holds may exceed this many bytes; larger requests
// fail as a real device out of memory would.
constexpr std::uint64_t kMaxTextureBytes = 512ull << 20;

bool IsDxt(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Bits per texel, also for the block formats, where a 4x4 block at 4 bits takes 8 bytes. Zero
// marks an unsupported format, which CheckDeviceFormat and CreateTexture rely on to refuse it.
UINT BitsPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: return 8;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_G16R16:
    case D3DFMT_X8L8V8U8: case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_W11V11U10:
    case D3DFMT_A2W10V10U10: return 32;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5: return 16;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4: return 8;
    default: return 0;
  }
}

struct State {
  StandInBehaviour behaviour;
  StandInLog log;
};

// Reference counting shared by the device, the Direct3D object and textures; each
// object counts as alive from construction to its last release.
template <typename Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Copied out first because refs_ is gone once the object has deleted itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RefCounted() { ++liveObjects; }
  ~RefCounted() override { --liveObjects; }

 private:
  // Starts at one: whoever creates the object owns that reference and must release it.
  ULONG refs_ = 1;
};

// A selector names one level or, as kEveryLevel, all of them. Any other negative value matches
// none, and the sign test keeps it from turning into a huge level number in the cast.
bool Hits(int selector, UINT level) {
  return selector == kEveryLevel || (selector >= 0 && static_cast<UINT>(selector) == level);
}

class Texture;

// One level of a texture. The texture owns it through a unique_ptr and it points back with a plain
// pointer, so there is no ownership cycle. The 0xCD fill gives bytes that were never written, row
// padding included, a recognisable value.
class Surface final : public IDirect3DSurface8 {
 public:
  Surface(Texture* owner, UINT level, D3DFORMAT format, UINT width, UINT height, UINT pitch, UINT rows)
      : owner_(owner), level_(level), format_(format), width_(width), height_(height), pitch_(pitch), rows_(rows),
        bytes_(static_cast<std::size_t>(pitch) * rows, BYTE{0xCD}) {}

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  LevelView View() { return {format_, width_, height_, pitch_, rows_, bytes_}; }
  // References taken on this surface alone; each is also counted in the owning texture, which is
  // what keeps both alive.
  int refs = 0;
  bool locked = false;

 private:
  Texture* owner_;
  UINT level_;
  D3DFORMAT format_;
  UINT width_, height_, pitch_, rows_;
  std::vector<BYTE> bytes_;
};

class Texture final : public RefCounted<IDirect3DTexture8> {
 public:
  Texture(std::shared_ptr<State> state, DWORD usage, D3DPOOL pool) : state_(std::move(state)), usage_(usage), pool_(pool) {}

  // The new level's index is the current number of levels, so levels must be added from the
  // largest down.
  void AddLevel(D3DFORMAT format, UINT width, UINT height, UINT pitch, UINT rows) {
    levels_.push_back(std::make_unique<Surface>(this, static_cast<UINT>(levels_.size()), format, width, height, pitch, rows));
  }

  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
  }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override {
    if (surface == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
    const StandInBehaviour& b = state_->behaviour;
    // A configured failure wins over a configured null. Neither path takes a reference, so the
    // caller has nothing to release.
    if (Hits(b.failSurfaceLevel, level)) {
      *surface = nullptr;
      return b.surfaceLevelResult;
    }
    if (Hits(b.nullSurfaceLevel, level)) {
      *surface = nullptr;
      // Reports success with a null surface, which lets a caller's handling of that combination be
      // exercised.
      return D3D_OK;
    }
    levels_[level]->AddRef();
    *surface = levels_[level].get();
    return D3D_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(locked, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
  }

  const StandInBehaviour& behaviour() const { return state_->behaviour; }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  Surface& level(UINT i) { return *levels_.at(i); }
  UINT levelCount() const { return static_cast<UINT>(levels_.size()); }

 private:
  std::shared_ptr<State> state_;
  DWORD usage_;
  D3DPOOL pool_;
  std::vector<std::unique_ptr<Surface>> levels_;
};

// A surface of a texture shares the texture's lifetime: its references keep the
// texture alive.
ULONG Surface::AddRef() {
  ++refs;
  return owner_->AddRef();
}

ULONG Surface::Release() {
  if (refs <= 0) throw std::logic_error("surface released more often than referenced");
  // The surface's own count must drop before the texture's, because the texture's last release
  // destroys this object.
  --refs;
  return owner_->Release();  // may destroy this surface: nothing may follow
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, owner_->usage(), owner_->pool(),
                          static_cast<UINT>(bytes_.size()), D3DMULTISAMPLE_NONE, width_, height_};
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  // A level can be locked once at a time; a second lock fails until UnlockRect.
  if (out == nullptr || locked) return D3DERR_INVALIDCALL;
  const StandInBehaviour& b = owner_->behaviour();
  if (Hits(b.failLockLevel, level_)) return b.lockResult;
  std::size_t offset = 0;
  if (rect != nullptr) {
    // The rectangle must be non-empty and lie inside the level. The sign tests come first, so the
    // casts to unsigned below only see positive values.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > width_ || static_cast<UINT>(rect->bottom) > height_) {
      return D3DERR_INVALIDCALL;
    }
    UINT bpp = BitsPerPixel(format_);
    if (IsDxt(format_)) {
      // Block formats are addressed by whole 4x4 blocks, so the left and top edges must fall on a
      // block boundary. The right and bottom edges are not held to this.
      if (rect->left % 4 != 0 || rect->top % 4 != 0) return D3DERR_INVALIDCALL;
      // A block takes bpp * 2 bytes. For DXT1 at left 8, top 4, this is one row of blocks plus 2 *
      // 4 * 2 = 16 bytes.
      offset = static_cast<std::size_t>(rect->top / 4) * pitch_ + static_cast<std::size_t>(rect->left / 4) * bpp * 2;
    } else {
      offset = static_cast<std::size_t>(rect->top) * pitch_ + static_cast<std::size_t>(rect->left) * bpp / 8;
    }
  }
  // Set even when the bits are about to be reported as null, so such a lock still has to be
  // undone. The failures above leave it unset.
  locked = true;
  out->Pitch = static_cast<INT>(pitch_);
  out->pBits = Hits(b.nullBitsLevel, level_) ? nullptr : bytes_.data() + offset;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

class Direct3D final : public RefCounted<IDirect3D8> {
 public:
  explicit Direct3D(std::shared_ptr<State> state) : state_(std::move(state)) {}
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (mode == nullptr || adapter != 0) return D3DERR_INVALIDCALL;
    if (FAILED(state_->behaviour.displayModeResult)) return state_->behaviour.displayModeResult;
    *mode = D3DDISPLAYMODE{1024, 768, 60, state_->behaviour.displayFormat};
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE type, D3DFORMAT checkFormat) override {
    // Logged before any check, so the log also shows the queries that are refused.
    state_->log.checkDeviceFormat.push_back({adapter, deviceType, adapterFormat, usage, type, checkFormat});
    if (adapter != 0) return D3DERR_INVALIDCALL;
    const auto& refused = state_->behaviour.refusedFormats;
    if (BitsPerPixel(checkFormat) == 0 || std::find(refused.begin(), refused.end(), checkFormat) != refused.end()) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }

 private:
  std::shared_ptr<State> state_;
};

class Device final : public RefCounted<IDirect3DDevice8> {
 public:
  Device() : state_(std::make_shared<State>()) {}
  HRESULT GetDirect3D(IDirect3D8** d3d) override {
    if (d3d == nullptr) return D3DERR_INVALIDCALL;
    *d3d = nullptr;
    if (FAILED(state_->behaviour.getDirect3DResult)) return state_->behaviour.getDirect3DResult;
    *d3d = new Direct3D(state_);
    return D3D_OK;
  }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** out) override {
    state_->log.createTexture.push_back({width, height, levels, usage, format, pool});
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (FAILED(state_->behaviour.createTextureResult)) return state_->behaviour.createTextureResult;
    if (width == 0 || height == 0 || BitsPerPixel(format) == 0) return D3DERR_INVALIDCALL;
    UINT chain = 1;
    // Counts levels by halving both sides, each held at 1, until both are 1. For 8x2 the sizes are
    // 8x2, 4x1, 2x1 and 1x1, so the chain is 4.
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++chain;
    // Zero asks for the full chain; asking for more levels than the chain has is refused.
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;

    const UINT padding = state_->behaviour.rowPadding;
    // Summed in 64 bits and compared with the limit before anything is allocated, so an oversized
    // request fails without touching memory.
    std::uint64_t total = 0;
    for (UINT l = 0; l < levels; ++l) {
      UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
      total += (static_cast<std::uint64_t>(TightPitch(format, w)) + padding) * StorageRows(format, h);
    }
    if (total > kMaxTextureBytes) return D3DERR_OUTOFVIDEOMEMORY;

    auto* texture = new Texture(state_, usage, pool);
    for (UINT l = 0; l < levels; ++l) {
      UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
      // Padding is added to each row's pitch, so a caller that assumes tightly packed rows reads
      // or writes the wrong bytes when it is not zero.
      texture->AddLevel(format, w, h, TightPitch(format, w) + padding, StorageRows(format, h));
    }
    *out = texture;
    return D3D_OK;
  }

  State& state() { return *state_; }

 private:
  std::shared_ptr<State> state_;
};

Texture& AsTexture(IDirect3DTexture8* texture) {
  // The cast also gives null for a null pointer, so that throws as well.
  auto* t = dynamic_cast<Texture*>(texture);
  if (t == nullptr) throw std::invalid_argument("not a stand-in texture");
  return *t;
}

Device& AsDevice(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<Device*>(device);
  if (d == nullptr) throw std::invalid_argument("not a stand-in device");
  return *d;
}

}  // namespace

IDirect3DDevice8* CreateStandInDevice() { return new Device(); }
StandInBehaviour& Behaviour(IDirect3DDevice8* device) { return AsDevice(device).state().behaviour; }
StandInLog& Log(IDirect3DDevice8* device) { return AsDevice(device).state().log; }

// Bytes in a row without padding; a row of a block format is a row of blocks. DXT1 at width 5
// needs 2 blocks, 16 bytes, and a 16-bit format at width 3 needs 6 bytes.
UINT TightPitch(D3DFORMAT format, UINT width) {
  UINT bpp = BitsPerPixel(format);
  if (IsDxt(format)) return std::max(1u, (width + 3) / 4) * bpp * 2;  // 8 or 16 bytes per block
  return static_cast<UINT>((static_cast<std::uint64_t>(width) * bpp + 7) / 8);
}

// Rows in memory rather than texels: a block format of height 5 has 2 rows, and one of height 2
// still has 1.
UINT StorageRows(D3DFORMAT format, UINT height) {
  return IsDxt(format) ? std::max(1u, (height + 3) / 4) : height;
}

// Reads the level without locking it, and throws if the level does not exist.
LevelView Level(IDirect3DTexture8* texture, UINT level) { return AsTexture(texture).level(level).View(); }

int OutstandingSurfaceRefs(IDirect3DTexture8* texture) {
  Texture& t = AsTexture(texture);
  int n = 0;
  for (UINT l = 0; l < t.levelCount(); ++l) n += t.level(l).refs;
  return n;
}

int OutstandingLocks(IDirect3DTexture8* texture) {
  Texture& t = AsTexture(texture);
  int n = 0;
  for (UINT l = 0; l < t.levelCount(); ++l) n += t.level(l).locked ? 1 : 0;
  return n;
}

long LiveObjects() { return liveObjects.load(); }

// Reads the count by raising it and lowering it again. The caller must hold a reference, so the
// release cannot be the last one.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace wine::d3d8
