// Internal interface of the texture-file front: file sniffing, image information
// and the TGA, DDS, PNG and JPEG readers that fill a freshly created texture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "texmo_private.h"
#include "wine/debug.h"

namespace texmo {

// Bounds-checked little-endian reads over untrusted bytes. Every read checks
// `n > size - pos` so that no offset arithmetic can wrap.
class ByteReader {
 public:
  explicit ByteReader(std::span<const BYTE> data) : data_(data) {}
  std::size_t Pos() const { return pos_; }
  std::size_t Remaining() const { return data_.size() - pos_; }
  bool Seek(std::size_t pos) {
    if (pos > data_.size()) return false;
    pos_ = pos;
    return true;
  }
  bool Skip(std::size_t n) {
    if (n > Remaining()) return false;
    pos_ += n;
    return true;
  }
  bool Take(std::size_t n, std::span<const BYTE>* out) {
    if (n > Remaining()) return false;
    *out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(DWORD* v) {
    if (Remaining() < 1) return false;
    *v = data_[pos_++];
    return true;
  }
  bool U16(DWORD* v) {
    if (Remaining() < 2) return false;
    *v = DWORD(data_[pos_]) | DWORD(data_[pos_ + 1]) << 8;
    pos_ += 2;
    return true;
  }
  bool U32(DWORD* v) {
    if (Remaining() < 4) return false;
    *v = DWORD(data_[pos_]) | DWORD(data_[pos_ + 1]) << 8 | DWORD(data_[pos_ + 2]) << 16 | DWORD(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
  }
  bool U32Be(DWORD* v) {
    if (Remaining() < 4) return false;
    *v = DWORD(data_[pos_]) << 24 | DWORD(data_[pos_ + 1]) << 16 | DWORD(data_[pos_ + 2]) << 8 | DWORD(data_[pos_ + 3]);
    pos_ += 4;
    return true;
  }

 private:
  std::span<const BYTE> data_;
  std::size_t pos_ = 0;
};

inline DWORD ReadLe16(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8; }
inline DWORD ReadLe32(const BYTE* p) { return ReadLe16(p) | ReadLe16(p + 2) << 16; }

// ---- File sniffing and headers.

constexpr std::size_t kDdsHeaderEnd = 128;  // magic + 124-byte header
constexpr std::size_t kTgaHeaderSize = 18;
constexpr std::size_t kTgaFooterSize = 26;

// The PNG and JPEG readers refuse images with a wider or taller side than this,
// far above any texture a device makes, before the decoders allocate for them.
constexpr UINT kMaxImageSide = 16384;

// TGA file information; area pointers are null when absent or outside the data.
struct TgaFileInfo {
  bool hasFooter = false;
  const BYTE* header = nullptr;
  const BYTE* footer = nullptr;
  const BYTE* extensionArea = nullptr;
  const BYTE* developerArea = nullptr;
  unsigned alphaBits = 0;
  BYTE alphaMask = 0;
};
bool d3dx_read_tga_file_info(const BYTE* data, UINT size, TgaFileInfo* tga);

struct DdsHeaderFields {
  DWORD flags, height, width, pitch, depth, mipCount;
  DDS_PIXELFORMAT format;
  DWORD caps, caps2;
};
// Checks and reads the DDS header into info (and, when given, the raw fields).
HRESULT d3dx_dds_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info, DdsHeaderFields* fields = nullptr);

// ---- Level access shared by the readers.

// One texture level taken with GetSurfaceLevel and, once Lock succeeds, locked;
// both are undone on every path (the lock first).
class LevelLock {
 public:
  HRESULT Take(IDirect3DTexture8* texture, UINT level);
  void Adopt(IDirect3DSurface8* surface);  // takes a reference of its own
  HRESULT Describe() { return surface_->GetDesc(&desc); }
  HRESULT Lock();  // whole surface, no flags; fails without bits
  void Reset() {
    lock_.reset();
    surface_.reset();
  }
  const D3DLOCKED_RECT& rect() const { return lock_->rect(); }

  D3DSURFACE_DESC desc{};

 private:
  SurfacePtr surface_;
  std::optional<SurfaceLock> lock_;
};

// Takes decoded ARGB rows, top row first, into a locked level in the level's
// format, or gathers them into bands of 4 rows and encodes DXT blocks. Every
// write is clipped to the level: a level smaller than the image (or of another
// shape) receives the overlapping top-left part only.
//
// A decoder asks Row(y) where to put row y and then calls Commit(y). When the
// level stores ARGB words and holds the whole row, Row(y) is the level's own row
// and nothing is copied.
class RowSink {
 public:
  RowSink(LevelLock& level, const PixelFormatDesc& target, UINT imageWidth, UINT imageHeight);
  // Allocates the row and band buffers; false when that fails.
  bool Prepare();
  bool Compressing() const { return dxt_; }
  std::size_t BandBytes() const { return std::size_t(width_) * 16; }
  // Room for imageWidth ARGB words of row y; rows go in order 0, 1, ...
  DWORD* Row(UINT y);
  void Commit(UINT y);

 private:
  void EncodeBand(UINT top, UINT rows);

  LevelLock& level_;
  const PixelFormatDesc& target_;
  RowWriter writer_;
  UINT width_, height_;
  bool dxt_;
  bool direct_ = false;
  std::vector<DWORD> row_;
  std::vector<DWORD> band_;
};

// ---- The readers.

// True when the data can hold the pixel bytes of a depth the reader decodes.
bool d3dx_tga_holds_pixels(const BYTE* data, UINT size);
HRESULT d3dx_tga_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO* info, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture, DWORD scratch);
// Decodes one stored row of `width` pixels from src into argb; returns the
// source pointer after the row. The caller picks the stored row for each
// texture row and has checked that it lies in the data.
const BYTE* d3dx_tga_read_line(UINT width, const TgaFileInfo* tga, const DWORD* palette, const BYTE* src, DWORD* argb);

// True when the data holds the first level's bytes, which the reader reads or
// steps over; false as well for a level of no pixels, which no texture matches.
bool d3dx_dds_holds_first_level(const BYTE* data, UINT size);
HRESULT d3dx_dds_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO* info, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture, IDirect3DSurface8* targetSurface, UINT mipLevels, UINT skip);
// Byte size of one stored level; UINT64_MAX when it does not fit in 64 bits.
std::uint64_t d3dx_calcLevelSize(UINT width, UINT height, UINT depth, const PixelFormatDesc& desc);

HRESULT d3dx_png_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info);
HRESULT d3dx_png_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO* info, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture);

HRESULT d3dx_jpg_read(const BYTE* data, UINT size, D3DXIMAGE_INFO* info, const PixelFormatDesc* target,
                      IDirect3DTexture8* texture, DWORD scratch);

}  // namespace texmo
