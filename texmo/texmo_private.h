// What the parts of texmo share: the pixel format tables, the one-ARGB-word pixel
// model with its per-format reader and writer, level conversion, mip filtering,
// the DXT block codec and the binding of the optional DXT codec library.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "qv/qv.h"
#include "texmo/texmo.h"
#include "win32/libloader.h"

// ---- pixel formats (utils.cpp) ----------------------------------------------

// One row of pixel_format_table. Only format and bpp are read; the masks and
// shifts are carried as stored.
struct PixelFormatDesc {
  D3DFORMAT format;
  DWORD one;
  DWORD bpp;  // bits per pixel
  DWORD masks[4];  // R, G, B, A
  INT shifts[4];
};
inline constexpr std::size_t kPixelFormatCount = 19;
extern const PixelFormatDesc pixel_format_table[kPixelFormatCount];
// The row for the format, or null.
const PixelFormatDesc* find_pixel_format(D3DFORMAT format);

// DDS pixel format record: eight little-endian 32-bit words.
struct DDS_PIXELFORMAT {
  DWORD size;
  DWORD flags;
  DWORD fourCC;
  DWORD rgbBitCount;
  DWORD rBitMask;
  DWORD gBitMask;
  DWORD bBitMask;
  DWORD aBitMask;
};
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
inline constexpr DWORD DDPF_ALPHA = 0x2;
inline constexpr DWORD DDPF_FOURCC = 0x4;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr DWORD DDPF_RGB = 0x40;
inline constexpr DWORD DDPF_ZBUFFER = 0x400;
inline constexpr DWORD DDPF_STENCILBUFFER = 0x4000;
inline constexpr DWORD DDPF_LUMINANCE = 0x20000;
inline constexpr DWORD DDPF_BUMPLUMINANCE = 0x40000;
inline constexpr DWORD DDPF_BUMPDUDV = 0x80000;
inline constexpr DWORD DDPF_D3DFORMAT = 0x200000;  // the fourCC field holds a D3DFORMAT number

// Indexed by D3DFORMAT value; formats without an entry are all zero.
inline constexpr std::size_t kDdsFormatCount = 120;
extern const std::array<DDS_PIXELFORMAT, kDdsFormatCount> fmts;
D3DFORMAT find_d3d_format(const DDS_PIXELFORMAT& pf);

// Name of a D3DXIMAGE_FILEFORMAT value for messages.
const char* debugd3dx_iff(DWORD fileFormat);

bool is_dxt_format(D3DFORMAT format);
// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2 to DXT5.
UINT dxt_block_bytes(D3DFORMAT format);
// Tight bytes per storage row of a level (a row of 4x4 blocks for DXT).
std::size_t level_row_bytes(const PixelFormatDesc& desc, UINT width);
// Storage rows of a level: pixel rows, or rows of 4x4 blocks for DXT.
UINT level_rows(const PixelFormatDesc& desc, UINT height);

// ---- the pixel model (utils.cpp) -------------------------------------------
// Every pixel passes through one 32-bit ARGB word: alpha 24-31, red 16-23,
// green 8-15, blue 0-7. Formats without a rule read as `fallback` and are not
// written.
inline constexpr DWORD kUnreadablePixel = 0xFFFFFFFF;  // readers' default
inline constexpr DWORD kMagentaPixel = 0xFFFF00FF;     // what conversion and filtering read instead

DWORD read_pixel(D3DFORMAT format, const BYTE* row, UINT x, DWORD fallback = kUnreadablePixel);
void write_pixel(D3DFORMAT format, BYTE* row, UINT x, DWORD argb);

// Start of row y of a locked level.
inline BYTE* level_row(const D3DLOCKED_RECT& rect, UINT y) {
  return static_cast<BYTE*>(rect.pBits) + static_cast<std::ptrdiff_t>(y) * rect.Pitch;
}
// Pixel (x, y) of a locked level.
inline DWORD read_pixel(D3DFORMAT format, const D3DLOCKED_RECT& rect, UINT x, UINT y,
                        DWORD fallback = kUnreadablePixel) {
  return read_pixel(format, level_row(rect, y), x, fallback);
}
inline void write_pixel(D3DFORMAT format, const D3DLOCKED_RECT& rect, UINT x, UINT y, DWORD argb) {
  write_pixel(format, level_row(rect, y), x, argb);
}

// Whole rows at once, for the loops that convert and filter levels: a reader turns
// `width` stored pixels into ARGB words, a writer the reverse. Null for a format
// without a rule.
using RowReader = void (*)(const BYTE* row, UINT width, DWORD* out);
using RowWriter = void (*)(BYTE* row, UINT width, const DWORD* in);
RowReader row_reader(D3DFORMAT format);
RowWriter row_writer(D3DFORMAT format);

// ---- surface ownership -------------------------------------------------------

