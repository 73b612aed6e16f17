/*
 * Drives the PELLAR_ drawing calls on in-memory SDL surfaces and judges them by the pixels left
 * behind. A typical test makes device contexts with BitmapDC or DibDC, presets the surface with a
 * marker colour or numbered pixels, draws, and compares the whole image, so a stray write shows as
 * clearly as a missing one. Text is held against fixed cell geometry for the built-in font and
 * against glyphs rendered directly by FreeType otherwise. Tests that restart the driver or switch
 * FreeType off depend on their order of steps. The closing random sweep has no expected image and
 * only needs the calls to return.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <random>

#include "GdiFixture.h"

namespace {

using pellar_test::GdiTest;

// The top byte is 0, as WHITENESS and the built-in font leave it; FreeType text leaves 0xFF there.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// Differs from black and from both whites in each of its four bytes, so even a write to the top
// byte alone is noticed.
constexpr std::uint32_t kMark = 0x12345678;

class GraphicsTest : public GdiTest {};

TEST_F(GraphicsTest, PatBltFillsBlackOrWhiteClippedToTheSurface) {
  struct Case {
    const char* what;
    int x, y, w, h;
    DWORD rop;
    std::vector<std::uint32_t> expected;  // 4 x 3, row by row
  };
  constexpr std::uint32_t M = kMark, W = kWhite, B = 0;
  // The far edges are exclusive: x -5 with width 7 ends before column 2 and y -5 with height 6
  // ends before row 1, which leaves two pixels of row 0. With a negative size the origin becomes
  // the exclusive edge: x 4, width -1 is column 3, and y 3, height -2 is rows 1 and 2.
  const std::vector<Case> cases = {
      {"inside", 1, 1, 2, 1, WHITENESS, {M, M, M, M, M, W, W, M, M, M, M, M}},
      {"over the top left", -5, -5, 7, 6, BLACKNESS, {B, B, M, M, M, M, M, M, M, M, M, M}},
      {"negative size extends left", 4, 3, -1, -2, WHITENESS, {M, M, M, M, M, M, M, W, M, M, M, W}},
      {"huge", 2, 0, 70000, 70000, BLACKNESS, {M, M, B, B, M, M, B, B, M, M, B, B}},
      {"wholly outside", 4, 0, 5, 5, BLACKNESS, {M, M, M, M, M, M, M, M, M, M, M, M}},
      {"pattern copy draws nothing", 0, 0, 4, 3, PATCOPY, {M, M, M, M, M, M, M, M, M, M, M, M}},
  };
  HDC dc = BitmapDC(4, 3, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_FillRect(Surface(dc), nullptr, kMark);
    // Success is expected even where nothing is drawn, both for a rectangle outside the surface
    // and for PATCOPY.
    EXPECT_TRUE(PELLAR_PatBlt(Dc(dc), c.x, c.y, c.w, c.h, c.rop));
    EXPECT_EQ(Pixels(Surface(dc)), c.expected);
  }
}

TEST_F(GraphicsTest, PatBltOnOneBitSurfacesSetsBitsWithinTheRow) {
  HDC dc = BitmapDC(10, 2, 1);
  SDL_Surface* s = Surface(dc);
  ASSERT_EQ(s->format->BitsPerPixel, 1);
  // Starts at all zero bits, which is white here, so BLACKNESS has to set bits to be seen.
  std::memset(s->pixels, 0, s->pitch * s->h);
  // SDL's 1-bit palette has white at index 0 and black at 1.
  EXPECT_TRUE(PELLAR_PatBlt(Dc(dc), 6, 1, 100, 1, BLACKNESS));
  // The leftmost pixel is a byte's highest bit. From x 6 the width of 100 is cut to pixels 6 to 9:
  // the two lowest bits of the first byte, then the two highest of the second. The third byte is
  // row padding and must stay 0.
  const BYTE* p = static_cast<BYTE*>(s->pixels);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[s->pitch], 0x03);      // pixels 6 and 7
  EXPECT_EQ(p[s->pitch + 1], 0xC0);  // pixels 8 and 9, nothing past the width
  EXPECT_EQ(p[s->pitch + 2], 0);
}

TEST_F(GraphicsTest, ScreenDcDrawsOnlyOnceAModeIsSet) {
  // Restarts the driver so that no video mode is set, which the checks before PELLAR_SetVideoMode
  // rely on. The old state is torn down first, and Configure runs after the resets and before the
  // new attach.
  PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
  wine::testing::ResetGdi();
  pellar_test::ResetHost();
  Configure();
  ASSERT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
  HDC screen = wine::CreateDC(&pellar_test::kPellarFuncs);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Surface(screen), nullptr);
  EXPECT_FALSE(PELLAR_PatBlt(Dc(screen), 0, 0, 4, 4, WHITENESS));
  // The DC was made before this call and had no surface; the same DC must reach the video surface
  // afterwards without being created again.
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  SDL_FillRect(SDL_GetVideoSurface(), nullptr, 0);
  EXPECT_TRUE(PELLAR_PatBlt(Dc(screen), 0, 0, 4, 4, WHITENESS));
  EXPECT_EQ(Surface(screen), SDL_GetVideoSurface());
  EXPECT_EQ(Pixel32(SDL_GetVideoSurface(), 3, 3), kWhite);
  EXPECT_EQ(Pixel32(SDL_GetVideoSurface(), 4, 3), 0u);
}

TEST_F(GraphicsTest, SetPixelWritesOnlyInsideA32BitSurface) {
  HDC dc = BitmapDC(2, 2, 32);
  SDL_FillRect(Surface(dc), nullptr, 0);
  // Red is the low byte of a COLORREF but sits in bits 16 to 23 of the pixel, so the call has to
  // swap red and blue: 0x00332211 goes in and 0x00112233 is stored.
  EXPECT_EQ(PELLAR_SetPixel(Dc(dc), 1, 0, wine::RGB(0x11, 0x22, 0x33)), 0u);
  PELLAR_SetPixel(Dc(dc), 2, 0, kWhite);
  PELLAR_SetPixel(Dc(dc), -1, 1, kWhite);
  PELLAR_SetPixel(Dc(dc), 0, 65536, kWhite);  // would wrap to row 0 in 16 bits
  EXPECT_EQ(Pixels(Surface(dc)), (std::vector<std::uint32_t>{0, 0x00112233, 0, 0}));
  // The pixel at (1, 0) holds 0x00112233 by now, so the value expected here is not the stored
  // colour.
  EXPECT_EQ(PELLAR_GetPixel(Dc(dc), 1, 0), 0x1464u);

  HDC grey = BitmapDC(2, 2, 8);
  std::memset(Surface(grey)->pixels, 7, Surface(grey)->pitch * 2);
  PELLAR_SetPixel(Dc(grey), 0, 0, kWhite);
  EXPECT_EQ(static_cast<BYTE*>(Surface(grey)->pixels)[0], 7);
}

// A 4 x 3 source numbered (y + 1) * 0x100 + x + 1 copied onto a 3 x 3 target.
TEST_F(GraphicsTest, BitBltCopiesTheClippedBlockPixelForPixel) {
  struct Case {
    const char* what;
    int x, y, w, h, xs, ys;
    std::vector<std::uint32_t> expected;
  };
  constexpr std::uint32_t M = kMark;
  // Clipping one side shifts the other by the same amount. With target x -1, source column 0 is
  // lost and target column 0 takes source column 1, value 0x102. With source y -2, rows -2 and -1
  // do not exist, so source row 0 lands on target row 2.
  const std::vector<Case> cases = {
      {"inside", 1, 1, 2, 2, 0, 0, {M, M, M, M, 0x101, 0x102, M, 0x201, 0x202}},
      {"source offset", 0, 0, 2, 1, 2, 2, {0x303, 0x304, M, M, M, M, M, M, M}},
      {"target left of the surface", -1, 0, 3, 1, 0, 0, {0x102, 0x103, M, M, M, M, M, M, M}},
      {"source above its surface", 0, 0, 1, 3, 0, -2, {M, M, M, M, M, M, 0x101, M, M}},
      {"huge size", 0, 0, 70000, 70000, 1, 1, {0x202, 0x203, 0x204, 0x302, 0x303, 0x304, M, M, M}},
      {"past both ends", 2, 2, 5, 5, 3, 2, {M, M, M, M, M, M, M, M, 0x304}},
      {"zero size", 0, 0, 0, 3, 0, 0, {M, M, M, M, M, M, M, M, M}},
  };
  HDC source = BitmapDC(4, 3, 32);
  HDC target = BitmapDC(3, 3, 32);
  Number(Surface(source));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_FillRect(Surface(target), nullptr, kMark);
    EXPECT_TRUE(PELLAR_BitBlt(Dc(target), c.x, c.y, c.w, c.h, Dc(source), c.xs, c.ys, SRCCOPY));
    EXPECT_EQ(Pixels(Surface(target)), c.expected);
  }
}

TEST_F(GraphicsTest, BlitWithinOneSurfaceMovesOverlappingBlocks) {
  HDC dc = BitmapDC(3, 3, 32);
  Number(Surface(dc));
  // Moving down and right needs the lower rows copied first. Top to bottom, pixel (1, 1) would
  // already hold 0x101 when it is read for (2, 2), where 0x202 is expected.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(dc), 1, 1, 2, 2, Dc(dc), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(dc)),
            (std::vector<std::uint32_t>{0x101, 0x102, 0x103, 0x201, 0x101, 0x102, 0x301, 0x201, 0x202}));
  // Moving up needs the opposite order: copied bottom to top, row 1 would be overwritten with row
  // 2 before row 0 had taken it.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(dc), 0, 0, 3, 2, Dc(dc), 0, 1, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(dc)),
            (std::vector<std::uint32_t>{0x201, 0x101, 0x102, 0x301, 0x201, 0x202, 0x301, 0x201, 0x202}));
}

TEST_F(GraphicsTest, BlitsConvertBetweenDepths) {
  HDC deep = BitmapDC(2, 1, 32);
  HDC shallow = BitmapDC(2, 1, 16);  // 5-6-5
  SetPixel32(Surface(deep), 0, 0, 0x00FF0000);
  SetPixel32(Surface(deep), 1, 0, 0x0000FF00);
  // Full red becomes 31 in the top five bits, 0xF800, and full green 63 in the middle six, 0x07E0.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(shallow), 0, 0, 2, 1, Dc(deep), 0, 0, SRCCOPY));
  const auto* p = static_cast<const std::uint16_t*>(Surface(shallow)->pixels);
  EXPECT_EQ(p[0], 0xF800);
  EXPECT_EQ(p[1], 0x07E0);
}

TEST_F(GraphicsTest, SrcPaintOrsTheSourceIntoTheTarget) {
  HDC source = BitmapDC(2, 1, 32);
  HDC target = BitmapDC(2, 1, 32);
  SetPixel32(Surface(source), 0, 0, 0x000F00F0);
  SetPixel32(Surface(source), 1, 0, 0x00000001);
  SetPixel32(Surface(target), 0, 0, 0x00F0000F);
  SetPixel32(Surface(target), 1, 0, 0x00100000);
  // The operands share no set bits, so losing either side shows: 0x000F00F0 with 0x00F0000F must
  // give 0x00FF00FF.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(target), 0, 0, 2, 1, Dc(source), 0, 0, SRCPAINT));
  EXPECT_EQ(Pixels(Surface(target)), (std::vector<std::uint32_t>{0x00FF00FF, 0x00100001}));
}

TEST_F(GraphicsTest, OtherRopsAndUnequalStretchesDrawNothing) {
  HDC source = BitmapDC(2, 2, 32);
  HDC target = BitmapDC(2, 2, 32);
  Number(Surface(source));
  SDL_FillRect(Surface(target), nullptr, kMark);
  // Both calls report success yet must leave the marker in place: the first has a raster operation
  // that is not drawn, the second a source width of 1 against a target width of 2.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(target), 0, 0, 2, 2, Dc(source), 0, 0, 0x00660046 /* SRCINVERT */));
  EXPECT_TRUE(PELLAR_StretchBlt(Dc(target), 0, 0, 2, 2, Dc(source), 0, 0, 1, 2, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(target)), std::vector<std::uint32_t>(4, kMark));
  EXPECT_TRUE(PELLAR_StretchBlt(Dc(target), 0, 0, 2, 2, Dc(source), 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(target)), (std::vector<std::uint32_t>{0x101, 0x102, 0x201, 0x202}));
  // A missing source is an error, unlike the undrawn cases above.
  EXPECT_FALSE(PELLAR_BitBlt(Dc(target), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

// A bottom-up DIB keeps its bottom row first in memory: copied to a top-down
// surface its rows are reversed, so the picture stands upright.
TEST_F(GraphicsTest, BlitsBetweenBottomUpAndTopDownImagesFlipRows) {
  void* bits = nullptr;
  HDC dib = DibDC(2, 3, 32, &bits);
  HDC otherDib = DibDC(2, 3, 32);
  HDC plain = BitmapDC(2, 3, 32);
  // The surface works directly on the DIB's own bits, so numbering it goes in memory order and not
  // in picture order.
  ASSERT_EQ(bits, Surface(dib)->pixels);
  Number(Surface(dib));  // memory rows 0x1xx (bottom of the picture) to 0x3xx (top)

  EXPECT_TRUE(PELLAR_BitBlt(Dc(plain), 0, 0, 2, 3, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(plain)), (std::vector<std::uint32_t>{0x301, 0x302, 0x201, 0x202, 0x101, 0x102}));
  // Both images are bottom-up, so no flip is due and the memory rows match one for one.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(otherDib), 0, 0, 2, 3, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(otherDib)), Pixels(Surface(dib)));

  // Clipped above the target: target row -1 + i takes source row 2 - i, so the
  // source's last row is the one cut.
  SDL_FillRect(Surface(plain), nullptr, kMark);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(plain), 0, -1, 1, 3, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(plain)), (std::vector<std::uint32_t>{0x201, kMark, 0x101, kMark, kMark, kMark}));
  // A block reaching below the source: rows 3 and 4 do not exist, and they were
  // the ones to land on target rows 0 and 1.
  SDL_FillRect(Surface(plain), nullptr, kMark);
  // The reversal follows the requested height, before clipping: target row i takes source row 4 -
  // i, so row 2 gets memory row 2, value 0x301, and target rows 3 and 4 are off the surface.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(plain), 1, 0, 1, 5, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(plain)), (std::vector<std::uint32_t>{kMark, kMark, kMark, kMark, kMark, 0x301}));
  // OR through a flip.
  SDL_FillRect(Surface(plain), nullptr, 0x00F00000);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(plain), 0, 0, 2, 1, Dc(dib), 0, 2, SRCPAINT));
  EXPECT_EQ(Pixel32(Surface(plain), 0, 0), 0x00F00301u);
}

