/*
 * Tests the driver's GDI objects: device capabilities, selecting and deleting, bitmaps and DIB
 * sections, copying bits in and out, and the system palette. Most bitmaps start as a header built
 * in memory, go through the driver or the host's GDI calls, and are then checked in up to three
 * places: the driver's own record, the SDL surface, and the raw bytes the caller sees. Tests of
 * refused input also compare the host's counts of live objects and mapped views before and after,
 * so that a failed call leaves nothing behind. Guarded pages and file mappings supply memory with
 * exact limits.
 */
#include <sys/mman.h>
#include <unistd.h>

#include "GdiFixture.h"
#include "wine/memory.h"

namespace {

using pellar_test::DibInfo;
using pellar_test::GdiTest;

// Adds shorthands for making DIB sections straight through the driver and for reaching the record
// behind a bitmap.
class GdiObjectsTest : public GdiTest {
 protected:
  wine::DC* ScreenDc() { return Dc(screen_); }
  // Passes no file mapping, offset 0 and pitch 0, so the driver supplies the memory and chooses
  // the row size. The caller owns the bitmap that comes back.
  wine::HBITMAP Dib(const DibInfo& info, UINT usage = wine::DIB_RGB_COLORS, void** bits = nullptr) {
    return PELLAR_CreateDIBSection(ScreenDc(), info.Info(), usage, bits, nullptr, 0, 0);
  }
  // Returns null for a handle that is no bitmap and for a bitmap without a DIB record. The object
  // is released before the pointer is returned, and the record is freed with its bitmap, so the
  // pointer must not be used after DeleteObject.
  PellarDib* DibOf(wine::HBITMAP bitmap) {
    auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(bitmap, wine::BITMAP_MAGIC));
    wine::GDI_ReleaseObj(bitmap);
    return bmp ? static_cast<PellarDib*>(bmp->dib) : nullptr;
  }
  // Zeroes the colours or masks, which the caller fills in afterwards where the format needs them.
  // A negative height makes the image top-down.
  static DibInfo Header(LONG w, LONG h, WORD bpp, DWORD compression = wine::BI_RGB) {
    DibInfo info{};
    info.header = wine::BITMAPINFOHEADER{40, w, h, 1, bpp, compression, 0, 0, 0, 0, 0};
    return info;
  }
};

TEST_F(GdiObjectsTest, DeviceCapsTable) {
  // Pairs of capability index and expected value. The last two, 4 and -1, show that an index may
  // be answered with 0, a negative one included.
  const std::vector<std::pair<int, int>> caps = {
      {0, 0x300}, {2, 1},    {14, 1},   {8, 640},     {10, 480}, {12, 32}, {16, 22}, {18, 16},
      {24, 100},  {26, 8},   {28, 511}, {30, 254},    {32, 255}, {34, 31223}, {36, 2}, {38, 44687},
      {40, 36},   {42, 36},  {44, 51},  {88, 72},     {90, 72},  {104, 256}, {4, 0}, {-1, 0},
  };
  for (auto [index, value] : caps) EXPECT_EQ(PELLAR_GetDeviceCaps(ScreenDc(), index), value) << index;
}

TEST_F(GdiObjectsTest, SelectObjectByMagic) {
  HDC dc = BitmapDC(2, 2, 32);
  wine::HPEN pen = wine::CreatePen(0, 1, 0);
  wine::HGDIOBJ brush = wine::CreateSolidBrush(0);
  // A new DC has no pen, so the previous object is null, which looks just like a refusal.
  // Selecting a second pen and getting the first one back proves that the first was taken; for the
  // brush the DC's field shows it.
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), pen), nullptr);
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), wine::CreatePen(0, 2, 0)), pen);
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), brush), nullptr);
  EXPECT_EQ(Dc(dc)->hBrush, brush);
  // A font on a DC without a FreeType font: the built-in font (1).
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), wine::CreateFontFromFile("none", 12)), reinterpret_cast<wine::HGDIOBJ>(1));

  wine::HRGN region = wine::CreateRectRgn(0, 0, 1, 1);
  // A region is answered with its complexity, not with the previous object, so the result is a
  // small number cast to a handle.
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), region), reinterpret_cast<wine::HGDIOBJ>(wine::SIMPLEREGION));
  EXPECT_EQ(wine::GetRegionRects(Dc(dc)->hClipRgn), (std::vector<RECT>{{0, 0, 1, 1}}));

  // Starts capturing here so that exactly the two refusals below are counted, the selection as
  // message 0 and the deletion as message 1.
  wine::DebugCapture capture;
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), dc), nullptr);  // a DC is no selectable object
  EXPECT_FALSE(PELLAR_DeleteObject(dc));
  EXPECT_EQ(capture.Messages().size(), 2u);
  EXPECT_NE(capture.Messages()[0].text.find("has unknown magic (0x4f53)"), std::string::npos);
  EXPECT_EQ(capture.Messages()[0].function, "PELLAR_DC_SelectObject");
  EXPECT_EQ(capture.Messages()[1].function, "PELLAR_DC_DeleteObject");
}

