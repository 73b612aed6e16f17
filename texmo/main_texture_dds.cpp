// DDS reader: copies or converts the levels a file holds into the texture's levels,
// optionally stepping over the largest ones.
#include <algorithm>
#include <cstring>
#include <limits>

#include "main_texture.h"

// Fills texture levels from a DDS file in memory by walking the stored levels in order with one
// ByteReader. The reader starts behind the header, takes the palette if the format has one, steps
// over the levels to be skipped and then takes the bytes of each wanted level. Its position and
// the current width, height and depth must therefore advance together. A level is copied when
// source and target formats match and converted otherwise. A separate check applies the same
// offset and size rules to the first level without touching a texture.
WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

constexpr std::size_t kDdsPaletteBytes = 256 * 4;
// Larger than any UINT file size, so a size that overflowed fails the callers' bounds checks
// without a special case.
constexpr std::uint64_t kTooBig = std::numeric_limits<std::uint64_t>::max();

bool IsPaletted(D3DFORMAT f) { return f == D3DFMT_P8 || f == D3DFMT_A8P8; }

// Row by row, so that a level pitch wider than the stored rows is honoured.
void CopyRows(const D3DLOCKED_RECT& dst, const BYTE* src, std::size_t rowBytes, UINT rows) {
  for (UINT y = 0; y < rows; ++y) std::memcpy(level_row(dst, y), src + std::size_t(y) * rowBytes, rowBytes);
}

void d3dx_convertPalettedTexture(const D3DLOCKED_RECT& dst, const PixelFormatDesc& target, D3DFORMAT source,
                                 const BYTE* palette, const BYTE* src, UINT width, UINT height) {
  if (!palette) {
    ERR("Palette pointer is NULL!\n");
    return;
  }
  if (is_dxt_format(target.format)) return;
  const UINT step = source == D3DFMT_A8P8 ? 2 : 1;
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x, src += step) {
      // Entries are stored as R, G, B, A bytes: 10 20 30 40 (hex) becomes 0x40102030 for P8. A8P8
      // takes alpha from the byte after the index instead. Source rows follow each other without
      // padding.
      const BYTE* e = palette + 4 * src[0];
      const DWORD alpha = source == D3DFMT_A8P8 ? src[1] : e[3];
      write_pixel(target.format, dst, x, y, alpha << 24 | DWORD(e[0]) << 16 | DWORD(e[1]) << 8 | e[2]);
    }
}

}  // namespace

std::uint64_t d3dx_calcLevelSize(UINT width, UINT height, UINT depth, const PixelFormatDesc& desc) {
  std::uint64_t bytes = 0;
  if (is_dxt_format(desc.format)) {
    // Widened to 64 bits before rounding, so a side near 2^32 cannot wrap to 0. A 5 x 5 level
    // counts as 8 x 8, which at 4 bits a pixel gives 256 bits, or 32 bytes.
    const std::uint64_t w = (std::uint64_t(width) + 3) & ~std::uint64_t(3);
    const std::uint64_t h = (std::uint64_t(height) + 3) & ~std::uint64_t(3);
    if (__builtin_mul_overflow(w, h, &bytes) || __builtin_mul_overflow(bytes, desc.bpp, &bytes)) return kTooBig;
    // The minimum of one block matters when a side is 0, as the product is then 0.
    return std::max<std::uint64_t>(bytes / 8, dxt_block_bytes(desc.format));
  }
  if (__builtin_mul_overflow(std::uint64_t(width), height, &bytes) || __builtin_mul_overflow(bytes, depth, &bytes) ||
      __builtin_mul_overflow(bytes, desc.bpp, &bytes))
    return kTooBig;
  return bytes / 8;
}