TEST_F(GraphicsTest, OneBitBlitsAreBoundedByBothSurfaces) {
  HDC big = BitmapDC(64, 4, 1);
  HDC small = BitmapDC(8, 2, 1);
  SDL_Surface* b = Surface(big);
  SDL_Surface* s = Surface(small);
  ASSERT_EQ(b->pitch, 8);
  ASSERT_EQ(s->pitch, 4);
  // Each byte is its offset plus one, so a value tells where it came from: row 1 starts with 9 and
  // row 2 with 17.
  for (int i = 0; i < b->pitch * b->h; ++i) static_cast<BYTE*>(b->pixels)[i] = static_cast<BYTE>(i + 1);
  std::memset(s->pixels, 0, s->pitch * s->h);
  // The large source into the small target: 2 rows of 4 bytes, nothing more.
  EXPECT_TRUE(PELLAR_BitBlt(Dc(small), 0, 0, 64, 4, Dc(big), 0, 0, SRCCOPY));
  const BYTE* p = static_cast<BYTE*>(s->pixels);
  EXPECT_EQ(std::vector<BYTE>(p, p + 8), (std::vector<BYTE>{1, 2, 3, 4, 9, 10, 11, 12}));
  // And the small one back: only its 4 bytes of each of 2 rows change the large one.
  std::memset(s->pixels, 0xFF, s->pitch * s->h);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(big), 0, 0, 8, 2, Dc(small), 0, 0, SRCCOPY));
  const BYTE* q = static_cast<BYTE*>(b->pixels);
  // Byte 8 opens row 1 and is overwritten, while bytes 4 to 7 lie beyond the small pitch and keep
  // 5 to 8.
  EXPECT_EQ(std::vector<BYTE>(q, q + 9), (std::vector<BYTE>{255, 255, 255, 255, 5, 6, 7, 8, 255}));
  EXPECT_EQ(q[16], 17);
}