TEST_F(GdiObjectsTest, BitmapSelectionGivesTheDcTheBitmapsSurfaceAndRectangle) {
  HDC dc = wine::CreateCompatibleDC(screen_);
  ASSERT_NE(Surface(dc), nullptr);  // the 1 by 1 monochrome bitmap
  EXPECT_EQ(Dc(dc)->bitsPerPixel, 1);
  wine::HBITMAP bitmap = wine::CreateBitmap(5, 3, 1, 16, nullptr);
  // Kept so that it can be selected back at the end; until then the new bitmap counts as selected
  // and cannot be deleted.
  const wine::HGDIOBJ previous = Dc(dc)->hBitmap;
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), bitmap), previous);
  EXPECT_EQ(Surface(dc)->w, 5);
  EXPECT_EQ(Surface(dc)->format->BitsPerPixel, 16);
  EXPECT_EQ(Dc(dc)->totalExtent.right, 5);
  // The visible region has to follow the bitmap's size, or drawing would stay clipped to the 1 by
  // 1 bitmap the DC began with.
  EXPECT_EQ(wine::GetRegionRects(Dc(dc)->hVisRgn), (std::vector<RECT>{{0, 0, 5, 3}}));
  // A selected bitmap is not deleted; the screen DC takes no bitmap.
  EXPECT_FALSE(wine::DeleteObject(bitmap));
  EXPECT_EQ(PELLAR_SelectObject(ScreenDc(), bitmap), nullptr);
  // Putting the old bitmap back returns the new one and frees it for the deletion that failed a
  // few lines earlier.
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), previous), bitmap);
  EXPECT_TRUE(wine::DeleteObject(bitmap));
}

TEST_F(GdiObjectsTest, AnotherDriversBitmapIsRefused) {
  static const wine::DC_FUNCTIONS other{};
  HDC dc = wine::CreateCompatibleDC(screen_);
  wine::HBITMAP bitmap = wine::CreateBitmap(2, 2, 1, 32, nullptr);
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(bitmap, wine::BITMAP_MAGIC));
  int pixels = 0;
  // Makes the bitmap look as if another driver had realised it: a different function table and a
  // physical bitmap that is not null.
  bmp->funcs = &other;
  bmp->physBitmap = &pixels;
  wine::GDI_ReleaseObj(bitmap);
  wine::DebugCapture capture;
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), bitmap), nullptr);
  EXPECT_EQ(capture.Count("Trying to select a non-SDL DDB into a SDL DC\n", "PELLAR_DC_BITMAP_SelectObject"), 1);
  // Undone before the test ends, because the physical bitmap points at a local variable that is
  // about to go away.
  bmp->funcs = nullptr;
  bmp->physBitmap = nullptr;
}

