// A driver with a 640x480x32 video mode on SDL's dummy driver, gdi32's table
// for it (as the host resolves it from the exports), and helpers for DCs and
// bitmaps whose pixels tests read and write directly.
#pragma once
#include <cstring>
#include <vector>

#include "PellarFixture.h"
#include "wine/gdi.h"
#include "wine/window.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace pellar_test {

// A header with room for a full colour table (or masks) after it.
struct DibInfo {
  wine::BITMAPINFOHEADER header;
  wine::RGBQUAD colours[256];
  const wine::BITMAPINFO* Info() const { return reinterpret_cast<const wine::BITMAPINFO*>(this); }
};

class GdiTest : public WindowedDriverTest {
 protected:
  void Configure() override {
    WindowedDriverTest::Configure();
    wine::testing::SetRegistryValue(kDriverKey, "ScreenDepth", std::string("32") + '\0');
  }
  void SetUp() override {
    WindowedDriverTest::SetUp();
    ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
    screen_ = wine::CreateDC(&kPellarFuncs);
    ASSERT_NE(screen_, nullptr);
  }
  void TearDown() override {
    wine::testing::ResetGdi();
    WindowedDriverTest::TearDown();
  }

  // A memory DC with the bitmap selected.
  HDC MemoryDC(wine::HBITMAP bitmap) {
    HDC dc = wine::CreateCompatibleDC(screen_);
    EXPECT_NE(dc, nullptr);
    EXPECT_NE(wine::SelectObject(dc, bitmap), nullptr);
    return dc;
  }
  // A device-dependent bitmap of the given depth in a memory DC.
  HDC BitmapDC(int w, int h, int bpp) { return MemoryDC(wine::CreateBitmap(w, h, 1, bpp, nullptr)); }

  // A DIB section in a memory DC; `height` negative for top-down rows.
  // Palettised ones get a grey ramp of 2^bpp colours.
  HDC DibDC(int w, int h, int bpp, void** bits = nullptr) {
    DibInfo info{};
    info.header = wine::BITMAPINFOHEADER{40, w, h, 1, static_cast<WORD>(bpp), wine::BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) {
      const BYTE level = bpp <= 8 ? static_cast<BYTE>(i * 255 / ((1 << bpp) - 1)) : 0;
      info.colours[i] = wine::RGBQUAD{level, level, level, 0};
    }
    wine::DC* dc = wine::DC_GetDCPtr(screen_);
    wine::HBITMAP bitmap = PELLAR_CreateDIBSection(dc, info.Info(), wine::DIB_RGB_COLORS, bits, nullptr, 0, 0);
    wine::GDI_ReleaseDC(screen_);
    EXPECT_NE(bitmap, nullptr);
    return MemoryDC(bitmap);
  }

  static wine::DC* Dc(HDC hdc) {
    wine::DC* dc = wine::DC_GetDCPtr(hdc);
    wine::GDI_ReleaseDC(hdc);  // tests run on one thread; the record stays
    return dc;
  }
  static SDL_Surface* Surface(HDC hdc) { return static_cast<PellarPhysDev*>(Dc(hdc)->physDev)->surface; }

  static std::uint32_t Pixel32(SDL_Surface* s, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, static_cast<BYTE*>(s->pixels) + y * s->pitch + x * 4, 4);
    return v;
  }
  static void SetPixel32(SDL_Surface* s, int x, int y, std::uint32_t v) {
    std::memcpy(static_cast<BYTE*>(s->pixels) + y * s->pitch + x * 4, &v, 4);
  }
  // Every pixel of a 32-bit surface, row by row.
  static std::vector<std::uint32_t> Pixels(SDL_Surface* s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) out.push_back(Pixel32(s, x, y));
    return out;
  }
  // Fills a 32-bit surface with distinct values: (y + 1) * 0x100 + x + 1.
  static void Number(SDL_Surface* s, std::uint32_t base = 0) {
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) SetPixel32(s, x, y, base + (y + 1) * 0x100 + x + 1);
  }

  HDC screen_ = nullptr;
};

}  // namespace pellar_test