TEST_F(GraphicsTest, OneBitFlippedBlitsReverseTheRowsBothHave) {
  HDC dib = DibDC(8, 3, 1);  // bottom-up
  HDC plain = BitmapDC(8, 2, 1);
  SDL_Surface* d = Surface(dib);
  for (int y = 0; y < 3; ++y) static_cast<BYTE*>(d->pixels)[y * d->pitch] = static_cast<BYTE>(0x10 + y);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(plain), 0, 0, 8, 3, Dc(dib), 0, 0, SRCPAINT));
  const SDL_Surface* p = Surface(plain);
  // The target was not preset and the source is OR-ed in, so only the presence of the source's
  // bits can be checked. Source rows are 0x10, 0x11 and 0x12; of the three, the last two reach the
  // two target rows, in reverse.
  EXPECT_EQ(static_cast<BYTE*>(p->pixels)[0] & 0x12, 0x12);  // the source's last row, OR-ed
  EXPECT_EQ(static_cast<BYTE*>(p->pixels)[p->pitch] & 0x11, 0x11);
}

// ---- Text -------------------------------------------------------------------------

std::vector<WCHAR> Wide(std::string_view text) { return std::vector<WCHAR>(text.begin(), text.end()); }

TEST_F(GraphicsTest, BuiltInFontDrawsNineBySixteenCellsOfThirteenRows) {
  HDC dc = BitmapDC(20, 16, 32);
  SDL_Surface* s = Surface(dc);
  SDL_FillRect(s, nullptr, kMark);
  const auto text = Wide("AB");
  EXPECT_TRUE(PELLAR_ExtTextOut(Dc(dc), 0, 0, 0, nullptr, text.data(), 2, nullptr));
  int white = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint32_t v = Pixel32(s, x, y);
      // A cell advances 9 columns but writes only 8, black background included. Column 8, columns
      // 17 to 19 and rows 13 to 15 keep the marker.
      const bool inGlyph = y < 13 && (x < 8 || (x >= 9 && x < 17));
      if (inGlyph) {
        EXPECT_TRUE(v == 0 || v == kWhite) << x << "," << y;  // fourth byte 0
        white += v == kWhite;
      } else {
        EXPECT_EQ(v, kMark) << x << "," << y;
      }
    }
  }
  // Without this an entirely black box would satisfy the loop.
  EXPECT_GT(white, 20);

  // Lower case has the capitals' shapes; codes wrap at 128.
  const auto lower = Wide("ab");
  std::vector<std::uint32_t> upper = Pixels(s);
  SDL_FillRect(s, nullptr, kMark);
  PELLAR_ExtTextOut(Dc(dc), 0, 0, 0, nullptr, lower.data(), 2, nullptr);
  EXPECT_EQ(Pixels(s), upper);
  // 65 + 128 and 66 + 256 come back to 65 and 66 modulo 128, hence the same picture as "AB".
  const WCHAR high[] = {u'A' + 128, u'B' + 256};
  SDL_FillRect(s, nullptr, kMark);
  PELLAR_ExtTextOut(Dc(dc), 0, 0, 0, nullptr, high, 2, nullptr);
  EXPECT_EQ(Pixels(s), upper);
}

