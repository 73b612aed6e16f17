// Pixel formats, the ARGB pixel model, level conversion and mip filtering.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "texmo_private.h"
#include "wine/debug.h"

// Converts texture levels between pixel formats and fills the lower levels of mip chains, with
// 32-bit ARGB words as the meeting point between formats. WithRule maps a format to a Rule type,
// and the pixel and row readers and writers are built from it. d3dx_convertUncompressedTexture
// copies rows when the formats match, and otherwise decodes to ARGB and encodes again.
// d3dx_filter2DTexture filters plain formats from surface to surface, but decodes a DXT source
// once and halves that image in memory for each lower level. The shared pSquishLib chooses between
// the codec library and the built-in block codec, so it must be settled before these calls.
WINE_DEFAULT_DEBUG_CHANNEL(texmo);

static_assert(std::endian::native == std::endian::little, "stored pixels are read as little-endian words");

// ---- tables -----------------------------------------------------------------

const PixelFormatDesc pixel_format_table[kPixelFormatCount] = {
    {D3DFMT_DXT1, 1, 4, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_DXT2, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_DXT3, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_DXT4, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_DXT5, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_A8R8G8B8, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {16, 8, 0, 24}},
    {D3DFMT_X8R8G8B8, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0}, {16, 8, 0, 0}},
    {D3DFMT_R8G8B8, 1, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {16, 8, 0, 0}},
    {D3DFMT_R5G6B5, 1, 16, {0xF8, 0xFC, 0xF8, 0}, {8, 3, -3, 0}},
    {D3DFMT_X1R5G5B5, 1, 16, {0x7C, 0x3E, 0xF8, 0}, {7, 2, -3, 8}},
    {D3DFMT_A1R5G5B5, 1, 16, {0x7C, 0x3E, 0xF8, 0}, {7, 2, -3, 8}},
    {D3DFMT_X4R4G4B4, 1, 16, {0xF00, 0xF0, 0xF, 0xF0000000}, {4, 0, -4, 8}},
    {D3DFMT_A4R4G4B4, 1, 16, {0xF00, 0xF0, 0xF, 0xF0000000}, {4, 0, -4, 8}},
    {D3DFMT_A8, 1, 8, {0, 0, 0, 0xF}, {0, 0, 0, 0}},
    {D3DFMT_A8P8, 1, 16, {0, 0, 0, 0xF0}, {0, 0, 0, 8}},
    {D3DFMT_P8, 1, 8, {0, 0, 0, 0xF}, {0, 0, 0, 0}},
    {D3DFMT_G16R16, 1, 32, {0xFFFF, 0xFFFF0000, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_L8, 1, 8, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {D3DFMT_A8L8, 1, 16, {0, 0, 0, 0xF0}, {0, 0, 0, 8}},
};

namespace {

// The size field is 32 because the record is eight 4-byte words. fourCC stays zero, so these
// entries match only records described by bit count and masks.
constexpr DDS_PIXELFORMAT Entry(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
  return {32, flags, 0, bits, r, g, b, a};
}

// The indices are D3DFORMAT numbers, which lets find_d3d_format turn a matching index straight
// back into a format. Slots that are not assigned stay all zero, their size field included, so a
// record of size 32 never matches a gap.
constexpr std::array<DDS_PIXELFORMAT, kDdsFormatCount> MakeDdsFormats() {
  std::array<DDS_PIXELFORMAT, kDdsFormatCount> e{};
  // The first argument combines DDPF_ flags: 0x40 is DDPF_RGB, 0x41 adds DDPF_ALPHAPIXELS, 0x61
  // adds DDPF_PALETTEINDEXED8 as well, and 0xC0000 is DDPF_BUMPDUDV with DDPF_BUMPLUMINANCE.
  e[20] = Entry(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0);
  e[21] = Entry(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  e[22] = Entry(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  e[23] = Entry(0x40, 16, 0xF800, 0x7E0, 0x1F, 0);
  e[24] = Entry(0x40, 16, 0x7C00, 0x3E0, 0x1F, 0);
  e[25] = Entry(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
  e[26] = Entry(0x41, 16, 0xF00, 0xF0, 0xF, 0xF000);
  e[27] = Entry(0x40, 8, 0xE0, 0x1C, 0x3, 0);
  e[28] = Entry(0x2, 8, 0, 0, 0, 0xFF);
  e[29] = Entry(0x41, 16, 0xE0, 0x1C, 0x3, 0xFF00);
  e[30] = Entry(0x40, 16, 0xF00, 0xF0, 0xF, 0);
  e[31] = Entry(0x41, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000);
  e[32] = Entry(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
  e[33] = Entry(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0);
  e[34] = Entry(0x40, 32, 0xFFFF, 0xFFFF0000, 0, 0);
  e[35] = Entry(0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000);
  e[40] = Entry(0x61, 16, 0, 0, 0, 0xFF00);
  e[41] = Entry(0x60, 8, 0, 0, 0, 0);
  e[50] = Entry(0x20000, 8, 0xFF, 0, 0, 0);
  e[51] = Entry(0x20001, 16, 0xFF, 0, 0, 0xFF00);
  e[52] = Entry(0x20001, 8, 0xF, 0, 0, 0xF0);
  e[60] = Entry(0x80000, 16, 0xFF, 0xFF00, 0, 0);
  e[61] = Entry(0xC0000, 16, 0x1F, 0x3E0, 0xFC00, 0);
  e[62] = Entry(0xC0000, 32, 0xFF, 0xFF00, 0xFF0000, 0);
  e[63] = Entry(0x80000, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
  e[64] = Entry(0x80000, 32, 0xFFFF, 0xFFFF0000, 0, 0);
  e[67] = Entry(0x80001, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000);
  // Depth formats: the R, G and B columns hold stencil depth, depth mask, stencil mask.
  e[70] = Entry(0x400, 16, 0, 0xFFFF, 0, 0);
  e[71] = Entry(0x400, 32, 0, 0xFFFFFFFF, 0, 0);
  e[73] = Entry(0x4400, 16, 0x1, 0xFFFE, 0x1, 0);
  e[75] = Entry(0x4400, 32, 0x8, 0xFFFFFF00, 0xFF, 0);
  e[77] = Entry(0x400, 32, 0x8, 0xFFFFFF00, 0, 0);
  e[79] = Entry(0x4400, 32, 0x8, 0xFFFFFF00, 0xF, 0);
  e[80] = Entry(0x400, 16, 0, 0xFFFF, 0, 0);
  e[81] = Entry(0x20000, 16, 0xFFFF, 0, 0, 0);
  e[83] = Entry(0x4400, 32, 0x8, 0xFFFFFF00, 0xFF, 0);
  return e;
}

bool SamePixelFormat(const DDS_PIXELFORMAT& a, const DDS_PIXELFORMAT& b) {
  return a.size == b.size && a.flags == b.flags && a.fourCC == b.fourCC && a.rgbBitCount == b.rgbBitCount &&
         a.rBitMask == b.rBitMask && a.gBitMask == b.gBitMask && a.bBitMask == b.bBitMask && a.aBitMask == b.aBitMask;
}

}  // namespace

const std::array<DDS_PIXELFORMAT, kDdsFormatCount> fmts = MakeDdsFormats();

// Null is an ordinary result here: a format may be known to Direct3D and still have no row, so a
// caller tests the pointer unless it has already established that the format is one of the
// table's.
const PixelFormatDesc* find_pixel_format(D3DFORMAT format) {
  for (const PixelFormatDesc& desc : pixel_format_table) {
    if (desc.format == format) return &desc;
  }
  return nullptr;
}

// The tests run from the most explicit description to the least: a stored format number, a
// four-character code, an exact match on all eight fields, and last a looser test for palette
// formats.
D3DFORMAT find_d3d_format(const DDS_PIXELFORMAT& pf) {
  if (pf.flags & DDPF_D3DFORMAT) return static_cast<D3DFORMAT>(pf.fourCC);
  // Direct3D defines formats such as D3DFMT_DXT1 as the value of their four-character code, so the
  // cast is the whole conversion. The code is not checked against any table, so the caller may get
  // a value that find_pixel_format does not know.
  if (pf.flags & DDPF_FOURCC) return static_cast<D3DFORMAT>(pf.fourCC);
  // The lowest matching index wins, which matters because some entries are equal: 70 and 80 hold
  // the same record, so both give 70, and likewise 75 and 83 give 75. An all-zero record matches
  // slot 0, which is D3DFMT_UNKNOWN.
  for (std::size_t i = 0; i < fmts.size(); ++i) {
    if (SamePixelFormat(pf, fmts[i])) return static_cast<D3DFORMAT>(i);
  }
  // Catches palette records that differ from entries 40 and 41 in some other field, for example
  // one that sets only the palette flag with 8 bits and lacks DDPF_RGB.
  if (pf.flags & DDPF_PALETTEINDEXED8) {
    if (pf.rgbBitCount == 8) return D3DFMT_P8;
    if ((pf.flags & DDPF_ALPHAPIXELS) && pf.rgbBitCount == 16) return D3DFMT_A8P8;
  }
  return D3DFMT_UNKNOWN;
}

// The result points to a string literal, so it stays valid and must not be freed. Values past the
// end of the list give "unknown" instead of an out-of-range read.
const char* debugd3dx_iff(DWORD fileFormat) {
  static constexpr const char* kNames[] = {"D3DXIFF_BMP", "D3DXIFF_JPG", "D3DXIFF_TGA", "D3DXIFF_PNG", "D3DXIFF_DDS",
                                           "D3DXIFF_PPM", "D3DXIFF_DIB", "D3DXIFF_HDR", "D3DXIFF_PFM"};
  return fileFormat < std::size(kNames) ? kNames[fileFormat] : "unknown";
}

bool is_dxt_format(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

// The format is not checked, and anything other than DXT1 gives 16, so test is_dxt_format first.
UINT dxt_block_bytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

std::size_t level_row_bytes(const PixelFormatDesc& desc, UINT width) {
  // A block covers 16 pixels, so it takes 16 * bpp / 8 = bpp * 2 bytes. A DXT1 level 10 pixels
  // wide has (10 + 3) / 4 = 3 blocks of 8 bytes, or 24 bytes. The minimum of one block also
  // applies to width 0.
  if (is_dxt_format(desc.format)) return static_cast<std::size_t>(std::max(1u, (width + 3) / 4)) * desc.bpp * 2;
  // Rounds up to whole bytes and adds no row alignment: 5 pixels of 24 bits give 15 bytes. A
  // locked surface's pitch may be larger.
  return (static_cast<std::size_t>(width) * desc.bpp + 7) / 8;
}

// A DXT level 10 pixels high has 3 storage rows and one 2 pixels high has 1. Height 0 gives 1 row
// for DXT but 0 for other formats, which is why callers reject empty levels beforehand.
UINT level_rows(const PixelFormatDesc& desc, UINT height) {
  return is_dxt_format(desc.format) ? std::max(1u, (height + 3) / 4) : height;
}

// ---- the pixel model ----------------------------------------------------------

namespace {

// The helpers copy bytes instead of casting the pointer, so a pixel at an odd address raises no
// alignment or aliasing problem.
DWORD Load16(const BYTE* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
DWORD Load32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
void Store16(BYTE* p, DWORD v) {
  auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}
void Store32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// Scales so that the largest stored value becomes 255: 31 gives 255 and 16 gives 131. The rounding
// down never loses the original, since the top 5 bits of the result are the input again (131 >> 3
// = 16). Expand6 has the same property with 6 bits, so a read followed by a write reproduces the
// stored colour.
constexpr DWORD Expand5(DWORD v) { return v * 255 / 31; }
constexpr DWORD Expand6(DWORD v) { return v * 255 / 63; }

// One rule per format: bytes per pixel, how a stored pixel becomes ARGB and back.
template <D3DFORMAT F>
struct Rule;

// Stored bytes run blue, green, red. They are read one at a time because a 4-byte load would reach
// past the pixel, and past the row at its last pixel. The alpha is dropped on writing and reads
// back as 255.
template <>
struct Rule<D3DFMT_R8G8B8> {
  static constexpr UINT kBytes = 3;
  static DWORD Read(const BYTE* p) { return 0xFF000000u | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | p[0]; }
  static void Write(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
  }
};
template <>
struct Rule<D3DFMT_A8R8G8B8> {
  static constexpr UINT kBytes = 4;
  static DWORD Read(const BYTE* p) { return Load32(p); }
  static void Write(BYTE* p, DWORD v) { Store32(p, v); }
};
template <>
struct Rule<D3DFMT_X8R8G8B8> {
  static constexpr UINT kBytes = 4;
  // The fourth byte has no meaning in this format, and Write puts the word's alpha there
  // unchanged, so reading has to force the pixel opaque.
  static DWORD Read(const BYTE* p) { return Load32(p) | 0xFF000000u; }
  static void Write(BYTE* p, DWORD v) { Store32(p, v); }
};
template <>
struct Rule<D3DFMT_R5G6B5> {
  static constexpr UINT kBytes = 2;
  static DWORD Read(const BYTE* p) {
    DWORD v = Load16(p);
    return 0xFF000000u | (Expand5(v >> 11) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
  }
  // Keeps the top 5, 6 and 5 bits of the channels without rounding. For example 0xFF80FF40 is
  // stored as 0x87E8, and Read turns that into 0xFF83FF41.
  static void Write(BYTE* p, DWORD v) {
    Store16(p, ((v & 0xF80000) >> 8) | ((v & 0xFC00) >> 5) | ((v & 0xF8) >> 3));
  }
};
template <bool kHasAlpha>
struct Rule1555 {
  static constexpr UINT kBytes = 2;
  static DWORD Read(const BYTE* p) {
    DWORD v = Load16(p);
    // Without alpha the top bit is ignored and the pixel is opaque; with alpha the single bit
    // becomes 0 or 255, with nothing between.
    DWORD a = (!kHasAlpha || (v & 0x8000)) ? 0xFF000000u : 0;
    return a | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
  }
  // Alpha bit 31 moves to bit 15, so alpha 128 and above is stored as 1 and 127 and below as 0.
  // The bit is written for X1R5G5B5 too, where Read disregards it.
  static void Write(BYTE* p, DWORD v) {
    Store16(p, ((v & 0xF80000) >> 9) | ((v & 0xF800) >> 6) | ((v & 0xF8) >> 3) | ((v & 0x80000000u) >> 16));
  }
};
template <>
struct Rule<D3DFMT_X1R5G5B5> : Rule1555<false> {};
template <>
struct Rule<D3DFMT_A1R5G5B5> : Rule1555<true> {};
template <bool kHasAlpha>
struct Rule4444 {
  static constexpr UINT kBytes = 2;
  static DWORD Read(const BYTE* p) {
    DWORD v = Load16(p);
    DWORD a = kHasAlpha ? (v >> 12) & 15 : 15;
    // Multiplying a 4-bit value by 17 repeats its digit, so 0x8 becomes 0x88 and 0xF becomes 0xFF.
    // The product is formed before the shift, as multiplication binds tighter.
    return (a * 17 << 24) | (((v >> 8) & 15) * 17 << 16) | (((v >> 4) & 15) * 17 << 8) | ((v & 15) * 17);
  }
  // Keeps the high 4 bits of each channel: 0xFF8040C0 is stored as 0xF84C and reads back as
  // 0xFF8844CC.
  static void Write(BYTE* p, DWORD v) {
    Store16(p, ((v & 0xF00000) >> 12) | ((v & 0xF000) >> 8) | ((v & 0xF0) >> 4) | ((v & 0xF0000000u) >> 16));
  }
};
template <>
struct Rule<D3DFMT_A4R4G4B4> : Rule4444<true> {};
template <>
struct Rule<D3DFMT_X4R4G4B4> : Rule4444<false> {};
// A8 and L8 both live in the alpha byte of the model.
struct RuleAlphaByte {
  static constexpr UINT kBytes = 1;
  // The colour bytes read as zero and Write looks at the alpha byte alone, so values pass between
  // A8 and L8 unchanged.
  static DWORD Read(const BYTE* p) { return DWORD{p[0]} << 24; }
  static void Write(BYTE* p, DWORD v) { p[0] = static_cast<BYTE>(v >> 24); }
};
template <>
struct Rule<D3DFMT_A8> : RuleAlphaByte {};
template <>
struct Rule<D3DFMT_L8> : RuleAlphaByte {};
template <>
struct Rule<D3DFMT_A8L8> {
  static constexpr UINT kBytes = 2;
  // The high stored byte becomes alpha and the low one, the luminance, becomes red, while green
  // and blue read as zero. Stored 0x80C0 gives 0x80C00000, and Write takes the same two bytes
  // back.
  static DWORD Read(const BYTE* p) { return Load16(p) << 16; }
  static void Write(BYTE* p, DWORD v) { Store16(p, ((v & 0xFF000000u) >> 16) | ((v & 0xFF0000) >> 16)); }
};

// Calls `f` with the rule of the format as a type, or returns `otherwise`.
template <typename Result, typename F>
Result WithRule(D3DFORMAT format, Result otherwise, F&& f) {
  // The rule object passed to f is empty; its type is what selects the static Read and Write at
  // compile time. Formats that pixel_format_table lists but that have no case here, such as P8,
  // G16R16 and the DXT formats, get `otherwise`. A new format needs both a Rule specialisation and
  // a case.
  switch (format) {
    case D3DFMT_R8G8B8: return f(Rule<D3DFMT_R8G8B8>{});
    case D3DFMT_A8R8G8B8: return f(Rule<D3DFMT_A8R8G8B8>{});
    case D3DFMT_X8R8G8B8: return f(Rule<D3DFMT_X8R8G8B8>{});
    case D3DFMT_R5G6B5: return f(Rule<D3DFMT_R5G6B5>{});
    case D3DFMT_X1R5G5B5: return f(Rule<D3DFMT_X1R5G5B5>{});
    case D3DFMT_A1R5G5B5: return f(Rule<D3DFMT_A1R5G5B5>{});
    case D3DFMT_A4R4G4B4: return f(Rule<D3DFMT_A4R4G4B4>{});
    case D3DFMT_X4R4G4B4: return f(Rule<D3DFMT_X4R4G4B4>{});
    case D3DFMT_A8: return f(Rule<D3DFMT_A8>{});
    case D3DFMT_L8: return f(Rule<D3DFMT_L8>{});
    case D3DFMT_A8L8: return f(Rule<D3DFMT_A8L8>{});
    default: return otherwise;
  }
}

template <typename R>
void ReadRowWith(const BYTE* row, UINT width, DWORD* out) {
  // One copy of this loop exists per rule, so the choice of format is made once when the function
  // pointer is fetched and not again for each pixel. The row must hold width * kBytes bytes;
  // nothing here checks that.
  for (UINT x = 0; x < width; ++x) out[x] = R::Read(row + static_cast<std::size_t>(x) * R::kBytes);
}
template <typename R>
void WriteRowWith(BYTE* row, UINT width, const DWORD* in) {
  for (UINT x = 0; x < width; ++x) R::Write(row + static_cast<std::size_t>(x) * R::kBytes, in[x]);
}

}  // namespace

// Goes through the format switch on every call, so loops over whole levels take a RowReader
// instead. The fallback is returned without touching the row.
DWORD read_pixel(D3DFORMAT format, const BYTE* row, UINT x, DWORD fallback) {
  return WithRule(format, fallback, [&](auto rule) {
    using R = decltype(rule);
    return R::Read(row + static_cast<std::size_t>(x) * R::kBytes);
  });
}

void write_pixel(D3DFORMAT format, BYTE* row, UINT x, DWORD argb) {
  // WithRule has to return something, so the lambda yields a dummy 0. A format without a rule
  // leaves the row untouched.
  WithRule(format, 0, [&](auto rule) {
    using R = decltype(rule);
    R::Write(row + static_cast<std::size_t>(x) * R::kBytes, argb);
    return 0;
  });
}

RowReader row_reader(D3DFORMAT format) {
  // The null is spelled RowReader{nullptr} because WithRule deduces its result type from this
  // argument; a bare nullptr would make that type std::nullptr_t, to which a function pointer does
  // not convert.
  return WithRule(format, RowReader{nullptr}, [](auto rule) { return RowReader{&ReadRowWith<decltype(rule)>}; });
}

RowWriter row_writer(D3DFORMAT format) {
  return WithRule(format, RowWriter{nullptr}, [](auto rule) { return RowWriter{&WriteRowWith<decltype(rule)>}; });
}

// ---- level conversion -----------------------------------------------------------

namespace {

void ReadArgbRow(RowReader reader, const BYTE* row, UINT width, DWORD* out) {
  // A source format without a rule still produces output, filled with opaque magenta, whereas a
  // destination format without a writer makes the callers give up before writing.
  if (reader != nullptr) {
    reader(row, width, out);
  } else {
    std::fill_n(out, width, kMagentaPixel);
  }
}

// Column or row c of a partial block: beyond the level's extent n it repeats c AND (n - 1),
// which always lies inside the level.
UINT EdgeIndex(UINT c, UINT n) { return c < n ? c : c & (n - 1); }

void CopyRows(const D3DLOCKED_RECT& dst, const D3DLOCKED_RECT& src, UINT rows, std::size_t rowBytes) {
  // The two pitches advance independently and only rowBytes of each row are copied, so any padding
  // in the destination keeps its contents.
  for (UINT r = 0; r < rows; ++r) std::memcpy(level_row(dst, r), level_row(src, r), rowBytes);
}

// Decodes one block with the codec library when it is loaded, else with our own.
void DecodeBlock(const BYTE* block, D3DFORMAT format, int squishFlags, std::span<DWORD, 16> out) {
  if (pSquishLib != nullptr) {
    BYTE rgba[64];
    // The library emits R, G, B, A bytes, which load as a word with red and blue exchanged; the
    // swap restores ARGB. The flags matter only on this branch, which is why callers pass 0 when
    // no library is loaded.
    qv.decompress(rgba, block, squishFlags);
    for (int i = 0; i < 16; ++i) {
      DWORD p;
      std::memcpy(&p, rgba + 4 * i, 4);
      out[i] = swap_red_blue(p);
    }
  } else {
    decode_dxt_block(block, format, out);
  }
}

// Re-encodes block by block. Both formats use the same 4x4 grid, so the source's row count serves
// for the destination too, but the block sizes can differ: going from DXT1 to DXT5, the source
// advances 8 bytes per block and the destination 16.
void ConvertDxtToDxt(const D3DLOCKED_RECT& dst, const PixelFormatDesc& dstDesc, const D3DLOCKED_RECT& src,
                     const PixelFormatDesc& srcDesc, UINT w, UINT h) {
  const UINT srcBlock = dxt_block_bytes(srcDesc.format), dstBlock = dxt_block_bytes(dstDesc.format);
  const bool library = pSquishLib != nullptr;
  // Looked up once per level and not per block, since GetSquishFmt logs a message for formats such
  // as DXT2 and DXT4.
  const int srcFlags = library ? GetSquishFmt(srcDesc.format) : 0;
  const int dstFlags = library ? GetSquishFmt(dstDesc.format) : 0;
  DWORD pixels[16];
  for (UINT by = 0; by < level_rows(srcDesc, h); ++by) {
    const BYTE* srcRow = level_row(src, by);
    BYTE* dstRow = level_row(dst, by);
    for (UINT bx = 0; bx < (w + 3) / 4; ++bx) {
      const BYTE* in = srcRow + static_cast<std::size_t>(bx) * srcBlock;
      BYTE* out = dstRow + static_cast<std::size_t>(bx) * dstBlock;
      if (library) {
        BYTE rgba[64];
        // The pixels go from decoder to encoder in the library's own byte order, so no red and
        // blue swap is needed.
        qv.decompress(rgba, in, srcFlags);
        qv.compress(rgba, out, dstFlags);
      } else {
        decode_dxt_block(in, srcDesc.format, pixels);
        // The built-in encoder finds the block address itself from pixel coordinates, hence the
        // factors of 4. It arrives at the same place as `out`.
        write_dxt_pixelblock_optimal(dst, dstDesc, bx * 4, by * 4, pixels, true);
      }
    }
  }
}

void ConvertDxtToPixels(const D3DLOCKED_RECT& dst, const PixelFormatDesc& dstDesc, const D3DLOCKED_RECT& src,
                        const PixelFormatDesc& srcDesc, UINT w, UINT h) {
  RowWriter writer = row_writer(dstDesc.format);
  if (writer == nullptr) return;
  const UINT blocksWide = (w + 3) / 4;
  const UINT blockBytes = dxt_block_bytes(srcDesc.format);
  const int flags = pSquishLib != nullptr ? GetSquishFmt(srcDesc.format) : 0;
  // Holds four pixel rows of whole blocks, so its width is rounded up: a level 10 pixels wide has
  // 3 blocks, a bandPitch of 12 and 48 words. Decoding can then always store full blocks.
  std::vector<DWORD> band(static_cast<std::size_t>(blocksWide) * 16);
  const UINT bandPitch = blocksWide * 4;
  DWORD pixels[16];
  for (UINT by = 0; by < (h + 3) / 4; ++by) {
    const BYTE* srcRow = level_row(src, by);
    for (UINT bx = 0; bx < blocksWide; ++bx) {
      DecodeBlock(srcRow + static_cast<std::size_t>(bx) * blockBytes, srcDesc.format, flags, pixels);
      for (UINT r = 0; r < 4; ++r) std::copy_n(pixels + 4 * r, 4, band.data() + r * bandPitch + bx * 4);
    }
    // Drops the surplus of partial blocks: only w pixels of each row are written, and rows stop at
    // h. With h = 6 the second band writes rows 4 and 5 and skips its other two.
    for (UINT r = 0; r < 4 && by * 4 + r < h; ++r) writer(level_row(dst, by * 4 + r), w, band.data() + r * bandPitch);
  }
}

void ConvertPixelsToDxt(const D3DLOCKED_RECT& dst, const PixelFormatDesc& dstDesc, const D3DLOCKED_RECT& src,
                        D3DFORMAT srcFormat, UINT w, UINT h) {
  RowReader reader = row_reader(srcFormat);
  std::vector<DWORD> band(static_cast<std::size_t>(w) * 4);
  DWORD pixels[16];
  for (UINT y = 0; y < h; y += 4) {
    // Rows below the level repeat earlier ones, so nothing past the source is read. With h = 6 the
    // band starting at y = 4 takes rows 4, 5, 4, 5, because 6 & 5 is 4 and 7 & 5 is 5.
    for (UINT r = 0; r < 4; ++r) ReadArgbRow(reader, level_row(src, EdgeIndex(y + r, h)), w, band.data() + r * w);
    for (UINT x = 0; x < w; x += 4) {
      for (UINT r = 0; r < 4; ++r) {
        // Columns are extended in the same way: a level 2 pixels wide fills the block with columns
        // 0, 1, 0, 1, and one 1 pixel wide repeats column 0.
        for (UINT c = 0; c < 4; ++c) pixels[4 * r + c] = band[r * w + EdgeIndex(x + c, w)];
      }
      write_dxt_pixelblock_optimal(dst, dstDesc, x, y, pixels, true);
    }
  }
}

void ConvertPixels(const D3DLOCKED_RECT& dst, D3DFORMAT dstFormat, const D3DLOCKED_RECT& src, D3DFORMAT srcFormat,
                   UINT w, UINT h) {
  RowWriter writer = row_writer(dstFormat);
  if (writer == nullptr) return;
  RowReader reader = row_reader(srcFormat);
  // A single row buffer is enough, because each row is fully read into ARGB before it is written
  // out.
  std::vector<DWORD> row(w);
  for (UINT y = 0; y < h; ++y) {
    ReadArgbRow(reader, level_row(src, y), w, row.data());
    writer(level_row(dst, y), w, row.data());
  }
}

}  // namespace

void d3dx_convertUncompressedTexture(D3DLOCKED_RECT dst, const PixelFormatDesc& dstDesc, D3DLOCKED_RECT src,
                                     const LevelRecord& level) {
  const UINT w = level.width, h = level.height;
  // Empty levels must stop here: level_rows reports at least one row for DXT, and EdgeIndex with n
  // = 0 would mask with 0xFFFFFFFF and return indices outside the level.
  if (w == 0 || h == 0 || dst.pBits == nullptr || src.pBits == nullptr) return;
  const PixelFormatDesc* srcDesc = find_pixel_format(level.srcFormat);

  // Comes first because equal formats need no decoding. This is also how formats in the table
  // without a Rule, such as P8, can be transferred at all. srcDesc may be null for an unlisted
  // format, which then falls through to the magenta path.
  if (srcDesc != nullptr && srcDesc->format == dstDesc.format) {
    // Exactly the source's rows: the destination pitch may be wider than the source's.
    CopyRows(dst, src, level_rows(*srcDesc, h), level_row_bytes(*srcDesc, w));
    return;
  }
  // srcDesc can be dereferenced in this branch because the five DXT formats all have rows in
  // pixel_format_table.
  if (is_dxt_format(level.srcFormat)) {
    if (is_dxt_format(dstDesc.format)) {
      ConvertDxtToDxt(dst, dstDesc, src, *srcDesc, w, h);
    } else {
      ConvertDxtToPixels(dst, dstDesc, src, *srcDesc, w, h);
    }
  } else if (is_dxt_format(dstDesc.format)) {
    ERR("non-squishified case!\n");
    // This route uses the built-in block encoder whether or not the library is loaded.
    ConvertPixelsToDxt(dst, dstDesc, src, level.srcFormat, w, h);
  } else {
    ConvertPixels(dst, dstDesc.format, src, level.srcFormat, w, h);
  }
}

// ---- mip filtering --------------------------------------------------------------

namespace {

// Per-channel mean of four ARGB words, rounded down. Two channels share a word with
// 8 spare bits each, so the sums cannot carry into the next channel.
inline DWORD Average4(DWORD a, DWORD b, DWORD c, DWORD d) {
  // Each sum is at most 4 * 255 = 1020, which fits in 10 bits. Blue values 1, 2, 3 and 4 add up to
  // 10 and give 2.
  DWORD even = (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu);
  DWORD odd = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) + ((d >> 8) & 0x00FF00FFu);
  // The masks after the shift are needed: dividing by 4 pushes the two low bits of the upper
  // channel's sum down to bits 14 and 15, outside the lower channel but inside the word.
  return ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
}

// Source column (row) pair of destination column dx: 2dx and 2dx + 1, both clamped to
// the source so that odd sizes never read past it.
struct Taps {
  UINT a, b;
};
// For a source of 5, destination 0 reads 0 and 1, destination 1 reads 2 and 3, and destination 2
// reads 4 twice. A source of 1 gives 0 and 0. srcSize must be at least 1, or srcSize - 1 wraps
// around.
inline Taps TapsFor(UINT d, UINT srcSize) {
  UINT a = std::min(2 * d, srcSize - 1);
  return {a, std::min(a + (srcSize > 1 ? 1u : 0u), srcSize - 1)};
}

// Halves row pairs of an ARGB source into `dst` (dstWidth pixels).
void HalveRow(const DWORD* top, const DWORD* bottom, UINT srcWidth, DWORD* dst, UINT dstWidth) {
  for (UINT dx = 0; dx < dstWidth; ++dx) {
    // When the source is one pixel wide both columns are the same, so the result is the mean of
    // the two rows alone.
    Taps t = TapsFor(dx, srcWidth);
    dst[dx] = Average4(top[t.a], top[t.b], bottom[t.a], bottom[t.b]);
  }
}

// Works down the chain, each level reading the surface filled in the step before, so the order of
// levels matters. A level that cannot be processed is skipped and keeps its contents, and the next
// one is then filtered from those.
void FilterUncompressed(IDirect3DTexture8* texture, UINT srcLevel) {
  const UINT count = texture->GetLevelCount();
  std::vector<DWORD> top, bottom, out;
  for (UINT level = srcLevel + 1; level < count; ++level) {
    SurfacePtr src, dst;
    D3DSURFACE_DESC srcDesc{}, dstDesc{};
    if (FAILED(texture->GetSurfaceLevel(level - 1, src.out())) || !src ||
        FAILED(texture->GetSurfaceLevel(level, dst.out())) || !dst || FAILED(src->GetDesc(&srcDesc)) ||
        FAILED(dst->GetDesc(&dstDesc))) {
      continue;
    }
    if (is_dxt_format(srcDesc.Format) || is_dxt_format(dstDesc.Format)) {
      ERR_FROM("d3dx_filter2DTexture", "compressed texture formats are not supported by this function!\n");
      continue;
    }
    // The locks are declared after the SurfacePtr objects, so on every continue and at the end of
    // the step they unlock before the references are released. The source of this step was the
    // destination of the last, and must be unlocked by then.
    SurfaceLock srcLock(src.get(), D3DLOCK_READONLY);
    SurfaceLock dstLock(dst.get(), 0);
    if (find_pixel_format(srcDesc.Format) == nullptr || find_pixel_format(dstDesc.Format) == nullptr) continue;
    if (!srcLock.ok() || !dstLock.ok()) {
      ERR_FROM("d3dx_filter2DTexture",
               "could not lock either the source or destination surface! (src.pBits = %p, dst.pBits = %p)\n",
          srcLock.rect().pBits, dstLock.rect().pBits);
      continue;
    }
    RowReader reader = row_reader(srcDesc.Format);
    RowWriter writer = row_writer(dstDesc.Format);
    // Zero sizes are refused here because TapsFor needs a source of at least 1. A null writer
    // covers formats that the table lists but that have no Rule.
    if (writer == nullptr || srcDesc.Width == 0 || srcDesc.Height == 0) continue;
    // The buffers live outside the loop and are resized per level, so the smaller levels normally
    // reuse the memory of the first.
    top.resize(srcDesc.Width);
    bottom.resize(srcDesc.Width);
    out.resize(dstDesc.Width);
    // Every write is clipped to the destination level, whatever the source size.
    for (UINT dy = 0; dy < dstDesc.Height; ++dy) {
      Taps rows = TapsFor(dy, srcDesc.Height);
      ReadArgbRow(reader, level_row(srcLock.rect(), rows.a), srcDesc.Width, top.data());
      ReadArgbRow(reader, level_row(srcLock.rect(), rows.b), srcDesc.Width, bottom.data());
      HalveRow(top.data(), bottom.data(), srcDesc.Width, out.data(), dstDesc.Width);
      writer(level_row(dstLock.rect(), dy), dstDesc.Width, out.data());
    }
  }
}

// A decoded level: width x height ARGB pixels, rows packed.
struct Image {
  std::vector<DWORD> pixels;
  UINT width = 0, height = 0;
};

// Copies the blocks of a locked DXT level into a packed buffer when its pitch has
// padding; returns the packed blocks.
const BYTE* PackedBlocks(const D3DLOCKED_RECT& rect, const PixelFormatDesc& desc, UINT w, UINT h,
                         std::vector<BYTE>& scratch) {
  const std::size_t rowBytes = level_row_bytes(desc, w);
  const UINT rows = level_rows(desc, h);
  // The library's image calls take no pitch and expect block rows back to back. Without padding
  // the locked bits themselves are returned, so the result is valid only while both the lock and
  // scratch last.
  if (static_cast<std::size_t>(rect.Pitch) == rowBytes) return static_cast<const BYTE*>(rect.pBits);
  scratch.resize(rowBytes * rows);
  for (UINT r = 0; r < rows; ++r) std::memcpy(scratch.data() + r * rowBytes, level_row(rect, r), rowBytes);
  return scratch.data();
}

// Decodes the whole level into image and returns false if it cannot be read, locked or allocated,
// in which case the caller writes no levels.
bool d3dx_readCompressedTexture(IDirect3DSurface8* surface, const PixelFormatDesc& desc, Image& image) {
  D3DSURFACE_DESC sd{};
  if (FAILED(surface->GetDesc(&sd)) || sd.Width == 0 || sd.Height == 0) return false;
  SurfaceLock lock(surface, D3DLOCK_READONLY);
  if (!lock.ok()) {
    ERR("could not lock the source surface for reading!\n");
    return false;
  }
  try {
    image.pixels.assign(static_cast<std::size_t>(sd.Width) * sd.Height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = sd.Width;
  image.height = sd.Height;
  if (pSquishLib != nullptr) {
    std::vector<BYTE> scratch;
    const BYTE* blocks = PackedBlocks(lock.rect(), desc, sd.Width, sd.Height, scratch);
    // The library fills the pixel buffer directly, one 4-byte pixel per word, and the loop below
    // then turns it into ARGB in place.
    qv.decompressImage(reinterpret_cast<unsigned char*>(image.pixels.data()), static_cast<int>(sd.Width),
                           static_cast<int>(sd.Height), blocks, GetSquishFmt(desc.format));
    for (DWORD& p : image.pixels) p = swap_red_blue(p);
    return true;
  }
  DWORD block[16];
  for (UINT y = 0; y < sd.Height; y += 4) {
    for (UINT x = 0; x < sd.Width; x += 4) {
      read_dxt_pixelblock(lock.rect(), desc, x, y, block);
      // A block decodes to 16 pixels even when the level is smaller, so the copy is clipped: a 2x2
      // level keeps 4 of them.
      for (UINT r = 0; r < 4 && y + r < sd.Height; ++r) {
        for (UINT c = 0; c < 4 && x + c < sd.Width; ++c) {
          image.pixels[static_cast<std::size_t>(y + r) * sd.Width + x + c] = block[4 * r + c];
        }
      }
    }
  }
  return true;
}

// Halves the image in place. Destination pixel m (row-major in the halved size) reads
// source pixels at indices of at least 2·dy·width + 2·dx >= m, so no pixel that a
// later destination pixel reads has been overwritten yet.
void HalveInPlace(Image& image) {
  if (image.width == 1 && image.height == 1) return;
  // Each side is halved, rounded down, and stops at 1, so 8x2 becomes 4x1, then 2x1, then 1x1.
  // This follows the sizes of a Direct3D mip chain, which d3dx_writeCompressedTexture relies on.
  const UINT w = std::max(1u, image.width / 2), h = std::max(1u, image.height / 2);
  DWORD* p = image.pixels.data();
  for (UINT dy = 0; dy < h; ++dy) {
    Taps rows = TapsFor(dy, image.height);
    const DWORD* top = p + static_cast<std::size_t>(rows.a) * image.width;
    const DWORD* bottom = p + static_cast<std::size_t>(rows.b) * image.width;
    for (UINT dx = 0; dx < w; ++dx) {
      Taps cols = TapsFor(dx, image.width);
      p[static_cast<std::size_t>(dy) * w + dx] = Average4(top[cols.a], top[cols.b], bottom[cols.a], bottom[cols.b]);
    }
  }
  // The old width is the stride of the source rows throughout the loop, so the new size can be
  // stored only after it, and the buffer shrunk last.
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * h);
}

void EncodeImage(const Image& image, const D3DLOCKED_RECT& rect, const PixelFormatDesc& desc) {
  const UINT w = image.width, h = image.height;
  if (pSquishLib != nullptr) {
    // The swapped pixels go into a separate buffer because image must stay in ARGB: the next level
    // is halved from it.
    std::vector<DWORD> rgba;
    try {
      rgba.resize(image.pixels.size());
    } catch (const std::bad_alloc&) {
      ERR("Unable to allocate memory to do ARGB->RGBA!\n");
      return;
    }
    std::transform(image.pixels.begin(), image.pixels.end(), rgba.begin(), swap_red_blue);
    const std::size_t rowBytes = level_row_bytes(desc, w);
    const UINT rows = level_rows(desc, h);
    const bool packed = static_cast<std::size_t>(rect.Pitch) == rowBytes;
    // With a padded pitch the library writes to scratch, and the rows are then copied out one at a
    // time; otherwise it writes straight into the locked level.
    std::vector<BYTE> scratch(packed ? 0 : rowBytes * rows);
    BYTE* blocks = packed ? static_cast<BYTE*>(rect.pBits) : scratch.data();
    qv.compressImage(reinterpret_cast<const unsigned char*>(rgba.data()), static_cast<int>(w),
                         static_cast<int>(h), blocks, GetSquishFmt(desc.format));
    if (!packed) {
      for (UINT r = 0; r < rows; ++r) std::memcpy(level_row(rect, r), scratch.data() + r * rowBytes, rowBytes);
    }
    return;
  }
  DWORD block[16];
  for (UINT y = 0; y < h; y += 4) {
    for (UINT x = 0; x < w; x += 4) {
      // Levels smaller than a block are filled out by repetition, so a 2x2 level fills its block
      // with four copies of itself instead of undefined pixels that would affect the choice of
      // endpoints.
      for (UINT r = 0; r < 4; ++r) {
        const DWORD* row = image.pixels.data() + static_cast<std::size_t>(EdgeIndex(y + r, h)) * w;
        for (UINT c = 0; c < 4; ++c) block[4 * r + c] = row[EdgeIndex(x + c, w)];
      }
      write_dxt_pixelblock_optimal(rect, desc, x, y, block, true);
    }
  }
}

void d3dx_writeCompressedTexture(const Image& image, IDirect3DSurface8* surface, const PixelFormatDesc& desc) {
  D3DSURFACE_DESC sd{};
  // EncodeImage takes its dimensions from the image and not from the surface, so this check is
  // what keeps it from writing beyond the locked level.
  if (FAILED(surface->GetDesc(&sd)) || sd.Width != image.width || sd.Height != image.height ||
      sd.Format != desc.format) {
    ERR("surface type or size does not match the current mipmap image!!\n");
    return;
  }
  SurfaceLock lock(surface, 0);
  if (!lock.ok()) {
    ERR("could not lock the destination surface for writing!\n");
    return;
  }
  EncodeImage(image, lock.rect(), desc);
}

void d3dx_filterCompressedSurface(Image& image, IDirect3DSurface8* surface, const PixelFormatDesc& desc) {
  // The halving comes first and does not depend on the write, so if this level fails, the image
  // still has the right size for the next.
  HalveInPlace(image);
  d3dx_writeCompressedTexture(image, surface, desc);
}

// Lower levels are derived from the decoded image and never from blocks that were just encoded, so
// compression losses do not build up along the chain.
void FilterCompressed(IDirect3DTexture8* texture, UINT srcLevel, const PixelFormatDesc& desc) {
  const UINT count = texture->GetLevelCount();
  // Nothing lies below the source level, so the decoding is skipped.
  if (srcLevel + 1 >= count) return;
  Image image;
  {
    // The inner scope releases the source surface before any lower level is fetched and locked.
    SurfacePtr src;
    if (FAILED(texture->GetSurfaceLevel(srcLevel, src.out())) || !src) return;
    if (!d3dx_readCompressedTexture(src.get(), desc, image)) return;
  }
  for (UINT level = srcLevel + 1; level < count; ++level) {
    SurfacePtr dst;
    if (FAILED(texture->GetSurfaceLevel(level, dst.out())) || !dst) {
      HalveInPlace(image);  // keep the image in step with the chain
      continue;
    }
    d3dx_filterCompressedSurface(image, dst.get(), desc);
  }
}

}  // namespace

HRESULT d3dx_filter2DTexture(IDirect3DTexture8* texture, UINT reserved, UINT srcLevel, DWORD filter,
                             BOOL allowCompressed) {
  if (reserved != 0 || texture == nullptr || srcLevel >= texture->GetLevelCount()) return D3D_OK;
  D3DSURFACE_DESC top{};
  // Level 0 stands for the whole chain, since the levels of a texture share one format.
  if (FAILED(texture->GetLevelDesc(0, &top))) return D3D_OK;
  if (is_dxt_format(top.Format)) {
    // The lookup cannot be null for a DXT format. When compressed textures are not allowed the
    // levels stay as they are, and the result is still D3D_OK.
    if (allowCompressed) FilterCompressed(texture, srcLevel, *find_pixel_format(top.Format));
    return D3D_OK;
  }
  FilterUncompressed(texture, srcLevel);
  return D3D_OK;
}
