// The DXT block codec: hand-computed cases, libsquish's decoder as an independent
// oracle, and encode/decode round trips.
#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <functional>
#include <random>

#include "texmo_test_util.h"

namespace {

using texmo_test::Desc;
using texmo_test::MaxChannelDiff;

using Block = std::array<BYTE, 16>;
using Pixels = std::array<DWORD, 16>;

Pixels Decode(const Block& block, D3DFORMAT format) {
  Pixels out;
  decode_dxt_block(block.data(), format, out);
  return out;
}

Block Encode(const Pixels& pixels, D3DFORMAT format, bool keepAlpha = true) {
  Block block{};
  block.fill(0xEE);
  D3DLOCKED_RECT rect{static_cast<INT>(dxt_block_bytes(format)), block.data()};
  write_dxt_pixelblock_optimal(rect, Desc(format), 0, 0, pixels, keepAlpha);
  return block;
}

int SquishFlags(D3DFORMAT format) {
  return format == D3DFMT_DXT1 ? squish::kDxt1 : format == D3DFMT_DXT5 || format == D3DFMT_DXT4 ? squish::kDxt5 : squish::kDxt3;
}

// libsquish's decoding of the same block, as ARGB words.
Pixels SquishDecode(const Block& block, D3DFORMAT format) {
  BYTE rgba[64];
  squish::Decompress(rgba, block.data(), SquishFlags(format));
  Pixels out;
  for (int i = 0; i < 16; ++i) {
    out[i] = (DWORD{rgba[4 * i + 3]} << 24) | (DWORD{rgba[4 * i]} << 16) | (DWORD{rgba[4 * i + 1]} << 8) | rgba[4 * i + 2];
  }
  return out;
}

std::uint16_t Color0(const Block& b, D3DFORMAT f) {
  int o = f == D3DFMT_DXT1 ? 0 : 8;
  return static_cast<std::uint16_t>(b[o] | (b[o + 1] << 8));
}
std::uint16_t Color1(const Block& b, D3DFORMAT f) {
  int o = f == D3DFMT_DXT1 ? 2 : 10;
  return static_cast<std::uint16_t>(b[o] | (b[o + 1] << 8));
}
unsigned ColourIndex(const Block& b, D3DFORMAT f, int pixel) {
  int o = (f == D3DFMT_DXT1 ? 4 : 12) + pixel / 4;
  return (b[o] >> (2 * (pixel % 4))) & 3;
}

TEST(DxtDecode, HandComputedColourModes) {
  // Red and blue endpoints; row 0 holds indices 0, 1, 2, 3.
  Block four{0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  Pixels p = Decode(four, D3DFMT_DXT1);
  EXPECT_EQ(p[0], 0xFFFF0000u);
  EXPECT_EQ(p[1], 0xFF0000FFu);
  EXPECT_EQ(p[2], 0xFFAA0055u);  // (2*255 + 0 + 1) / 3 = 170, (0 + 255 + 1) / 3 = 85
  EXPECT_EQ(p[3], 0xFF5500AAu);
  EXPECT_EQ(p[4], 0xFFFF0000u);

  // Colours swapped: colour 0 not greater, so DXT1 reads three colours and transparent black.
  Block three{0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  p = Decode(three, D3DFMT_DXT1);
  EXPECT_EQ(p[0], 0xFF0000FFu);
  EXPECT_EQ(p[1], 0xFFFF0000u);
  EXPECT_EQ(p[2], 0xFF7F007Fu);  // (255 + 0) / 2
  EXPECT_EQ(p[3], 0x00000000u);

  // The same colour block inside DXT3 is always four colours.
  Block dxt3{};
  dxt3.fill(0xFF);
  std::copy(three.begin(), three.begin() + 8, dxt3.begin() + 8);
  p = Decode(dxt3, D3DFMT_DXT3);
  EXPECT_EQ(p[2], 0xFF5500AAu);  // (2*blue + red + 1) / 3
  EXPECT_EQ(p[3], 0xFFAA0055u);
}

TEST(DxtDecode, HandComputedAlpha) {
  // DXT3: nibble 15 in both positions is 255; nibble 1 is 17.
  Block dxt3{0xFF, 0x1F};
  Pixels p = Decode(dxt3, D3DFMT_DXT3);
  EXPECT_EQ(p[0] >> 24, 255u);
  EXPECT_EQ(p[1] >> 24, 255u);
  EXPECT_EQ(p[2] >> 24, 255u);
  EXPECT_EQ(p[3] >> 24, 17u);
  EXPECT_EQ(p[4] >> 24, 0u);

  // DXT5: stored 255, 0 with every index 2 gives (6*255 + 0 + 3) / 7 = 219.
  Block dxt5{255, 0, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49};
  p = Decode(dxt5, D3DFMT_DXT5);
  for (DWORD px : p) {
    EXPECT_EQ(px >> 24, 219u);
  }

  // DXT5 six-value mode: stored 40 <= 90; indices 0..7 on pixels 0..7.
  Block six{40, 90, 0x88, 0xC6, 0xFA};
  p = Decode(six, D3DFMT_DXT5);
  const int expected[8] = {40, 90, (4 * 40 + 90 + 2) / 5, (3 * 40 + 180 + 2) / 5, (80 + 270 + 2) / 5,
                           (40 + 360 + 2) / 5, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(p[i] >> 24), expected[i]) << i;
}

// libsquish expands 5-6-5 by bit replication and interpolates without rounding,
// where these rules use integer division and round: the two may differ by a
// little per colour channel, and by at most 1 in interpolated alpha. Modes,
// transparency and explicit alpha must agree exactly.
TEST(DxtDecode, AgreesWithLibsquishOnRandomBlocks) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    for (int n = 0; n < 3000; ++n) {
      Block block;
      for (BYTE& b : block) b = static_cast<BYTE>(byte(rng));
      if (n % 3 == 0) std::swap(block[format == D3DFMT_DXT1 ? 1 : 9], block[format == D3DFMT_DXT1 ? 3 : 11]);
      Pixels ours = Decode(block, format), theirs = SquishDecode(block, format);
      for (int i = 0; i < 16; ++i) {
        ASSERT_LE(MaxChannelDiff(ours[i], theirs[i], {0, 8, 16}), 2)
            << std::hex << format << " block " << n << " pixel " << i << ": " << ours[i] << " vs " << theirs[i];
        const int alphaTolerance = format == D3DFMT_DXT5 ? 1 : 0;
        ASSERT_LE(MaxChannelDiff(ours[i], theirs[i], {24}), alphaTolerance) << std::hex << format << " block " << n;
      }
    }
  }
}

TEST(DxtDecode, ReadsTheBlockAtItsPixelPosition) {
  texmo_test::Level level(D3DFMT_DXT5, 8, 8, /*padding=*/5, 0);
  // Block (4, 4): second block of the second block row; make its alpha 255 0 with indices 0.
  BYTE* block = level.bytes.data() + level.pitch + 16;
  block[0] = 255;
  Pixels p;
  read_dxt_pixelblock(level.rect(), Desc(D3DFMT_DXT5), 4, 4, p);
  EXPECT_EQ(p[0] >> 24, 255u);
  read_dxt_pixelblock(level.rect(), Desc(D3DFMT_DXT5), 0, 4, p);
  EXPECT_EQ(p[0] >> 24, 0u);
}

// ---- encoding ---------------------------------------------------------------------

struct EncodeCase {
  const char* name;
  D3DFORMAT format;
  std::function<Pixels()> pixels;
  std::function<void(const Block&, const Pixels& input)> check;
};

Pixels Fill(DWORD v) {
  Pixels p;
  p.fill(v);
  return p;
}

class DxtEncodeCases : public testing::TestWithParam<EncodeCase> {};

TEST_P(DxtEncodeCases, EncodesAsTheRulesSay) {
  const EncodeCase& c = GetParam();
  Pixels input = c.pixels();
  Block block = Encode(input, c.format);
  c.check(block, input);
}

const EncodeCase kEncodeCases[] = {
    {"equal_pixels_index_0", D3DFMT_DXT1, [] { return Fill(0xFF336699); },
     [](const Block& b, const Pixels&) {
       for (int i = 0; i < 16; ++i) {
         EXPECT_EQ(ColourIndex(b, D3DFMT_DXT1, i), 0u);
       }
       EXPECT_EQ(Color0(b, D3DFMT_DXT1), (0x33 * 31 / 255) << 11 | (0x66 * 63 / 255) << 5 | (0x99 * 31 / 255));
       for (DWORD p : SquishDecode(b, D3DFMT_DXT1)) {
         EXPECT_EQ(p >> 24, 255u);
       }
     }},
    {"dxt1_one_transparent_pixel", D3DFMT_DXT1,
     [] {
       Pixels p = Fill(0xFF20C040);
       p[5] = 0x00FFFFFF;
       p[6] = 0xFF808080;
       return p;
     },
     [](const Block& b, const Pixels&) {
       EXPECT_LE(Color0(b, D3DFMT_DXT1), Color1(b, D3DFMT_DXT1));  // three-colour mode
       EXPECT_EQ(ColourIndex(b, D3DFMT_DXT1, 5), 3u);
       Pixels ours = Decode(b, D3DFMT_DXT1), theirs = SquishDecode(b, D3DFMT_DXT1);
       EXPECT_EQ(ours[5], 0u);
       EXPECT_EQ(theirs[5], 0u);
       for (int i = 0; i < 16; ++i) {
         EXPECT_EQ(ours[i] >> 24, i == 5 ? 0u : 255u);
       }
     }},
    {"dxt1_opaque_four_colours", D3DFMT_DXT1,
     [] {
       Pixels p;
       for (int i = 0; i < 16; ++i) p[i] = 0xFF000000u | static_cast<DWORD>(i * 16) << 16 | 0x4000u | (255 - i * 16);
       return p;
     },
     [](const Block& b, const Pixels&) {
       EXPECT_GT(Color0(b, D3DFMT_DXT1), Color1(b, D3DFMT_DXT1));
       for (DWORD p : Decode(b, D3DFMT_DXT1)) {
         EXPECT_EQ(p >> 24, 255u);
       }
     }},
    // The larger ARGB endpoint (9, 0, 0) packs to the smaller 5-6-5 value than
    // (8, 255, 0); the block must still be stored colour 0 > colour 1 and decode opaque.
    {"dxt1_opaque_when_argb_and_565_orders_disagree", D3DFMT_DXT1,
     [] {
       Pixels p;
       const DWORD ramp[4] = {0xFF090000, 0xFF08FF00, 0xFF085500, 0xFF08AA00};
       for (int i = 0; i < 16; ++i) p[i] = ramp[i % 4];
       return p;
     },
     [](const Block& b, const Pixels& in) {
       EXPECT_GT(Color0(b, D3DFMT_DXT1), Color1(b, D3DFMT_DXT1));
       Pixels theirs = SquishDecode(b, D3DFMT_DXT1);
       for (int i = 0; i < 16; ++i) {
         EXPECT_EQ(theirs[i] >> 24, 255u) << i;
         EXPECT_LE(MaxChannelDiff(theirs[i], in[i], {0, 8, 16}), 12) << i;
       }
     }},
    {"dxt5_only_0_and_255", D3DFMT_DXT5,
     [] {
       Pixels p = Fill(0xFF102030);
       for (int i = 0; i < 16; i += 3) p[i] = 0x00102030;
       return p;
     },
     [](const Block& b, const Pixels& in) {
       EXPECT_EQ(b[0], 255);
       EXPECT_EQ(b[1], 0);
       Pixels ours = Decode(b, D3DFMT_DXT5), theirs = SquishDecode(b, D3DFMT_DXT5);
       for (int i = 0; i < 16; ++i) {
         EXPECT_EQ(ours[i] >> 24, in[i] >> 24);
         EXPECT_EQ(theirs[i] >> 24, in[i] >> 24);
       }
     }},
    {"dxt5_extremes_and_middle_values", D3DFMT_DXT5,
     [] {
       Pixels p = Fill(0x80102030);
       p[0] = 0x00102030;
       p[1] = 0xFF102030;
       p[2] = 0x64102030;  // 100
       p[3] = 0x96102030;  // 150
       return p;
     },
     [](const Block& b, const Pixels& in) {
       EXPECT_EQ(b[0], 100);  // six-value mode spans the middle values, minimum first
       EXPECT_EQ(b[1], 150);
       Pixels ours = Decode(b, D3DFMT_DXT5);
       EXPECT_EQ(ours[0] >> 24, 0u);
       EXPECT_EQ(ours[1] >> 24, 255u);
       EXPECT_EQ(ours[2] >> 24, 100u);
       EXPECT_EQ(ours[3] >> 24, 150u);
       EXPECT_EQ(ours[4] >> 24, static_cast<DWORD>((2 * 100 + 3 * 150 + 2) / 5));  // nearest to 128 is 130
     }},
    {"dxt5_eight_values", D3DFMT_DXT5,
     [] {
       Pixels p;
       for (int i = 0; i < 16; ++i) p[i] = static_cast<DWORD>(10 + i * 7) << 24;
       return p;
     },
     [](const Block& b, const Pixels& in) {
       EXPECT_EQ(b[0], 10 + 15 * 7);  // amax first
       EXPECT_EQ(b[1], 10);
       Pixels ours = Decode(b, D3DFMT_DXT5);
       for (int i = 0; i < 16; ++i) EXPECT_LE(MaxChannelDiff(ours[i], in[i], {24}), 8);
     }},
    {"dxt3_nibbles", D3DFMT_DXT3,
     [] {
       Pixels p = Fill(0x12345678);
       p[0] = 0xF0000000;
       p[1] = 0x2F000000;
       return p;
     },
     [](const Block& b, const Pixels&) {
       EXPECT_EQ(b[0], 0x2F);  // pixel 1's high nibble, then pixel 0's
       EXPECT_EQ(b[1], 0x11);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, DxtEncodeCases, testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxtEncode, KeepAlphaOffMakesDxt1Opaque) {
  Pixels p = Fill(0x00FF0000);
  Block b = Encode(p, D3DFMT_DXT1, /*keepAlpha=*/false);
  for (DWORD px : Decode(b, D3DFMT_DXT1)) {
    EXPECT_EQ(px, 0xFFFF0000u);
  }
}

TEST(DxtEncode, WritesAtTheBlockPositionOnly) {
  texmo_test::Level level(D3DFMT_DXT1, 8, 8, /*padding=*/3, 0xAB);
  Pixels p = Fill(0xFFFFFFFF);
  write_dxt_pixelblock_optimal(level.rect(), Desc(D3DFMT_DXT1), 4, 4, p, true);
  for (std::size_t i = 0; i < level.bytes.size(); ++i) {
    bool inBlock = i >= level.pitch + 8 && i < level.pitch + 16;
    if (!inBlock) {
      EXPECT_EQ(level.bytes[i], 0xAB) << i;
    }
  }
  EXPECT_EQ(level.bytes[level.pitch + 8], 0xFF);
}

// Explicit endpoints: a and b come in either order, the stored order follows the mode.
TEST(DxtEncode, ExplicitEndpointsTransparentModeStoresSmallerFirst) {
  Pixels p = Fill(0xFFFF0000);
  p[1] = 0xFF0000FF;
  p[2] = 0x00000000;
  Block b{};
  write_dxt_pixelblock(b.data(), Desc(D3DFMT_DXT1), p, 0xFFFF0000, 0xFF0000FF, true);
  EXPECT_EQ(Color0(b, D3DFMT_DXT1), 0x001F);
  EXPECT_EQ(Color1(b, D3DFMT_DXT1), 0xF800);
  Pixels d = Decode(b, D3DFMT_DXT1);
  EXPECT_EQ(d[0], 0xFFFF0000u);
  EXPECT_EQ(d[1], 0xFF0000FFu);
  EXPECT_EQ(d[2], 0u);
}

// Random smooth blocks: our encoding, decoded by libsquish, stays close to the input.
TEST(DxtEncode, RoundTripStaysWithinBound) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> byte(0, 255), t(0, 15);
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    double total = 0;
    int worst = 0;
    for (int n = 0; n < 2000; ++n) {
      // Pixels along a random colour line with a little noise, the usual shape of a block.
      int a[3], b[3];
      for (int k = 0; k < 3; ++k) {
        a[k] = byte(rng);
        b[k] = byte(rng);
      }
      Pixels in;
      for (int i = 0; i < 16; ++i) {
        int s = t(rng);
        DWORD px = static_cast<DWORD>(byte(rng)) << 24;
        if (format == D3DFMT_DXT1) px = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
          int v = std::clamp((a[k] * (15 - s) + b[k] * s) / 15 + t(rng) / 4 - 2, 0, 255);
          px |= static_cast<DWORD>(v) << (8 * (2 - k));
        }
        in[i] = px;
      }
      Block block = Encode(in, format);
      Pixels out = SquishDecode(block, format);
      for (int i = 0; i < 16; ++i) {
        int d = MaxChannelDiff(in[i], out[i], {0, 8, 16});
        worst = std::max(worst, d);
        total += d;
        if (format == D3DFMT_DXT1) {
          ASSERT_EQ(out[i] >> 24, 255u) << "opaque blocks decode opaque";
        } else {
          // DXT3 keeps 4 bits; DXT5's six-value mode spreads five steps over the middle values.
          ASSERT_LE(MaxChannelDiff(in[i], out[i], {24}), format == D3DFMT_DXT3 ? 15 : 26);
        }
      }
    }
    // Endpoints come from the block's own pixels, so single pixels can stray far;
    // the mean stays small.
    EXPECT_LE(total / (2000 * 16), 12.0) << std::hex << format;
    EXPECT_LE(worst, 200) << std::hex << format;
  }
}

