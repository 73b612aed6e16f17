#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "PellarFixture.h"

// SDL's dummy video driver has no mouse buttons to press: this program stands in
// for SDL's button state (the driver reads it through SDL_GetMouseState).
namespace {
Uint8 fakeButtons = 0;
}
// The position is fixed at 0,0, so tests place the pointer through SetMouseLocation. Either
// argument may be null, as SDL permits.
extern "C" Uint8 SDL_GetMouseState(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
  return fakeButtons;
}

namespace {

// A host cursor record followed by its AND mask, colour bits and colour table.
std::vector<BYTE> CursorRecord(int w, int h, int bpp, std::vector<BYTE> mask, std::vector<BYTE> colour,
                               std::vector<BYTE> table = {}) {
  // The hotspot is fixed at 1,2. Bytes per row are derived from the colour data, so 48 bytes over
  // 2 rows give 24; h must not be zero.
  CURSORICONINFO info{1, 2, static_cast<WORD>(w), static_cast<WORD>(h),
                      static_cast<WORD>(colour.size() / h), 1, static_cast<BYTE>(bpp)};
  std::vector<BYTE> bytes(sizeof info);
  std::memcpy(bytes.data(), &info, sizeof info);
  bytes.insert(bytes.end(), mask.begin(), mask.end());
  bytes.insert(bytes.end(), colour.begin(), colour.end());
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

// Points into the vector. A temporary record lasts only until the end of the calling statement, so
// the pointer must not be kept.
const CURSORICONINFO* AsCursor(const std::vector<BYTE>& bytes) {
  return reinterpret_cast<const CURSORICONINFO*>(bytes.data());
}

class CursorTest : public pellar_test::WindowedDriverTest {};

TEST_F(CursorTest, EveryDepthBecomesArgbWords) {
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    std::vector<std::uint32_t> expected;
  };
  // A set AND bit clears alpha but keeps the colour: the last 8-bit pixel uses entry 1 and gives
  // 0x00CCBBAA. Table entries and 24-bit pixels are stored blue first, so 1,2,3 becomes
  // 0xFF030201. Five-bit levels are widened by repeating their top bits: 16 becomes 128 + 4 = 132,
  // or 0x84, and 31 becomes 255.
  const std::vector<Case> cases = {
      // 8 pixels: AND bits 1,0,... colour bits 0,1,...
      {"1 bit", CursorRecord(8, 1, 1, {0x80}, {0x40}),
       {0x00000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
      {"8 bits", CursorRecord(8, 1, 8, {0x01}, {0, 1, 0, 0, 0, 0, 0, 1}, {0x10, 0x20, 0x30, 0, 0xAA, 0xBB, 0xCC, 0}),
       {0xFF302010, 0xFFCCBBAA, 0xFF302010, 0xFF302010, 0xFF302010, 0xFF302010, 0xFF302010, 0x00CCBBAA}},
      // 5-6-5: pure red, pure green; 5-5-5: pure blue, mid grey 10000 10000 10000.
      {"16 bits", CursorRecord(8, 1, 16, {0}, {0x00, 0xF8, 0xE0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
      {"15 bits", CursorRecord(8, 1, 15, {0}, {0x1F, 0x00, 0x10, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {0xFF0000FF, 0xFF848484, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
      {"24 bits", CursorRecord(8, 1, 24, {0}, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       {0xFF030201, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PELLAR_SetCursor(AsCursor(c.record));
    ASSERT_FALSE(mac::testing::Cursors().empty());
    const mac::CursorImage image = mac::testing::Cursors().back();
    EXPECT_EQ(image.pixels, c.expected);
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 2);
    // Eight pixels of 4 bytes make 32 bytes a row, and with a single row that is also the total
    // size.
    EXPECT_EQ(cursorInfo.bytesPerRow, 32);
    EXPECT_EQ(cursorInfo.size, 32u);
  }
}

TEST_F(CursorTest, UnsupportedCursorsChangeNothingAndNullHides) {
  PELLAR_SetCursor(AsCursor(CursorRecord(8, 1, 1, {0}, {0xFF})));
  // Kept to show that a refused record does not even replace the pixel buffer.
  const std::uint32_t* pixels = cursorInfo.pixels;
  PELLAR_SetCursor(AsCursor(CursorRecord(8, 1, 4, {0}, {0, 0, 0, 0})));  // 4 bits: ignored
  PELLAR_SetCursor(AsCursor(CursorRecord(16, 1, 8, {0, 0}, {0, 0, 0, 0})));  // rows too short for 16 pixels
  EXPECT_EQ(mac::testing::Cursors().size(), 1u);
  EXPECT_EQ(cursorInfo.pixels, pixels);
  EXPECT_EQ(PELLAR_GetShowCursor(), 1);
  PELLAR_SetCursor(nullptr);
  EXPECT_EQ(PELLAR_GetShowCursor(), 0);
  PELLAR_ShowCursor(TRUE);
  EXPECT_EQ(PELLAR_GetShowCursor(), 1);
}

TEST_F(CursorTest, MainThreadRebuildsTheCursorWhileAnotherThreadSetsIt) {
  auto a = CursorRecord(8, 1, 1, {0}, {0xFF});
  auto b = CursorRecord(8, 2, 24, {0, 0}, std::vector<BYTE>(48, 7));
  std::atomic<bool> stop{false};
  std::thread setter([&] {
    for (int i = 0; i < 300; ++i) PELLAR_SetCursor(AsCursor(i % 2 ? a : b));
    stop = true;
  });
  while (!stop) {
    PELLAR_RecreateCursorImage();
    PELLAR_MainThreadCheckForSpecialUI();
  }
  setter.join();
  for (const mac::CursorImage& image : mac::testing::Cursors()) {
    // The height tells which record an image came from: one row is all white, two rows are all
    // 0x07 bytes. Any other pixel would mean that the two were mixed during a rebuild.
    const std::uint32_t expected = image.height == 1 ? 0xFFFFFFFF : 0xFF070707;
    for (std::uint32_t p : image.pixels) ASSERT_EQ(p, expected);
  }
}

TEST_F(CursorTest, WarpingFollowsTheOptionTheViewAndClicksOutsideIt) {
  SDL_Event drained;
  // Empties the whole queue and tells whether a motion was in it, so every call starts the next
  // check afresh.
  auto warped = [&] {
    bool any = false;
    while (SDL_PollEvent(&drained)) any = any || drained.type == SDL_MOUSEMOTION;
    return any;
  };
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr) << SDL_GetError();
  // Throws away events left from setting the mode, which could pass for a warp.
  warped();
  // Each warp goes to a new place: SDL reports a motion only when the pointer moves.
  int next = 0;
  auto warp = [&] {
    ++next;
    return PELLAR_SetCursorPos(next, next);
  };
  mac::testing::SetMouseLocation(10, 10);  // inside the content view
  EXPECT_TRUE(warp());
  EXPECT_TRUE(warped());
  // A click held on the title bar: no warping until the button is released.
  mac::testing::SetMouseLocation(10, 490);
  // The pointer is at y 490, beyond the 480-pixel view. The next call sees the button down there,
  // and that state must last after the pointer moves inside, until a call finds the button
  // released.
  fakeButtons = SDL_BUTTON(1);
  EXPECT_TRUE(warp());
  EXPECT_FALSE(warped());
  mac::testing::SetMouseLocation(10, 10);  // dragged inside, still held
  warp();
  EXPECT_FALSE(warped());
  fakeButtons = 0;
  warp();
  EXPECT_TRUE(warped());
  pellaroptions.MouseWarping = 0;
  // The call still reports success to the program when no warp takes place.
  EXPECT_TRUE(warp());
  EXPECT_FALSE(warped());
  // Switched back on so that is_3d_allowed is the only thing left to stop the last warp.
  pellaroptions.MouseWarping = 1;
  is_3d_allowed = 0;
  warp();
  EXPECT_FALSE(warped());
}

}  // namespace