TEST_F(GraphicsTest, BuiltInMinusIsOneBarInTheMiddle) {
  HDC dc = BitmapDC(9, 16, 32);
  SDL_Surface* s = Surface(dc);
  const auto text = Wide("-");
  PELLAR_ExtTextOut(Dc(dc), 0, 0, 0, nullptr, text.data(), 1, nullptr);
  // The shape is 5 by 7 from row 3 and column 1; '-' is its fourth row, full width.
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel32(s, x, y), (y == 6 && x >= 1 && x <= 5) ? kWhite : 0u) << x << "," << y;
    }
  }
}

TEST_F(GraphicsTest, BuiltInTextStaysInsideTheSurface) {
  HDC dc = BitmapDC(20, 16, 32);
  SDL_Surface* s = Surface(dc);
  const auto text = Wide("HHHH");
  struct Case {
    const char* what;
    int x, y;
    int lastColumn;  // last column written, -1 for none
  };
  // Characters are dropped whole, judged by the full 9 by 16 cell and not by the 8 by 13 pixels
  // written. At x 12 the written columns would end at 19, but the cell needs column 20. At x -5
  // the first cell is skipped, the second fills columns 4 to 11 and the third, at 13, does not
  // fit.
  const std::vector<Case> cases = {
      {"two cells fit of four", 0, 0, 16},
      {"cell left of the surface", -5, 0, 11},
      {"too low", 0, 1, -1},
      {"above", 0, -1, -1},
      {"too far right", 12, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_FillRect(s, nullptr, kMark);
    EXPECT_TRUE(PELLAR_ExtTextOut(Dc(dc), c.x, c.y, 0, nullptr, text.data(), 4, nullptr));
    int last = -1;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < 16; ++y)
        if (Pixel32(s, x, y) != kMark) last = std::max(last, x);
    EXPECT_EQ(last, c.lastColumn);
  }
  HDC shallow = BitmapDC(20, 16, 16);
  // The built-in font refuses a 16-bit surface, whereas text that merely falls outside still
  // succeeds.
  EXPECT_FALSE(PELLAR_ExtTextOut(Dc(shallow), 0, 0, 0, nullptr, text.data(), 4, nullptr));
}