TEST_F(GdiObjectsTest, DibSectionRecordsMasksAndImageSize) {
  struct Case {
    const char* what;
    DibInfo info;
    UINT usage;
    DWORD masks[3];
    DWORD alpha;
    DWORD imageSize;
  };
  DibInfo fields = Header(3, 2, 16, wine::BI_BITFIELDS);
  const DWORD f565[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(fields.colours, f565, sizeof f565);
  // A version 5 header is 124 bytes long and keeps its four masks right after the first 40, the
  // place where the colours of a plain header begin. Writing the masks into the colours therefore
  // fills the longer header's fields, alpha last.
  DibInfo v5 = Header(2, -2, 32, wine::BI_BITFIELDS);
  v5.header.biSize = 124;
  const DWORD rgba[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  std::memcpy(v5.colours, rgba, sizeof rgba);
  // Image sizes are rows times the row size rounded up to 4 bytes: three 16-bit pixels take 6
  // bytes and so 8, three 24-bit pixels take 9 and so 12, five 8-bit pixels take 5 and so 8.
  const std::vector<Case> cases = {
      {"16 bits without fields", Header(3, 2, 16), wine::DIB_RGB_COLORS, {0x7C00, 0x03E0, 0x001F}, 0, 2 * 8},
      {"16 bits with fields", fields, wine::DIB_RGB_COLORS, {0xF800, 0x07E0, 0x001F}, 0, 2 * 8},
      {"24 bits", Header(3, 2, 24), wine::DIB_RGB_COLORS, {0xFF0000, 0xFF00, 0xFF}, 0, 2 * 12},
      {"32 bits, version 5", v5, wine::DIB_RGB_COLORS, {0xFF, 0xFF00, 0xFF0000}, 0xFF000000, 2 * 8},
      {"8 bits", Header(5, 3, 8), wine::DIB_RGB_COLORS, {0, 0, 0}, 0, 3 * 8},
      {"palette indices", Header(3, 2, 16), wine::DIB_PAL_COLORS, {0, 0, 0}, 0, 2 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* bits = nullptr;
    wine::HBITMAP bitmap = Dib(c.info, c.usage, &bits);
    ASSERT_NE(bitmap, nullptr);
    const PellarDib* dib = DibOf(bitmap);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->dibSection.dsBitfields[0], c.masks[0]);
    EXPECT_EQ(dib->dibSection.dsBitfields[1], c.masks[1]);
    EXPECT_EQ(dib->dibSection.dsBitfields[2], c.masks[2]);
    EXPECT_EQ(dib->alphaMask, c.alpha);
    EXPECT_EQ(dib->dibSection.dsBmih.biSizeImage, c.imageSize);
    EXPECT_EQ(dib->bitmap, bitmap);
    EXPECT_EQ(dib->dibSection.dsBm.bmBits, bits);
    EXPECT_TRUE(wine::DeleteObject(bitmap));  // frees the record with the bitmap (LeakSanitizer)
  }
}

TEST_F(GdiObjectsTest, DibColourTableBecomesThePalette) {
  DibInfo info = Header(4, 1, 8);
  info.header.biClrUsed = 2;
  // An RGBQUAD lists blue, green, red, so this entry is the pixel 0x102030 and the next one
  // 0x010203. The two indices are written in reverse order below, so the copy shows 0x010203
  // first.
  info.colours[0] = wine::RGBQUAD{0x30, 0x20, 0x10, 0};
  info.colours[1] = wine::RGBQUAD{0x03, 0x02, 0x01, 0};
  void* bits = nullptr;
  HDC dib = MemoryDC(Dib(info, wine::DIB_RGB_COLORS, &bits));
  static_cast<BYTE*>(bits)[0] = 1;
  static_cast<BYTE*>(bits)[1] = 0;
  HDC target = BitmapDC(2, 1, 32);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(target), 0, 0, 2, 1, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(Surface(target)), (std::vector<std::uint32_t>{0x00010203, 0x00102030}));

  // Later entries through SetDIBColorTable; entries past the palette are ignored.
  const wine::RGBQUAD colours[2] = {{0xCC, 0xBB, 0xAA, 0}, {1, 1, 1, 0}};
  // Replaces entry 1, the colour of the first pixel, with 0xAABBCC; the second copy to the target
  // must use the new colour.
  EXPECT_EQ(wine::SetDIBColorTable(dib, 1, 2, colours), 0u);
  // Entry 255 is the last one, so the second of these two colours falls outside the palette.
  EXPECT_EQ(wine::SetDIBColorTable(dib, 255, 2, colours), 0u);
  // In 32 bits this start plus this count wraps to 0x7FFFFFFE, so a limit worked out from the
  // plain sum would be wrong.
  EXPECT_EQ(wine::SetDIBColorTable(dib, 0x7FFFFFFF, 0xFFFFFFFF, colours), 0u);
  EXPECT_TRUE(PELLAR_BitBlt(Dc(target), 0, 0, 2, 1, Dc(dib), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixel32(Surface(target), 0, 0), 0x00AABBCCu);

  DibInfo many = Header(2, 1, 8);
  // More colours than 8 bits can index are reported, yet the bitmap is still made.
  many.header.biClrUsed = 300;
  wine::DebugCapture capture;
  EXPECT_NE(Dib(many), nullptr);
  EXPECT_EQ(capture.Count("called with >256 colors!\n", "PELLAR_DIB_BuildColorMap"), 1);
}

TEST_F(GdiObjectsTest, BitmapBitsOfABottomUpDibComeTopRowFirst) {
  void* bits = nullptr;
  HDC dc = DibDC(2, 3, 32, &bits);
  Number(Surface(dc));
  const wine::HBITMAP bitmap = Dc(dc)->hBitmap;
  std::uint32_t out[8] = {};
  // Three rows of two 4-byte pixels are 24 bytes, although the buffer has room for 32. In a
  // bottom-up DIB the first row in memory is the lowest of the image, so the rows come out
  // reversed, and the seventh element stays 0 because nothing is written past the image.
  EXPECT_EQ(PELLAR_BitmapBits(bitmap, out, sizeof out, wine::DDB_GET), 24);  // the image, not the buffer
  EXPECT_EQ(std::vector<std::uint32_t>(out, out + 7),
            (std::vector<std::uint32_t>{0x301, 0x302, 0x201, 0x202, 0x101, 0x102, 0}));
  // Ten bytes end in the middle of a pixel in the second 8-byte row; the count is still exact both
  // ways.
  EXPECT_EQ(PELLAR_BitmapBits(bitmap, out, 10, wine::DDB_GET), 10);
  EXPECT_EQ(PELLAR_BitmapBits(bitmap, out, 10, wine::DDB_SET), 10);
  wine::DebugCapture capture;
  EXPECT_EQ(PELLAR_BitmapBits(bitmap, out, 10, 3), 0);
  EXPECT_EQ(capture.Count("Unknown flags value 3\n", "PELLAR_DC_BitmapBits"), 1);

  // A record claiming more than the surface holds is clamped to the surface.
  DibOf(bitmap)->dibSection.dsBmih.biSizeImage = 1 << 20;
  std::vector<std::uint32_t> big(1 << 18);
  EXPECT_EQ(PELLAR_BitmapBits(bitmap, big.data(), 1 << 20, wine::DDB_GET), 24);
}

TEST_F(GdiObjectsTest, BitmapBitsWithoutADibStopAtTheSurface) {
  HDC dc = BitmapDC(3, 2, 32);
  Number(Surface(dc));
  // The filler shows where writing stopped: element 6, the first after the 24 bytes, must keep it.
  std::vector<std::uint32_t> out(100, 0xEEEEEEEE);
  // Asked for 400 bytes: the surface has 2 rows of 12.
  EXPECT_EQ(PELLAR_BitmapBits(Dc(dc)->hBitmap, out.data(), 400, wine::DDB_GET), 24);
  EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + 7),
            (std::vector<std::uint32_t>{0x101, 0x102, 0x103, 0x201, 0x202, 0x203, 0xEEEEEEEE}));
}

