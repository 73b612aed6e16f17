// TGA reader: uncompressed true-colour, grey and colour-mapped images into level 0.
#include <algorithm>
#include <array>

#include "main_texture.h"

// Turns the rows of a TGA image into ARGB words and hands them to a RowSink that writes the
// texture level. The reader walks the data in file order, past the ID field and the colour map to
// the pixels, so each step relies on the one before it. Grey and colour-mapped pixels share one
// path, as both are byte indices into a 256-entry palette.
WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

using Palette = std::array<DWORD, 256>;

// Reads the colour map at the reader's position into the palette and moves past
// all of it. A map that does not fit in the data is refused; entries that would
// land past palette entry 255 are skipped.
bool d3dx_tga_read_palette(ByteReader& r, const BYTE* header, Palette& palette) {
  const DWORD first = ReadLe16(header + 3);
  const DWORD length = ReadLe16(header + 5);
  const DWORD entryBits = header[7];
  const std::size_t entryBytes = (entryBits + 7) / 8;
  std::span<const BYTE> map;
  // The whole map is taken before the entry size is judged, so the reader stands at the pixels
  // even when the entries are not decoded.
  if (!r.Take(std::size_t(length) * entryBytes, &map)) return false;
  if (entryBits != 24 && entryBits != 32) {
    ERR("unsupported palette entry size: %d bits\n", int(entryBits));
    return true;
  }
  // With first 250 and length 20 this gives 6, filling entries 250 to 255. The test for 256 comes
  // first because 256 - first would wrap around in unsigned arithmetic.
  const DWORD count = first >= 256 ? 0 : std::min(std::min(length, 256u), 256 - first);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = map.data() + i * entryBytes;
    const DWORD alpha = entryBits == 32 ? e[3] : 0xFF;
    palette[first + i] = alpha << 24 | DWORD(e[2]) << 16 | DWORD(e[1]) << 8 | e[0];
  }
  return true;
}

}  // namespace

const BYTE* d3dx_tga_read_line(UINT width, const TgaFileInfo* tga, const DWORD* palette, const BYTE* src, DWORD* argb) {
  switch (tga->header[16]) {
    case 32: {
      const unsigned bits = tga->alphaBits;
      for (UINT x = 0; x < width; ++x, src += 4) {
        // Moves the masked bits to the top of the word: with alphaBits 1, a value of 1 becomes
        // 0x80000000. Zero bits are handled apart, since shifting a DWORD by 32 is undefined.
        const DWORD alpha = bits ? DWORD(src[3] & tga->alphaMask) << (32 - bits) : 0;
        argb[x] = alpha | DWORD(src[2]) << 16 | DWORD(src[1]) << 8 | src[0];
      }
      break;
    }
    case 24:
      for (UINT x = 0; x < width; ++x, src += 3) argb[x] = 0xFF000000u | DWORD(src[2]) << 16 | DWORD(src[1]) << 8 | src[0];
      break;
    default:
      for (UINT x = 0; x < width; ++x) argb[x] = palette[*src++];
      break;
  }
  return src;
}

bool d3dx_tga_holds_pixels(const BYTE* data, UINT size) {
  if (size < kTgaHeaderSize) return false;
  const DWORD depth = data[16];
  if (depth != 8 && depth != 24 && depth != 32) return false;
  // The product needs 64 bits: 65535 x 65535 x 4 is over 17 billion. The ID field and colour map
  // are not counted here.
  const std::uint64_t bytes = std::uint64_t(ReadLe16(data + 12)) * ReadLe16(data + 14) * (depth / 8);
  return bytes <= size - kTgaHeaderSize;
}

HRESULT d3dx_tga_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO* info, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture, DWORD) {
  LevelLock level;
  HRESULT hr = level.Take(texture, 0);
  if (FAILED(hr)) {
    ERR("could not get the first level surface for the texture %p\n", static_cast<void*>(texture));
    return hr;
  }
  if (size < kTgaHeaderSize) return D3DERR_INVALIDCALL;
  TgaFileInfo tga;
  d3dx_read_tga_file_info(data, size, &tga);
  const DWORD imageType = data[2];
  const DWORD depth = data[16];
  if (imageType < 1 || imageType > 3 || (depth != 8 && depth != 24 && depth != 32)) return D3DERR_INVALIDCALL;

  ByteReader r({data, size});
  r.Seek(kTgaHeaderSize);
  if (!r.Skip(data[0])) return D3DERR_INVALIDCALL;

  Palette palette{};
  if (imageType == 3 && data[1] == 0)
    for (DWORD i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i << 16 | i << 8 | i;
  // A map is read for true-colour images too, because it lies before their pixels.
  if (data[1] == 1 && !d3dx_tga_read_palette(r, data, palette)) return D3DERR_INVALIDCALL;

  const UINT width = info->Width;
  const UINT height = info->Height;
  const std::size_t rowBytes = std::size_t(width) * (depth / 8);
  std::span<const BYTE> pixels;
  // Claiming all rows before the level is locked refuses short data early and keeps the row loop
  // within bounds.
  if (!r.Take(rowBytes * height, &pixels)) return D3DERR_INVALIDCALL;

  if (FAILED(level.Describe()) || FAILED(level.Lock())) return D3DERR_INVALIDCALL;
  RowSink sink(level, target, width, height);
  if (!sink.Prepare()) {
    ERR("could not allocate %d bytes for temporary scanline storage!\n", int(sink.BandBytes()));
    return D3DERR_INVALIDCALL;
  }
  if (sink.Compressing()) ERR("non-squishified case!\n");

  const bool topFirst = (data[17] & 0x20) != 0;
  for (UINT y = 0; y < height; ++y) {
    // Without the top-first bit the bottom row is stored first: at height 4, row 0 comes from
    // stored row 3.
    const UINT stored = topFirst ? y : height - 1 - y;
    d3dx_tga_read_line(width, &tga, palette.data(), pixels.data() + stored * rowBytes, sink.Row(y));
    sink.Commit(y);
  }
  return D3D_OK;
}

}  // namespace texmo