TEST_F(GraphicsTest, FixedMetrics) {
  wine::TEXTMETRICW tm{};
  ASSERT_TRUE(PELLAR_GetTextMetrics(Dc(screen_), &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmAscent, 13);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmAveCharWidth, 9);
  EXPECT_EQ(tm.tmMaxCharWidth, 9);
  EXPECT_EQ(tm.tmWeight, 500);
  EXPECT_EQ(tm.tmDigitizedAspectX, 8);
  EXPECT_EQ(tm.tmDigitizedAspectY, 16);
  EXPECT_EQ(tm.tmFirstChar, 32);
  EXPECT_EQ(tm.tmLastChar, 255);
  EXPECT_EQ(tm.tmBreakChar, 32);
  EXPECT_EQ(tm.tmPitchAndFamily, 9);
  INT widths[3] = {};
  ASSERT_TRUE(PELLAR_GetCharWidth(Dc(screen_), 'a', 'c', widths));
  EXPECT_EQ(widths[0] + widths[1] + widths[2], 27);
  wine::SIZE size{};
  // The text pointer may be null because the extent depends on the count alone: 5 times 9 is 45.
  ASSERT_TRUE(PELLAR_GetTextExtentPoint(Dc(screen_), nullptr, 5, &size));
  EXPECT_EQ(size.cx, 45);
  EXPECT_EQ(size.cy, 16);
}