// The endpoint search, restated plainly: every pair in order, the palette of the
// pair (quantised unless equal), the summed distance to the nearest entry, the first
// strictly smallest sum. The encoder must choose the same pair.
std::pair<DWORD, DWORD> ReferenceSearch(const Pixels& p, bool transparent) {
  auto q = [](int v, int bits) { int m = (1 << bits) - 1; return (v * m / 255) * 255 / m; };
  long best = -1;
  std::pair<DWORD, DWORD> winner{p[0], p[1]};
  for (int i = 0; i < 15; ++i) {
    for (int j = i + 1; j < 16; ++j) {
      int e[4][3];
      for (int k = 0; k < 3; ++k) {
        int sh = 16 - 8 * k;
        int a = texmo_test::Channel(p[i], sh), b = texmo_test::Channel(p[j], sh);
        e[0][k] = a;
        e[1][k] = b;
        e[2][k] = transparent ? (a + b) / 2 : (2 * a + b + 1) / 3;
        e[3][k] = transparent ? 0 : (a + 2 * b + 1) / 3;
        if (p[i] != p[j]) {
          for (int n = 0; n < (transparent ? 3 : 4); ++n) e[n][k] = q(e[n][k], k == 1 ? 6 : 5);
        }
      }
      long sum = 0;
      for (int n = 0; n < 16; ++n) {
        if (transparent && (p[n] >> 24) <= 127) continue;
        int nearest = 1 << 30;
        for (int m = 0; m < (transparent ? 3 : 4); ++m) {
          int d = 0;
          for (int k = 0; k < 3; ++k) d += std::abs(texmo_test::Channel(p[n], 16 - 8 * k) - e[m][k]);
          nearest = std::min(nearest, d);
        }
        sum += nearest;
      }
      if (best < 0 || sum < best) {
        best = sum;
        winner = {p[i], p[j]};
        if (sum == 0) return winner;
      }
    }
  }
  return winner;
}

TEST(DxtEncode, SearchChoosesTheFirstSmallestPair) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 5);
  for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
    for (int n = 0; n < 1500; ++n) {
      // Few distinct colours make ties and repeated pairs common.
      DWORD palette[6];
      for (DWORD& c : palette) c = static_cast<DWORD>(byte(rng)) << 24 | static_cast<DWORD>(byte(rng)) << 16 |
                                   static_cast<DWORD>(byte(rng) & 0xF8) << 8 | static_cast<DWORD>(byte(rng));
      Pixels in;
      for (DWORD& px : in) px = palette[pick(rng)] | (n % 2 ? 0xFF000000u : 0);
      bool transparent = false;
      if (format == D3DFMT_DXT1) {
        for (DWORD px : in) transparent |= (px >> 24) <= 254;
      }
      auto [a, b] = ReferenceSearch(in, transparent);
      Block expected;
      expected.fill(0xEE);
      write_dxt_pixelblock(expected.data(), Desc(format), in, a, b, transparent);
      ASSERT_EQ(Encode(in, format), expected) << std::hex << format << " block " << n;
    }
  }
}

}  // namespace