TEST_F(GdiObjectsTest, SetDIBitsPlacesScanLinesFromTheBottom) {
  HDC dc = BitmapDC(2, 4, 32);
  const wine::HBITMAP bitmap = Dc(dc)->hBitmap;
  // Expected pixels are listed from the top row of the surface down. For a bottom-up image, memory
  // row m lands on row height - 1 - start - m: with height 4 and start 1, row 0 goes to 2 and row
  // 1 to 1. With start 3 one line is left, so the result is 1 although two were passed. A top-down
  // image here still covers the bottom two rows, but its row 0 is the upper one.
  struct Case {
    const char* what;
    LONG height;
    UINT start, lines;
    INT result;
    std::vector<std::uint32_t> expected;
  };
  // Fills the surface before each case, so a pixel that still has this value was not written.
  constexpr std::uint32_t M = 0x12345678;
  // The caller's rows: 0xA1 A2 / 0xB1 B2 in memory order.
  const std::vector<Case> cases = {
      // Bottom-up: memory row 0 is scan line `start`, the lowest.
      {"bottom-up, scan 0", 4, 0, 2, 2, {M, M, M, M, 0xB1, 0xB2, 0xA1, 0xA2}},
      {"bottom-up, scan 1", 4, 1, 2, 2, {M, M, 0xB1, 0xB2, 0xA1, 0xA2, M, M}},
      {"cut to what is left", 4, 3, 2, 1, {0xA1, 0xA2, M, M, M, M, M, M}},
      {"top-down", -4, 0, 2, 2, {M, M, M, M, 0xA1, 0xA2, 0xB1, 0xB2}},
      {"beyond the image", 4, 4, 2, 0, {M, M, M, M, M, M, M, M}},
  };
  const std::uint32_t rows[4] = {0xA1, 0xA2, 0xB1, 0xB2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SDL_FillRect(Surface(dc), nullptr, M);
    DibInfo info = Header(2, c.height, 32);
    EXPECT_EQ(wine::SetDIBits(dc, bitmap, c.start, c.lines, rows, info.Info(), wine::DIB_RGB_COLORS), c.result);
    EXPECT_EQ(Pixels(Surface(dc)), c.expected);
  }
  DibInfo info = Header(2, 4, 32);
  // Without source bits no lines are set, and the result says so.
  EXPECT_EQ(wine::SetDIBits(dc, bitmap, 0, 2, nullptr, info.Info(), wine::DIB_RGB_COLORS), 0);
}