// Both the driver's font and the reference load this file, so it must be installed for the
// FreeType tests to work.
constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType itself, rendering the glyph for the expected image.
struct Reference {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Reference(int px) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFace, 0, &face);
    // A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, px);
  }
  ~Reference() {
    // The face goes first, because closing the library also frees the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  // FreeType metrics are in 1/64 pixel; adding 63 rounds up, so 928 (14.5 pixels) becomes 15.
  int Ascent() const { return static_cast<int>((face->size->metrics.ascender + 63) >> 6); }
  int Advance(char c) {
    // Loads with the same mono target as Draw, since hinting can change the advance.
    FT_Load_Char(face, c, FT_LOAD_TARGET_MONO);
    return static_cast<int>(face->glyph->advance.x >> 6);
  }
  // Draws the glyph's set bits as white on `image` (w wide), with the pen at (x, y).
  void Draw(char c, int x, int y, std::vector<std::uint32_t>& image, int w) {
    FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; ++r)
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = x + face->glyph->bitmap_left + static_cast<int>(col);
        // y + Ascent() is the baseline and bitmap_top the distance from it up to the bitmap's
        // first row. With an ascent of 15 and a top of 12, drawing starts at y + 3.
        const int py = y + Ascent() - face->glyph->bitmap_top + static_cast<int>(r);
        // One bit per pixel, highest bit first: column 10 is byte 1, mask 0x20.
        const bool set = b.buffer[r * b.pitch + col / 8] & (0x80 >> (col % 8));
        // Clear bits are stored too, as opaque black, so a glyph covers its whole box and a later
        // one overwrites an earlier one where they overlap.
        if (px >= 0 && py >= 0 && px < w && py < static_cast<int>(image.size()) / w)
          image[py * w + px] = set ? 0xFFFFFFFF : 0xFF000000;
      }
  }
};

// Gives each test a 40 by 24 DC with a 16-pixel FreeType font selected. A non-null gdiFont marks
// the FreeType path; where it is null the built-in font draws.
class FreeTypeTextTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_TRUE(wine::WineEngAvailable);
    dc_ = BitmapDC(40, 24, 32);
    ASSERT_EQ(wine::SelectObject(dc_, wine::CreateFontFromFile(kFace, 16)), nullptr);  // 0: FreeType draws
    ASSERT_NE(Dc(dc_)->gdiFont, nullptr);
  }
  HDC dc_ = nullptr;
};

TEST_F(FreeTypeTextTest, GlyphsAreDrawnWhiteOnBlackWithAnOpaqueFourthByte) {
  SDL_Surface* s = Surface(dc_);
  SDL_FillRect(s, nullptr, kMark);
  const auto text = Wide("Ag");
  EXPECT_TRUE(PELLAR_ExtTextOut(Dc(dc_), 2, 1, 0, nullptr, text.data(), 2, nullptr));
  Reference ref(16);
  std::vector<std::uint32_t> expected(40 * 24, kMark);
  ref.Draw('A', 2, 1, expected, 40);
  ref.Draw('g', 2 + ref.Advance('A'), 1, expected, 40);
  EXPECT_EQ(Pixels(s), expected);
  // The answer differs between the text paths: 31223 here, 14807 where the engine is off.
  EXPECT_EQ(PELLAR_GetDeviceCaps(Dc(dc_), 34), 31223);
}