bool d3dx_dds_holds_first_level(const BYTE* data, UINT size) {
  D3DXIMAGE_INFO file;
  DdsHeaderFields header;
  if (FAILED(d3dx_dds_read_header(data, size, &file, &header)) || header.width == 0 || header.height == 0) return false;
  const PixelFormatDesc* source = find_pixel_format(file.Format);
  if (!source) return false;
  const std::uint64_t start = kDdsHeaderEnd + (IsPaletted(file.Format) ? kDdsPaletteBytes : 0);
  const std::uint64_t bytes = d3dx_calcLevelSize(header.width, header.height, file.Depth, *source);
  // Testing bytes first keeps the subtraction from wrapping. A 64 x 64 level at 32 bits needs
  // 16384 bytes, so without a palette the file must have at least 16512.
  return bytes <= size && start <= size - bytes;
}

HRESULT d3dx_dds_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO*, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture, IDirect3DSurface8* targetSurface, UINT mipLevels, UINT skip) {
  D3DXIMAGE_INFO file;
  DdsHeaderFields header;
  HRESULT hr = d3dx_dds_read_header(data, size, &file, &header);
  if (FAILED(hr)) return hr;
  const PixelFormatDesc* source = find_pixel_format(file.Format);
  if (!source) return D3DERR_INVALIDCALL;

  ByteReader r({data, size});
  // Cannot fail, because the header reader has already refused data shorter than this.
  r.Seek(kDdsHeaderEnd);
  std::span<const BYTE> palette;
  if (IsPaletted(file.Format) && !r.Take(kDdsPaletteBytes, &palette)) return D3DERR_INVALIDCALL;

  UINT width = header.width, height = header.height, depth = file.Depth;
  // Runs once after each level, skipped or read. Sides halve independently and stop at 1: 8 x 2, 4
  // x 1, 2 x 1, 1 x 1.
  auto nextLevel = [&] {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    depth = std::max(1u, depth / 2);
  };
  if (texture && skip > 0)
    for (UINT k = 0; k < skip; ++k) {
      const std::uint64_t bytes = d3dx_calcLevelSize(width, height, depth, *source);
      // Compared in 64 bits before the cast, which could cut the value short where size_t has 32
      // bits.
      if (bytes > r.Remaining() || !r.Skip(std::size_t(bytes))) return D3DERR_INVALIDCALL;
      nextLevel();
    }

  // Clamped because the unsigned difference would wrap to a huge level count.
  const UINT fileLevels = file.MipLevels > skip ? file.MipLevels - skip : 0;
  const UINT textureLevels = targetSurface ? 1 : texture->GetLevelCount();
  for (UINT L = 0; L < fileLevels && L < mipLevels && L < textureLevels; ++L) {
    LevelLock level;
    if (targetSurface)
      level.Adopt(targetSurface);
    else if (FAILED(hr = level.Take(texture, L)))
      return hr;
    // The copy below writes the file's row size and row count, so a smaller level would be
    // overrun.
    if (FAILED(level.Describe()) || level.desc.Width != width || level.desc.Height != height)
      return D3DERR_INVALIDCALL;
    const std::uint64_t bytes = d3dx_calcLevelSize(width, height, depth, *source);
    std::span<const BYTE> pixels;
    if (bytes > r.Remaining() || !r.Take(std::size_t(bytes), &pixels)) return D3DERR_INVALIDCALL;
    // The stored level is at least level_rows() rows of level_row_bytes() bytes:
    // d3dx_calcLevelSize counts whole 4x4 blocks for DXT and the depth otherwise.
    if (SUCCEEDED(level.Lock())) {
      const std::size_t pitch = level_row_bytes(*source, width);
      if (source->format == target.format) {
        CopyRows(level.rect(), pixels.data(), pitch, level_rows(*source, height));
      } else if (IsPaletted(source->format)) {
        d3dx_convertPalettedTexture(level.rect(), target, source->format, palette.data(), pixels.data(), width, height);
      } else {
        D3DLOCKED_RECT src{INT(pitch), const_cast<BYTE*>(pixels.data())};
        d3dx_convertUncompressedTexture(level.rect(), target, src, LevelRecord{width, height, source->format});
      }
    }
    nextLevel();
  }
  return D3D_OK;
}

}  // namespace texmo