TEST_F(GdiObjectsTest, SetDIBitsMapsPaletteDepthsThroughTheirColourTable) {
  HDC dc = BitmapDC(8, 1, 32);
  DibInfo info = Header(8, 1, 1);
  info.colours[0] = wine::RGBQUAD{0x00, 0x00, 0xFF, 0};
  info.colours[1] = wine::RGBQUAD{0xFF, 0x00, 0x00, 0};
  // The highest bit is the leftmost pixel: 0xA0 is 10100000, so pixels 0 and 2 take colour 1,
  // blue, and the rest colour 0, red. One byte would hold the eight pixels, but a row is padded to
  // four.
  const BYTE bits[4] = {0xA0, 0, 0, 0};  // pixels 0 and 2 set
  EXPECT_EQ(wine::SetDIBits(dc, Dc(dc)->hBitmap, 0, 1, bits, info.Info(), wine::DIB_RGB_COLORS), 1);
  EXPECT_EQ(Pixel32(Surface(dc), 0, 0), 0x000000FFu);
  EXPECT_EQ(Pixel32(Surface(dc), 1, 0), 0x00FF0000u);
  EXPECT_EQ(Pixel32(Surface(dc), 2, 0), 0x000000FFu);
}

// Two pages, the second one inaccessible: a read past the end of the first faults.
class GuardedPage {
 public:
  // base_ is set for good only when both the mapping and the protection succeed. Otherwise it
  // stays null, Tail returns null, and the test has to check for that before writing.
  GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<BYTE*>(p);
    if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
      // Unmapped here because the destructor skips a null base_.
      munmap(base_, 2 * size_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 2 * size_);
  }
  // A copy would unmap the same pages a second time.
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;
  // The last `bytes` bytes before the guard.
  BYTE* Tail(std::size_t bytes) const { return base_ ? base_ + size_ - bytes : nullptr; }

 private:
  // The size of one page, which is the most that Tail can be asked for.
  std::size_t size_;
  BYTE* base_ = nullptr;
};