TEST_F(FreeTypeTextTest, ASpaceMovesTheNextCharacterByItsWidth) {
  SDL_Surface* s = Surface(dc_);
  const int space = Reference(16).Advance(' ');
  // With a width of 0 both drawings would start at the same x and their agreement would prove
  // nothing.
  ASSERT_GT(space, 0);
  const auto spaced = Wide(" W");
  const auto plain = Wide("W");
  SDL_FillRect(s, nullptr, kMark);
  PELLAR_ExtTextOut(Dc(dc_), 0, 0, 0, nullptr, spaced.data(), 2, nullptr);
  const auto first = Pixels(s);
  SDL_FillRect(s, nullptr, kMark);
  PELLAR_ExtTextOut(Dc(dc_), space, 0, 0, nullptr, plain.data(), 1, nullptr);
  const auto second = Pixels(s);
  // The space's own blank box may be drawn; everything right of it is the W.
  for (int i = 0; i < 40 * 24; ++i) {
    if (i % 40 >= space) {
      EXPECT_EQ(first[i], second[i]) << i % 40 << "," << i / 40;
    }
  }
}

TEST_F(FreeTypeTextTest, OpaqueFillsTheRectangleAndClippedKeepsInsideIt) {
  SDL_Surface* s = Surface(dc_);
  SDL_FillRect(s, nullptr, kMark);
  PELLAR_SetBkColor(Dc(dc_), wine::RGB(0x10, 0x20, 0x30));
  // Right and bottom are exclusive, so on the surface this leaves columns 0 to 11 and rows 2 to
  // 23. The text starts at (-3, -4) to make glyphs cross the top and left edges.
  const RECT rect{-10, 2, 12, 30};
  const auto text = Wide("MM");
  EXPECT_TRUE(PELLAR_ExtTextOut(Dc(dc_), -3, -4, ETO_OPAQUE | ETO_CLIPPED, &rect, text.data(), 2, nullptr));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t v = Pixel32(s, x, y);
      if (x >= 12 || y < 2) {
        EXPECT_EQ(v, kMark) << x << "," << y;
      } else {
        // Inside, a pixel is either the background colour, with top byte 0, or part of a glyph
        // box, with top byte 0xFF.
        EXPECT_TRUE(v == 0x00102030 || v == 0xFFFFFFFF || v == 0xFF000000) << x << "," << y;
      }
    }
}

TEST_F(FreeTypeTextTest, WithoutTheEngineTheBuiltInFontDraws) {
  // Must come before the font is selected, and needs a new DC, because dc_ already carries a
  // FreeType font from SetUp.
  wine::testing::SetFreeTypeAvailable(false);
  HDC dc = BitmapDC(9, 16, 32);
  wine::SelectObject(dc, wine::CreateFontFromFile(kFace, 16));
  EXPECT_EQ(Dc(dc)->gdiFont, nullptr);
  EXPECT_EQ(PELLAR_GetDeviceCaps(Dc(dc), 34), 14807);
  const auto text = Wide("-");
  PELLAR_ExtTextOut(Dc(dc), 0, 0, 0, nullptr, text.data(), 1, nullptr);
  EXPECT_EQ(Pixel32(Surface(dc), 1, 6), kWhite);
  // SetUp asserts that the engine is available, so it is turned back on for later tests.
  wine::testing::SetFreeTypeAvailable(true);
}

// ---- Gamma ------------------------------------------------------------------------

struct Ramp {
  // Three consecutive arrays of 256 words, the layout the Windows gamma ramp calls take through an
  // untyped pointer.
  WORD red[256], green[256], blue[256];
};

