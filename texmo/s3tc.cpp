// The S3TC (DXT1 to DXT5) block codec and the binding of the optional DXT codec
// library.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "texmo_private.h"
#include "win32/processthreadsapi.h"
#include "wine/debug.h"

WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace {

// ---- shared arithmetic ------------------------------------------------------------

struct Rgb {
  int r, g, b;
};

constexpr Rgb Channels(DWORD argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}
constexpr DWORD Pack(Rgb c) {
  return (static_cast<DWORD>(c.r) << 16) | (static_cast<DWORD>(c.g) << 8) | static_cast<DWORD>(c.b);
}
constexpr DWORD Alpha(DWORD argb) { return argb >> 24; }

// 5-6-5 packing and expansion, by integer division as the format rules fix them.
constexpr std::uint16_t To565(Rgb c) {
  return static_cast<std::uint16_t>(((c.r * 31 / 255) << 11) | ((c.g * 63 / 255) << 5) | (c.b * 31 / 255));
}
constexpr Rgb From565(unsigned v) {
  return {static_cast<int>((v >> 11) * 255 / 31), static_cast<int>(((v >> 5) & 63) * 255 / 63),
          static_cast<int>((v & 31) * 255 / 31)};
}

// An 8-bit channel after a round trip through 5 or 6 bits.
struct QuantTables {
  BYTE q5[256];
  BYTE q6[256];
  constexpr QuantTables() : q5(), q6() {
    for (int v = 0; v < 256; ++v) {
      q5[v] = static_cast<BYTE>((v * 31 / 255) * 255 / 31);
      q6[v] = static_cast<BYTE>((v * 63 / 255) * 255 / 63);
    }
  }
};
constexpr QuantTables kQuant;

constexpr Rgb Quantise(Rgb c) { return {kQuant.q5[c.r], kQuant.q6[c.g], kQuant.q5[c.b]}; }

constexpr Rgb Mix(Rgb a, int wa, Rgb b, int wb, int bias, int div) {
  return {(wa * a.r + wb * b.r + bias) / div, (wa * a.g + wb * b.g + bias) / div, (wa * a.b + wb * b.b + bias) / div};
}

constexpr int Distance(Rgb a, Rgb b) {
  return (a.r > b.r ? a.r - b.r : b.r - a.r) + (a.g > b.g ? a.g - b.g : b.g - a.g) +
         (a.b > b.b ? a.b - b.b : b.b - a.b);
}

// Colour palette of an endpoint pair: four entries, or three and black in
// transparent mode; quantised to 5-6-5 unless the endpoints are equal.
struct ColourPalette {
  Rgb entry[4];
  int count;
};

ColourPalette MakeColourPalette(DWORD hi, DWORD lo, bool transparent) {
  Rgb h = Channels(hi), l = Channels(lo);
  ColourPalette p;
  if (transparent) {
    p = {{h, l, Mix(h, 1, l, 1, 0, 2), {0, 0, 0}}, 3};
  } else {
    p = {{h, l, Mix(h, 2, l, 1, 1, 3), Mix(h, 1, l, 2, 1, 3)}, 4};
  }
  if (hi != lo) {
    for (int i = 0; i < p.count; ++i) p.entry[i] = Quantise(p.entry[i]);
  }
  return p;
}

int Nearest(const ColourPalette& p, Rgb c) {
  int best = 0, bestDistance = Distance(c, p.entry[0]);
  for (int i = 1; i < p.count; ++i) {
    int d = Distance(c, p.entry[i]);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// DXT4/DXT5 alpha palettes: eight interpolated values, or six and then 0 and 255.
std::array<int, 8> EightAlphas(int a0, int a1) {
  return {a0,
          a1,
          (6 * a0 + a1 + 3) / 7,
          (5 * a0 + 2 * a1 + 3) / 7,
          (4 * a0 + 3 * a1 + 3) / 7,
          (3 * a0 + 4 * a1 + 3) / 7,
          (2 * a0 + 5 * a1 + 3) / 7,
          (a0 + 6 * a1 + 3) / 7};
}
std::array<int, 8> SixAlphas(int a0, int a1) {
  return {a0, a1, (4 * a0 + a1 + 2) / 5, (3 * a0 + 2 * a1 + 2) / 5, (2 * a0 + 3 * a1 + 2) / 5, (a0 + 4 * a1 + 2) / 5,
          0, 255};
}
// The palette a decoder reads from the stored pair.
std::array<int, 8> AlphaPalette(int a0, int a1) { return a0 > a1 ? EightAlphas(a0, a1) : SixAlphas(a0, a1); }

std::uint16_t Load16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Store16(BYTE* p, unsigned v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

bool HasAlphaBlock(D3DFORMAT f) { return f != D3DFMT_DXT1; }
bool HasExplicitAlpha(D3DFORMAT f) { return f == D3DFMT_DXT2 || f == D3DFMT_DXT3; }

}  // namespace

// ---- decoding -----------------------------------------------------------------------

void decode_dxt_block(const BYTE* block, D3DFORMAT format, std::span<DWORD, 16> out) {
  const bool dxt1 = format == D3DFMT_DXT1;
  const BYTE* colour = dxt1 ? block : block + 8;
  const unsigned c0 = Load16(colour), c1 = Load16(colour + 2);
  const Rgb e0 = From565(c0), e1 = From565(c1);
  // DXT1 carries its alpha in the colour palette; the other formats add theirs below.
  const DWORD opaque = dxt1 ? 0xFF000000u : 0;
  DWORD palette[4];
  palette[0] = opaque | Pack(e0);
  palette[1] = opaque | Pack(e1);
  if (c0 > c1 || !dxt1) {
    palette[2] = opaque | Pack(Mix(e0, 2, e1, 1, 1, 3));
    palette[3] = opaque | Pack(Mix(e0, 1, e1, 2, 1, 3));
  } else {
    palette[2] = opaque | Pack(Mix(e0, 1, e1, 1, 0, 2));
    palette[3] = 0;  // transparent black
  }
  const DWORD indices = DWORD{colour[4]} | DWORD{colour[5]} << 8 | DWORD{colour[6]} << 16 | DWORD{colour[7]} << 24;
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
  if (dxt1) return;

  if (HasExplicitAlpha(format)) {
    for (int i = 0; i < 8; ++i) {
      out[2 * i] |= (block[i] & 0xFu) * 17u << 24;
      out[2 * i + 1] |= (block[i] >> 4) * 17u << 24;
    }
    return;
  }
  // The palette of AlphaPalette, computed in place and shifted into the alpha byte.
  const DWORD a0 = block[0], a1 = block[1];
  DWORD alphas[8] = {a0 << 24, a1 << 24};
  if (a0 > a1) {
    for (DWORD i = 1; i < 7; ++i) alphas[1 + i] = ((7 - i) * a0 + i * a1 + 3) / 7 << 24;
  } else {
    for (DWORD i = 1; i < 5; ++i) alphas[1 + i] = ((5 - i) * a0 + i * a1 + 2) / 5 << 24;
    alphas[6] = 0;
    alphas[7] = 0xFF000000u;
  }
  for (int group = 0; group < 2; ++group) {
    const BYTE* g = block + 2 + 3 * group;
    const DWORD bits = g[0] | (DWORD{g[1]} << 8) | (DWORD{g[2]} << 16);
    for (int k = 0; k < 8; ++k) out[8 * group + k] |= alphas[(bits >> (3 * k)) & 7];
  }
}

void read_dxt_pixelblock(const D3DLOCKED_RECT& level, const PixelFormatDesc& desc, UINT x, UINT y,
                         std::span<DWORD, 16> out) {
  decode_dxt_block(dxt_block_address(level, desc, x, y), desc.format, out);
}

// ---- encoding -----------------------------------------------------------------------

namespace {

void EncodeExplicitAlpha(BYTE* out, std::span<const DWORD, 16> pixels) {
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<BYTE>((Alpha(pixels[2 * i + 1]) & 0xF0) | (Alpha(pixels[2 * i]) >> 4));
  }
}

void EncodeInterpolatedAlpha(BYTE* out, std::span<const DWORD, 16> pixels) {
  int amin = 255, amax = 0;
  for (DWORD p : pixels) {
    amin = std::min<int>(amin, Alpha(p));
    amax = std::max<int>(amax, Alpha(p));
  }
  const bool sixValues = amin == 0 && amax == 255;
  int a0 = amax, a1 = amin;
  if (sixValues) {
    // Both extremes occur: the six values span only the alphas strictly between them.
    // With none, a0 = 255 > a1 = 0 and decoders read the eight-value mode, whose
    // entries 0 and 1 are still exactly 255 and 0.
    a0 = 255;
    a1 = 0;
    for (DWORD p : pixels) {
      int a = static_cast<int>(Alpha(p));
      if (a != 0 && a != 255) {
        a0 = std::min(a0, a);
        a1 = std::max(a1, a);
      }
    }
  }
  const std::array<int, 8> palette = sixValues ? SixAlphas(a0, a1) : AlphaPalette(a0, a1);
  out[0] = static_cast<BYTE>(a0);
  out[1] = static_cast<BYTE>(a1);
  for (int group = 0; group < 2; ++group) {
    DWORD bits = 0;
    for (int k = 0; k < 8; ++k) {
      const int a = static_cast<int>(Alpha(pixels[8 * group + k]));
      int best = 0, bestDistance = 256;
      for (int i = 0; i < 8; ++i) {
        int d = a > palette[i] ? a - palette[i] : palette[i] - a;
        if (d < bestDistance) {
          best = i;
          bestDistance = d;
        }
      }
      bits |= static_cast<DWORD>(best) << (3 * k);
    }
    out[2 + 3 * group] = static_cast<BYTE>(bits);
    out[3 + 3 * group] = static_cast<BYTE>(bits >> 8);
    out[4 + 3 * group] = static_cast<BYTE>(bits >> 16);
  }
}

}  // namespace

void write_dxt_pixelblock(BYTE* block, const PixelFormatDesc& desc, std::span<const DWORD, 16> pixels, DWORD a,
                          DWORD b, bool transparent) {
  const D3DFORMAT format = desc.format;
  BYTE* colour = block;
  if (HasExplicitAlpha(format)) {
    EncodeExplicitAlpha(block, pixels);
    colour = block + 8;
  } else if (HasAlphaBlock(format)) {
    EncodeInterpolatedAlpha(block, pixels);
    colour = block + 8;
  }

  const DWORD hi = std::max(a, b), lo = std::min(a, b);
  const ColourPalette palette = MakeColourPalette(hi, lo, transparent);
  unsigned c0 = To565(Channels(hi)), c1 = To565(Channels(lo));
  unsigned indices[16];
  for (int i = 0; i < 16; ++i) {
    if (transparent && Alpha(pixels[i]) <= 127) {
      indices[i] = 3;
    } else {
      indices[i] = static_cast<unsigned>(Nearest(palette, Channels(pixels[i])));
    }
  }

  // Decoders choose the mode of a DXT1 block by the order of its stored colours:
  // transparent blocks need colour 0 <= colour 1, opaque ones colour 0 > colour 1.
  // hi and lo are ordered as ARGB words, which need not agree with their 5-6-5
  // order, so the stored pair is put right here and the indices follow it.
  if (format == D3DFMT_DXT1) {
    const bool swap = transparent ? c0 > c1 : c0 < c1;
    if (swap) {
      std::swap(c0, c1);
      static constexpr unsigned kOpaque[4] = {1, 0, 3, 2};
      static constexpr unsigned kTransparent[4] = {1, 0, 2, 3};
      for (unsigned& index : indices) index = (transparent ? kTransparent : kOpaque)[index];
    }
    if (!transparent && c0 == c1) {
      // Equal colours read as three-colour mode; every palette entry is then the same
      // colour, so index 0 says it without the transparent entry.
      std::fill(std::begin(indices), std::end(indices), 0u);
    }
  }

  Store16(colour, c0);
  Store16(colour + 2, c1);
  for (int row = 0; row < 4; ++row) {
    colour[4 + row] = static_cast<BYTE>(indices[4 * row] | (indices[4 * row + 1] << 2) | (indices[4 * row + 2] << 4) |
                                        (indices[4 * row + 3] << 6));
  }
}

// ---- endpoint search ----------------------------------------------------------------

namespace {

// The 16 pixels of a block as 16-bit lanes, two registers of eight per channel, and
// a mask of the pixels whose distance counts.
struct Lanes {
  __m128i r[2], g[2], b[2], counts[2];
};

Lanes Load(std::span<const DWORD, 16> pixels, bool transparent) {
  alignas(16) std::int16_t r[16], g[16], b[16], m[16];
  for (int i = 0; i < 16; ++i) {
    Rgb c = Channels(pixels[i]);
    r[i] = static_cast<std::int16_t>(c.r);
    g[i] = static_cast<std::int16_t>(c.g);
    b[i] = static_cast<std::int16_t>(c.b);
    m[i] = static_cast<std::int16_t>(!transparent || Alpha(pixels[i]) > 127 ? -1 : 0);
  }
  Lanes lanes;
  for (int h = 0; h < 2; ++h) {
    lanes.r[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(r + 8 * h));
    lanes.g[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(g + 8 * h));
    lanes.b[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(b + 8 * h));
    lanes.counts[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(m + 8 * h));
  }
  return lanes;
}

inline __m128i AbsDiff(__m128i a, __m128i b) {
  __m128i d = _mm_sub_epi16(a, b);
  return _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
}

// Distances of the 16 pixels to one colour, in two registers of eight.
struct Distances {
  __m128i half[2];
};

Distances DistancesTo(const Lanes& px, Rgb c) {
  const __m128i er = _mm_set1_epi16(static_cast<short>(c.r));
  const __m128i eg = _mm_set1_epi16(static_cast<short>(c.g));
  const __m128i eb = _mm_set1_epi16(static_cast<short>(c.b));
  Distances d;
  for (int h = 0; h < 2; ++h) {
    d.half[h] = _mm_add_epi16(_mm_add_epi16(AbsDiff(px.r[h], er), AbsDiff(px.g[h], eg)), AbsDiff(px.b[h], eb));
  }
  return d;
}

// Sum over the counted pixels of the distance to the nearest palette entry: entries 0
// and 1 given by their distances (each depends on one endpoint alone), the others
// given as colours.
int PaletteError(const Lanes& px, const Distances& first, const Distances& second, std::span<const Rgb> others) {
  __m128i best[2] = {_mm_min_epi16(first.half[0], second.half[0]), _mm_min_epi16(first.half[1], second.half[1])};
  for (Rgb entry : others) {
    Distances d = DistancesTo(px, entry);
    best[0] = _mm_min_epi16(best[0], d.half[0]);
    best[1] = _mm_min_epi16(best[1], d.half[1]);
  }
  // Each counted distance is at most 765, so pairs of them still fit 16 bits.
  __m128i sum = _mm_add_epi16(_mm_and_si128(best[0], px.counts[0]), _mm_and_si128(best[1], px.counts[1]));
  __m128i wide = _mm_madd_epi16(sum, _mm_set1_epi16(1));
  wide = _mm_add_epi32(wide, _mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 0, 3, 2)));
  wide = _mm_add_epi32(wide, _mm_shuffle_epi32(wide, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(wide);
}

// The error of the palette of pixels a and b (as MakeColourPalette builds it; the
// order of the two does not change the set of entries).
int PairError(const Lanes& px, DWORD a, DWORD b, const Distances& quantisedA, const Distances& quantisedB,
              bool transparent) {
  if (a == b) {
    const Distances same = DistancesTo(px, Channels(a));  // unquantised, all entries alike
    return PaletteError(px, same, same, {});
  }
  const Rgb h = Channels(a), l = Channels(b);
  if (transparent) {
    const Rgb middle[1] = {Quantise(Mix(h, 1, l, 1, 0, 2))};
    return PaletteError(px, quantisedA, quantisedB, middle);
  }
  const Rgb thirds[2] = {Quantise(Mix(h, 2, l, 1, 1, 3)), Quantise(Mix(h, 1, l, 2, 1, 3))};
  return PaletteError(px, quantisedA, quantisedB, thirds);
}

}  // namespace

void write_dxt_pixelblock_optimal(const D3DLOCKED_RECT& level, const PixelFormatDesc& desc, UINT x, UINT y,
                                  std::span<const DWORD, 16> input, bool keepAlpha) {
  DWORD pixels[16];
  std::copy(input.begin(), input.end(), pixels);
  if (!keepAlpha) {
    for (DWORD& p : pixels) p |= 0xFF000000u;
  }
  bool transparent = false;
  if (desc.format == D3DFMT_DXT1) {
    for (DWORD p : pixels) transparent |= Alpha(p) <= 254;
  }

  // A pair whose two colours already appeared as an earlier pair builds the same
  // palette and cannot be strictly better, so it is not evaluated again: pixel i is
  // skipped as a first endpoint when its colour occurred before it, and pixel j as a
  // second endpoint when its colour occurred before it other than at i.
  int earlier[16];
  for (int j = 0; j < 16; ++j) {
    earlier[j] = 0;
    for (int k = 0; k < j; ++k) earlier[j] += pixels[k] == pixels[j];
  }

  const Lanes lanes = Load(pixels, transparent);
  // Entries 0 and 1 of a pair's palette are its two pixels, quantised unless equal:
  // their distances are computed once per pixel here.
  Distances quantised[16];
  for (int k = 0; k < 16; ++k) {
    if (earlier[k] == 0) quantised[k] = DistancesTo(lanes, Quantise(Channels(pixels[k])));
  }
  int bestError = -1, bestI = 0, bestJ = 1;
  for (int i = 0; i < 15 && bestError != 0; ++i) {
    if (earlier[i] > 0) continue;
    for (int j = i + 1; j < 16; ++j) {
      if (earlier[j] > (pixels[i] == pixels[j] ? 1 : 0)) continue;
      const int error = PairError(lanes, pixels[i], pixels[j], quantised[i], quantised[j], transparent);
      if (bestError < 0 || error < bestError) {
        bestError = error;
        bestI = i;
        bestJ = j;
        if (error == 0) break;
      }
    }
  }
  write_dxt_pixelblock(dxt_block_address(level, desc, x, y), desc, pixels, pixels[bestI], pixels[bestJ], transparent);
}

// ---- the optional codec library ------------------------------------------------------

HMODULE pSquishLib = nullptr;
SquishEntries qv{};

int GetSquishFmt(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1: return kQVDxt1;
    case D3DFMT_DXT3: return kQVDxt3;
    case D3DFMT_DXT5: return kQVDxt5;
    default:
      ERR("unexpected format %d\n", static_cast<int>(format));
      return 0;
  }
}

namespace {
template <typename Fn>
bool Resolve(Fn& slot, const char* name) {
  // Through void (*)(), the generic function pointer type, as casts between entry types go.
  slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(pSquishLib, name)));
  return slot != nullptr;
}
}  // namespace

void SquishStartup() {
  if (pSquishLib != nullptr) return;  // bound already; a second load would leak a module reference
  pSquishLib = LoadLibraryA(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? "squish.dll"
                                                                                          : "squish_nosse.dll");
  if (pSquishLib == nullptr) {
    ERR("Squish not available - expect slower/incorrect texture loading\n");
    return;
  }
  bool all = Resolve(qv.compress, "QVCompress");
  all &= Resolve(qv.compressMasked, "QVCompressMasked");
  all &= Resolve(qv.decompress, "QVDecompress");
  all &= Resolve(qv.getStorageRequirements, "QVGetStorageRequirements");
  all &= Resolve(qv.compressImage, "QVCompressImage");
  all &= Resolve(qv.decompressImage, "QVDecompressImage");
  if (!all) {
    ERR("error loading function pointers!\n");
    SquishShutdown();
  }
}

void SquishShutdown() {
  if (pSquishLib != nullptr) FreeLibrary(pSquishLib);
  pSquishLib = nullptr;
  qv = {};
}