TEST_F(GdiObjectsTest, FifteenBitRowsAreSixteenBitsAPixelAndDwordAligned) {
  // 32 pixels of 15 bits: 64-byte rows, the caller's last row ending right at
  // the guard page. Pixel x of the caller's row m: red x, green 31 - x, blue 10 m + 1.
  constexpr int kWidth = 32;
  // 32 pixels of 2 bytes. Taking the depth of 15 literally would give 32 * 15 / 8 = 60 bytes and
  // shift each row after the first.
  constexpr std::size_t kRow = 64;
  // For x = 3 and m = 1 the channels are 3, 28 and 11, which makes 0x0F8B. Blue is at most 21 for
  // the three rows used, so it stays within its 5 bits, and the channels together tell both column
  // and row.
  auto pixel = [](int x, int m) { return static_cast<std::uint16_t>((x << 10) | ((31 - x) << 5) | (10 * m + 1)); };
  struct Case {
    const char* what;
    LONG height;
    UINT start, lines;
    int firstRow;  // the bitmap row that the caller's row 0 lands on
    int step;      // +1 top-down, -1 bottom-up
  };
  const Case cases[] = {
      {"bottom-up", 3, 0, 3, 2, -1},
      {"top-down", -3, 0, 3, 0, +1},
      {"bottom-up, two lines from scan 1", 4, 1, 2, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int rows = static_cast<int>(c.height < 0 ? -c.height : c.height);
    HDC dc = BitmapDC(kWidth, rows, 32);
    SDL_FillRect(Surface(dc), nullptr, 0);
    GuardedPage page;
    // Places the rows so that their last byte is the last accessible one; a driver that assumes
    // longer rows faults here instead of quietly reading neighbouring memory.
    BYTE* bits = page.Tail(c.lines * kRow);
    ASSERT_NE(bits, nullptr);
    for (int m = 0; m < static_cast<int>(c.lines); ++m) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint16_t v = pixel(x, m);
        std::memcpy(bits + m * kRow + 2 * x, &v, 2);
      }
    }
    DibInfo info = Header(kWidth, c.height, 15);
    EXPECT_EQ(wine::SetDIBits(dc, Dc(dc)->hBitmap, c.start, c.lines, bits, info.Info(), wine::DIB_RGB_COLORS),
              static_cast<INT>(c.lines));
    // Back to 5-5-5 from each channel's top five bits, however SDL fills the low ones.
    for (int m = 0; m < static_cast<int>(c.lines); ++m) {
      SCOPED_TRACE(testing::Message() << "the caller's row " << m);
      std::vector<std::uint16_t> expected, got;
      for (int x = 0; x < kWidth; ++x) {
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(Pixel32(Surface(dc), x, c.firstRow + c.step * m), Surface(dc)->format, &r, &g, &b);
        got.push_back(static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
        expected.push_back(pixel(x, m));
      }
      EXPECT_EQ(got, expected);
    }
    wine::DeleteDC(dc);
  }
}

TEST_F(GdiObjectsTest, SystemPaletteIsBlackAndWhite) {
  ASSERT_NE(wine::COLOR_sysPal, nullptr);
  // Template entries 0-9 first, 10-19 last; sums of 177 or more become white.
  const BYTE first[10] = {0, 0, 0, 255, 0, 255, 255, 255, 255, 255};  // 0x80+0x80+0 = 256 for entry 3
  const BYTE last[10] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};  // pure blue: 255 >= 177
  for (int i = 0; i < 256; ++i) {
    // Maps the two groups of ten to the ends of the palette: entry 246 is last[0] and entry 255 is
    // last[9]. The 236 entries between them are black.
    const BYTE level = i < 10 ? first[i] : i >= 246 ? last[i - 246] : 0;
    const wine::PALETTEENTRY& e = wine::COLOR_sysPal[i];
    EXPECT_EQ(e.peRed, level) << i;
    EXPECT_EQ(e.peGreen, level) << i;
    EXPECT_EQ(e.peBlue, level) << i;
    EXPECT_EQ(e.peFlags, 0x80) << i;
  }
  EXPECT_EQ(wine::COLOR_gapStart, 10);
  EXPECT_EQ(wine::COLOR_gapEnd, 10);
  EXPECT_EQ(wine::BITMAP_Driver, &PELLAR_BITMAP_Driver);
  EXPECT_EQ(wine::PALETTE_Driver->pIsDark(3), 0);
}

TEST_F(GdiObjectsTest, OversizedBitmapsGetNoSurface) {
  // SDL keeps row sizes in 16 bits: 20000 pixels of 4 bytes do not fit.
  HDC dc = wine::CreateCompatibleDC(screen_);
  wine::HBITMAP wide = wine::CreateBitmap(20000, 1, 1, 32, nullptr);
  // A row would need 80000 bytes, more than the 65535 that 16 bits can hold. Selecting, realising
  // and making a section must each refuse it rather than work with a row size cut short.
  EXPECT_EQ(PELLAR_SelectObject(Dc(dc), wide), nullptr);
  EXPECT_FALSE(PELLAR_CreateBitmap(wide));
  EXPECT_EQ(Dib(Header(20000, 1, 32)), nullptr);
}

// A file mapping of the host, closed at the end of the test.
struct Mapping {
  explicit Mapping(DWORD size)
      : handle(wine::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, wine::PAGE_READWRITE, 0, size, nullptr)),
        view(static_cast<BYTE*>(wine::MapViewOfFile(handle, wine::FILE_MAP_ALL_ACCESS, 0, 0, 0))) {}
  // The view is unmapped before the handle behind it is closed.
  ~Mapping() {
    wine::UnmapViewOfFile(view);
    wine::CloseHandle(handle);
  }
  // Declared before the view, since members are initialised in this order and the view is made
  // from the handle.
  HANDLE handle;
  BYTE* view;
};

TEST_F(GdiObjectsTest, SectionBitsAreTheMappingsBytesAtTheOffset) {
  Mapping mapping(0x20000);
  ASSERT_NE(mapping.view, nullptr);
  // Counted after the test's own view was mapped, so that one is part of the baseline and only the
  // section's view may come and go.
  const int viewsBefore = wine::testing::LiveMappedViews();
  // Windows maps views from multiples of 64 KiB, so the bits have to begin inside a view that
  // starts lower, and the pointer given out must include the difference.
  constexpr DWORD kOffset = 0x10040;  // not on the allocation granularity
  const DibInfo info = Header(4, -3, 32);
  void* bits = nullptr;
  wine::HBITMAP bitmap = PELLAR_CreateDIBSection(ScreenDc(), info.Info(), wine::DIB_RGB_COLORS, &bits,
                                                 mapping.handle, kOffset, 0);
  ASSERT_NE(bitmap, nullptr);
  const PellarDib* dib = DibOf(bitmap);
  EXPECT_EQ(dib->dibSection.dshSection, mapping.handle);
  EXPECT_EQ(dib->dibSection.dsOffset, kOffset);
  EXPECT_EQ(dib->dibSection.dsBm.bmBits, bits);

  // What the caller writes into the mapping, the section shows, and the other way round.
  const std::uint32_t fromMapping = 0x00123456;
  std::memcpy(mapping.view + kOffset + 2 * 16 + 3 * 4, &fromMapping, 4);  // row 2, pixel 3
  EXPECT_EQ(Pixel32(dib->surface, 3, 2), fromMapping);
  HDC dc = MemoryDC(bitmap);
  PELLAR_SetPixel(Dc(dc), 1, 1, wine::RGB(0xFF, 0, 0));
  std::uint32_t drawn = 0;
  // Row 1, pixel 1 is at 16 + 4 bytes from the section's start. Red is the low byte of the colour
  // passed in but sits in bits 16 to 23 of the pixel.
  std::memcpy(&drawn, mapping.view + kOffset + 16 + 4, 4);
  EXPECT_EQ(drawn, 0x00FF0000u);

  // Releases the bitmap from the DC first, since a selected bitmap cannot be deleted.
  wine::DeleteDC(dc);
  EXPECT_TRUE(wine::DeleteObject(bitmap));
  EXPECT_EQ(wine::testing::LiveMappedViews(), viewsBefore);  // the section's view goes with it
}

TEST_F(GdiObjectsTest, SectionThatDoesNotHoldTheImageMakesNoBitmap) {
  Mapping mapping(0x10000);
  const int objects = wine::testing::LiveGdiObjects();
  const int views = wine::testing::LiveMappedViews();
  const DibInfo info = Header(64, 64, 32);  // 16384 bytes
  // The image needs 0x4000 bytes. From 0xF000 just 0x1000 are left, from 0x10000 none, and
  // 0xFFFFFFF0 + 0x4000 wraps in 32 bits to 0x3FF0, which would look as if it fitted.
  for (DWORD offset : {0xF000u, 0x10000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(PELLAR_CreateDIBSection(ScreenDc(), info.Info(), wine::DIB_RGB_COLORS, nullptr, mapping.handle, offset,
                                      0),
              nullptr);
  }
  // Not a mapping at all.
  EXPECT_EQ(PELLAR_CreateDIBSection(ScreenDc(), info.Info(), wine::DIB_RGB_COLORS, nullptr,
                                    reinterpret_cast<HANDLE>(0x1234), 0, 0),
            nullptr);
  // Neither a half-made bitmap nor a view may survive the refusals. The counts include the test's
  // own mapping from the start.
  EXPECT_EQ(wine::testing::LiveGdiObjects(), objects);
  EXPECT_EQ(wine::testing::LiveMappedViews(), views);
}

TEST_F(GdiObjectsTest, ADepthThatDibsDoNotHaveMakesNoSection) {
  // SDL would give such pixels whole bytes, more than the section's rows hold.
  Mapping mapping(0x10000);
  const int objects = wine::testing::LiveGdiObjects();
  const int views = wine::testing::LiveMappedViews();
  // At 2 bits, 64 pixels take 16 bytes a row, but 64 bytes once each has a whole one; at 12 bits
  // it is 96 against 128. Drawing with the larger rows would run past the section's memory.
  for (WORD bpp : {2, 12}) {
    SCOPED_TRACE(bpp);
    EXPECT_EQ(PELLAR_CreateDIBSection(ScreenDc(), Header(64, 4, bpp).Info(), wine::DIB_RGB_COLORS, nullptr,
                                      mapping.handle, 0, 0),
              nullptr);
  }
  EXPECT_EQ(wine::testing::LiveGdiObjects(), objects);
  EXPECT_EQ(wine::testing::LiveMappedViews(), views);
}

TEST_F(GdiObjectsTest, CallersPitchIsTheSurfacesRealPitch) {
  // Each pitch here is longer than the natural row, so a driver that ignored it would show the
  // smaller number. The 36 tried after the loop is a multiple of 4 but less than the 40 bytes of
  // ten 32-bit pixels.
  struct Case {
    WORD bpp;
    DWORD pitch;
    bool section;
  };
  // Ten pixels: natural rows of 40, 32, 20 and 12 bytes.
  const Case cases[] = {{32, 64, false}, {24, 64, false}, {16, 24, false}, {8, 16, false},
                        {32, 64, true},  {16, 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, pitch " << c.pitch << (c.section ? ", section" : ""));
    Mapping mapping(0x10000);
    const DibInfo info = Header(10, -4, c.bpp);
    void* bits = nullptr;
    wine::HBITMAP bitmap = PELLAR_CreateDIBSection(ScreenDc(), info.Info(), wine::DIB_RGB_COLORS, &bits,
                                                   c.section ? mapping.handle : nullptr, 0, c.pitch);
    ASSERT_NE(bitmap, nullptr);
    const PellarDib* dib = DibOf(bitmap);
    EXPECT_EQ(dib->dibSection.dsBm.bmWidthBytes, static_cast<LONG>(c.pitch));
    // The surface must step by the same pitch as the record, or drawing and the caller would
    // disagree on where each row after the first begins.
    EXPECT_EQ(dib->surface->pitch, c.pitch);
    EXPECT_EQ(dib->dibSection.dsBmih.biSizeImage, 4 * c.pitch);
    // A caller that trusts the record may write every byte it describes.
    std::memset(bits, 0x5A, 4 * c.pitch);
    // The last byte described, 255 for a pitch of 64, has to be in the mapping itself and not in a
    // private copy.
    if (c.section) EXPECT_EQ(mapping.view[4 * c.pitch - 1], 0x5A);
    EXPECT_TRUE(wine::DeleteObject(bitmap));
  }
  // A pitch shorter than a row is refused.
  EXPECT_EQ(PELLAR_CreateDIBSection(ScreenDc(), Header(10, 4, 32).Info(), wine::DIB_RGB_COLORS, nullptr, nullptr, 0, 36),
            nullptr);
}

TEST_F(GdiObjectsTest, SixteenBitSectionsWithoutBitFieldsAreFiveFiveFive) {
  void* bits = nullptr;
  HDC source = DibDC(3, -1, 16, &bits);
  // Read as 5-6-5, the first value would be red 15 of 31 with green 32 of 63, so a wrong choice of
  // masks fails the check for the first pixel already.
  const std::uint16_t pixels[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue at 5 bits each
  std::memcpy(bits, pixels, sizeof pixels);
  HDC target = DibDC(3, -1, 32);
  ASSERT_TRUE(PELLAR_BitBlt(Dc(target), 0, 0, 3, 1, Dc(source), 0, 0, SRCCOPY));
  // 31 of 31 is at least 0xF8 of 0xFF, whichever way the low bits are filled.
  for (int x = 0; x < 3; ++x) {
    SCOPED_TRACE(x);
    const std::uint32_t p = Pixel32(Surface(target), x, 0);
    // Ordered red, green, blue like the source pixels, so pixel x must be full in channel x and
    // zero in the other two.
    const std::uint32_t channel[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    for (int c = 0; c < 3; ++c) {
      if (c == x) {
        EXPECT_GE(channel[c], 0xF8u);
      } else {
        EXPECT_EQ(channel[c], 0u);
      }
    }
  }
}

}  // namespace