TEST_F(GraphicsTest, GammaRampBecomesOneGammaValue) {
  // SDL's ramp for a gamma g: (i / 256) ^ (1 / g) * 65535, rounded.
  auto sdlRamp = [](double g, int i) {
    // The identity ramp is a separate case because the formula would stop at 65279 for i = 255,
    // while this reaches 65535.
    if (g == 1.0) return static_cast<WORD>((i << 8) | i);
    return static_cast<WORD>(std::pow(i / 256.0, 1.0 / g) * 65535.0 + 0.5);
  };
  struct Case {
    const char* what;
    std::function<WORD(int)> red;
    double gamma;
  };
  // A ramp of exponent 2 corresponds to 1 / g = 2, so g is 0.5. Constant ramps yield no usable
  // exponent and are expected to give 1.0.
  const std::vector<Case> cases = {
      {"square", [](int i) { return static_cast<WORD>(std::pow(i / 256.0, 2.0) * 65535.0 + 0.5); }, 0.5},
      {"all zero", [](int) { return WORD{0}; }, 1.0},
      {"saturated", [](int) { return WORD{65535}; }, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ramp in{};
    // Only red is filled. Green and blue go in as 0 and must still come back equal to red, so one
    // gamma taken from red serves all three.
    for (int i = 0; i < 256; ++i) in.red[i] = c.red(i);
    PELLAR_SetDeviceGammaRamp(Dc(screen_), &in);  // the dummy driver has no hardware ramp: SDL keeps it
    Ramp out{};
    ASSERT_TRUE(PELLAR_GetDeviceGammaRamp(Dc(screen_), &out));
    // Steps of 15 hit both ends, 0 and 255.
    for (int i = 0; i < 256; i += 15) {
      // The ramp's rounding moves the mean slightly: within 0.2 %.
      EXPECT_NEAR(out.red[i], sdlRamp(c.gamma, i), 1 + sdlRamp(c.gamma, i) * 0.002) << i;
      EXPECT_EQ(out.green[i], out.red[i]);
      EXPECT_EQ(out.blue[i], out.red[i]);
    }
  }
}

// ---- Random sizes and rectangles --------------------------------------------------

TEST_F(GraphicsTest, RandomRectanglesNeverLeaveTheSurfaces) {
  // A fixed seed repeats the same number sequence on each run. How the numbers map to parameters
  // may still vary between compilers, as C++ leaves the evaluation order of arguments open.
  std::mt19937 random(24);
  // Mixes values near the edges (-5 to 14), far outside, across the full int range so that sums
  // such as x + w can overflow, and tiny sizes from 0 to 2. The cast precedes the subtraction
  // because the generator is unsigned.
  auto any = [&] {
    switch (random() % 4) {
      case 0: return static_cast<int>(random() % 20) - 5;
      case 1: return static_cast<int>(random() % 200000) - 100000;
      case 2: return static_cast<int>(random());
      default: return static_cast<int>(random() % 3);
    }
  };
  // Covers 1, 8, 16, 24 and 32 bits, DIBs of either row order (a negative height means top-down)
  // and the screen.
  std::vector<HDC> dcs = {BitmapDC(7, 5, 32), BitmapDC(3, 9, 32), BitmapDC(13, 2, 1), BitmapDC(5, 5, 8),
                          BitmapDC(6, 3, 16), BitmapDC(12, 20, 24), DibDC(4, 6, 32), DibDC(9, -4, 32),
                          DibDC(17, 3, 1), DibDC(6, 7, 8), screen_};
  const auto text = Wide("Hello");
  for (int i = 0; i < 3000; ++i) {
    wine::DC* a = Dc(dcs[random() % dcs.size()]);
    // May pick the same DC as a, which exercises overlapping copies too.
    wine::DC* b = Dc(dcs[random() % dcs.size()]);
    // The first two go to BitBlt, the last two to PatBlt.
    const DWORD rops[] = {SRCCOPY, SRCPAINT, BLACKNESS, WHITENESS};
    switch (random() % 5) {
      case 0: PELLAR_BitBlt(a, any(), any(), any(), any(), b, any(), any(), rops[random() % 2]); break;
      case 1: PELLAR_PatBlt(a, any(), any(), any(), any(), rops[2 + random() % 2]); break;
      case 2: PELLAR_SetPixel(a, any(), any(), random()); break;
      // The length runs from 0 to 5, never past the end of "Hello".
      case 3: PELLAR_ExtTextOut(a, any(), any(), 0, nullptr, text.data(), random() % 6, nullptr); break;
      default: {
        // Drawn once and passed for both sides, since a stretch between unequal sizes draws
        // nothing.
        const int w = any(), h = any();
        PELLAR_StretchBlt(a, any(), any(), w, h, b, any(), any(), w, h, SRCCOPY);
      }
    }
  }
}

}  // namespace