// One reference to a surface, released on scope exit.
class SurfacePtr {
 public:
  SurfacePtr() = default;
  explicit SurfacePtr(IDirect3DSurface8* surface) : surface_(surface) {}
  SurfacePtr(SurfacePtr&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
  SurfacePtr& operator=(SurfacePtr&& other) noexcept {
    if (this != &other) {
      reset();
      surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
  }
  ~SurfacePtr() { reset(); }
  void reset() {
    if (surface_ != nullptr) std::exchange(surface_, nullptr)->Release();
  }
  IDirect3DSurface8* get() const { return surface_; }
  IDirect3DSurface8* operator->() const { return surface_; }
  explicit operator bool() const { return surface_ != nullptr; }
  // For GetSurfaceLevel: drops the current reference and receives a new one.
  IDirect3DSurface8** out() {
    reset();
    return &surface_;
  }

 private:
  IDirect3DSurface8* surface_ = nullptr;
};

// A locked surface, unlocked on scope exit. `ok()` is false when the lock failed
// or gave no bits.
class SurfaceLock {
 public:
  SurfaceLock(IDirect3DSurface8* surface, DWORD flags) : surface_(surface) {
    result_ = surface->LockRect(&rect_, nullptr, flags);
    if (FAILED(result_)) {
      surface_ = nullptr;
      rect_ = {};
    }
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  ~SurfaceLock() {
    if (surface_ != nullptr) surface_->UnlockRect();
  }
  bool ok() const { return surface_ != nullptr && rect_.pBits != nullptr; }
  HRESULT result() const { return result_; }
  const D3DLOCKED_RECT& rect() const { return rect_; }

 private:
  IDirect3DSurface8* surface_;
  D3DLOCKED_RECT rect_{};
  HRESULT result_;
};

// ---- conversion and filtering (utils.cpp) ----------------------------------

struct LevelRecord {
  UINT width;
  UINT height;
  D3DFORMAT srcFormat;
};

// Converts one level of width x height from src (in level.srcFormat) into dst (in
// dstDesc.format). The caller guarantees that both rectangles hold the whole level
// at their pitches: level_rows() rows of level_row_bytes() bytes each.
void d3dx_convertUncompressedTexture(D3DLOCKED_RECT dst, const PixelFormatDesc& dstDesc, D3DLOCKED_RECT src,
                                     const LevelRecord& level);

// Fills levels srcLevel + 1 .. count - 1 of the texture, each from the level above,
// with a 2x2 box filter. Always D3D_OK; a nonzero reserved argument does nothing.
HRESULT d3dx_filter2DTexture(IDirect3DTexture8* texture, UINT reserved, UINT srcLevel, DWORD filter,
                             BOOL allowCompressed);

// ---- DXT block codec (s3tc.cpp) --------------------------------------------

// Decodes the 4x4 block whose top-left pixel is (x, y) of a locked DXT level.
void read_dxt_pixelblock(const D3DLOCKED_RECT& level, const PixelFormatDesc& desc, UINT x, UINT y,
                         std::span<DWORD, 16> out);
// The same from the block's bytes (8 for DXT1, 16 for the others).
void decode_dxt_block(const BYTE* block, D3DFORMAT format, std::span<DWORD, 16> out);
// Encodes 16 pixels with the endpoints a and b; `transparent` selects DXT1's
// three-colour mode with index 3 for pixels of alpha 127 or less.
void write_dxt_pixelblock(BYTE* block, const PixelFormatDesc& desc, std::span<const DWORD, 16> pixels, DWORD a,
                          DWORD b, bool transparent);
// Chooses the endpoints by exhaustive search over the block's own pixels and
// encodes the block whose top-left pixel is (x, y). keepAlpha false makes every
// pixel opaque first.
void write_dxt_pixelblock_optimal(const D3DLOCKED_RECT& level, const PixelFormatDesc& desc, UINT x, UINT y,
                                  std::span<const DWORD, 16> pixels, bool keepAlpha);
// Address of the block whose top-left pixel is (x, y).
inline BYTE* dxt_block_address(const D3DLOCKED_RECT& level, const PixelFormatDesc& desc, UINT x, UINT y) {
  return level_row(level, y / 4) + static_cast<std::size_t>(x) * desc.bpp / 2;
}

// ---- optional DXT codec library (s3tc.cpp) ---------------------------------

// Loaded library, or null; whether the library is used is decided by this alone.
extern HMODULE pSquishLib;
struct SquishEntries {
  QVCompressFn compress;
  QVCompressMaskedFn compressMasked;
  QVDecompressFn decompress;
  QVGetStorageRequirementsFn getStorageRequirements;
  QVCompressImageFn compressImage;
  QVDecompressImageFn decompressImage;
};
extern SquishEntries qv;
// Library flags of a DXT format: DXT1 1, DXT3 2, DXT5 4; others give 0 after an ERR message.
int GetSquishFmt(D3DFORMAT format);
// ARGB word <-> the library's R, G, B, A bytes (as a little-endian word): red and blue trade places.
inline DWORD swap_red_blue(DWORD p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }
