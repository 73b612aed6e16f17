// Display modes over SDL's dummy driver (which accepts any size): the mode cache,
// user32's enumeration and mode changes, the HAL's SetMode, and the lists the
// host holds.
#include "PellarFixture.h"

namespace {

class ModesTest : public pellar_test::DriverTest {
 protected:
  // Walks the index up from 0 until the call returns false, so the driver's refusal past the last
  // mode is what ends the loop. Each record is checked on the way, and the pairs keep the driver's
  // order, so callers can test sorting as well as content.
  static std::vector<std::pair<DWORD, DWORD>> Enumerated() {
    std::vector<std::pair<DWORD, DWORD>> modes;
    DEVMODEA devmode{};
    for (DWORD i = 0; PELLAR_EnumDisplayModes(&devmode, i); ++i) {
      EXPECT_EQ(devmode.dmSize, sizeof(DEVMODEA));
      EXPECT_EQ(devmode.dmFields, 0x7C0000u);
      EXPECT_EQ(devmode.dmDisplayFrequency, 60u);
      EXPECT_EQ(devmode.dmBitsPerPel, static_cast<DWORD>(video_info->vfmt->BitsPerPixel));
      modes.emplace_back(devmode.dmPelsWidth, devmode.dmPelsHeight);
    }
    return modes;
  }
  // The fields mask is separate from the values so that a case can pass good sizes with no field
  // marked as set.
  static DEVMODEA Mode(DWORD w, DWORD h, DWORD bpp, DWORD fields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL) {
    DEVMODEA d{};
    d.dmFields = fields;
    d.dmPelsWidth = w;
    d.dmPelsHeight = h;
    d.dmBitsPerPel = bpp;
    return d;
  }
};

// user32 may ask before DirectDraw ever made its driver object; the all-zero
// record 0 is not one of the modes it sees.
TEST_F(ModesTest, EnumerationBeforeDirectDrawGivesTheDefaultModesSmallestFirst) {
  EXPECT_EQ(Enumerated(), (std::vector<std::pair<DWORD, DWORD>>{
                              {640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}}));
  DEVMODEA devmode{};
  // ENUM_CURRENT_SETTINGS is a special index near the top of the DWORD range, and it is refused
  // like an index past the end.
  EXPECT_FALSE(PELLAR_EnumDisplayModes(&devmode, ENUM_CURRENT_SETTINGS));
  EXPECT_FALSE(PELLAR_EnumDisplayModes(nullptr, 0));
  // The HAL's table keeps its zero record in front.
  ASSERT_EQ(video_modes_available, 7);
  // The six default modes and the zero record make the 7, so HAL index 1 is the mode user32 sees
  // at index 0.
  EXPECT_EQ(video_modes_list[0].dwWidth, 0u);
  EXPECT_EQ(video_modes_list[1].dwWidth, 640u);
}

TEST_F(ModesTest, ChangeDisplayModeRecordsTheRequestWhenAModeIsLargeEnough) {
  struct Case {
    const char* what;
    DEVMODEA mode;
    bool accepted;
  };
  // A request passes when some mode is at least as large both ways: 1000x700 fits in 1024x768,
  // while 1601 exceeds the widest mode, 1600, however small the height.
  const Case cases[] = {
      {"fits inside 1024x768", Mode(1000, 700, 16), true},
      {"the largest exactly", Mode(1600, 1200, 32), true},
      {"wider than every mode", Mode(1601, 600, 32), false},
      {"no fields", Mode(800, 600, 32, 0), false},
      {"no depth", Mode(800, 600, 0), false},
      {"no width", Mode(0, 600, 32), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case asks for a width of 11, so a refused request that still wrote the width would show
    // up below.
    PELLAR_VidMode_width = 11;
    DEVMODEA mode = c.mode;
    EXPECT_EQ(PELLAR_ChangeDisplayMode(&mode), c.accepted ? TRUE : FALSE);
    if (c.accepted) {
      EXPECT_EQ(PELLAR_VidMode_width, static_cast<std::int32_t>(c.mode.dmPelsWidth));
      EXPECT_EQ(PELLAR_VidMode_height, static_cast<std::int32_t>(c.mode.dmPelsHeight));
      EXPECT_EQ(PELLAR_VidMode_bpp, static_cast<std::int32_t>(c.mode.dmBitsPerPel));
      // The desktop window takes the requested size, not that of the mode it fitted into: 1000x700
      // gives a right edge of 1000, not 1024.
      RECT window{}, client{};
      ASSERT_TRUE(wine::testing::WindowRectangles(wine::GetDesktopWindow(), &window, &client));
      EXPECT_EQ(window.right, static_cast<LONG>(c.mode.dmPelsWidth));
      EXPECT_EQ(client.bottom, static_cast<LONG>(c.mode.dmPelsHeight));
    } else {
      EXPECT_EQ(PELLAR_VidMode_width, 11);
    }
  }
  EXPECT_FALSE(PELLAR_ChangeDisplayMode(nullptr));
  EXPECT_EQ(SDL_GetVideoSurface(), nullptr);  // recorded only: SDL waits for drawing
}

TEST_F(ModesTest, ModeListAnswersOfSDLAreCountedSafely) {
  // SDL answers -1 cast to a pointer when any size will do; following it as a list would crash, so
  // the count passes -1 on.
  EXPECT_EQ(PELLAR_VidMode_CountModes(reinterpret_cast<SDL_Rect**>(-1)), -1);
  EXPECT_EQ(PELLAR_VidMode_CountModes(nullptr), 0);  // no modes at all, not a list to walk
  SDL_Rect big{0, 0, 1024, 768}, small{0, 0, 320, 200};
  SDL_Rect* list[] = {&big, &small, nullptr};
  ASSERT_EQ(PELLAR_VidMode_CountModes(list), 2);
  // The count leaves out the closing null. Modes go in largest first here and must come out
  // smallest first.
  ASSERT_TRUE(PELLAR_VidMode_build_video_mode_cache(list, 2));
  EXPECT_EQ(Enumerated(), (std::vector<std::pair<DWORD, DWORD>>{{320, 200}, {1024, 768}}));
  EXPECT_FALSE(PELLAR_VidMode_build_video_mode_cache(list, 0));
}

TEST_F(ModesTest, AListTheHostHoldsOutlivesItsReplacement) {
  DDHALINFO info{};
  ASSERT_TRUE(PELLAR_VidMode_SetupHALInfo(&info));
  ASSERT_EQ(info.dwNumModes, 7u);
  // This is a borrowed pointer. The test keeps it across a rebuild of the cache, as a host would.
  const DDHALMODEINFO* held = info.lpModeInfo;
  DDHALINFO again{};
  PELLAR_VidMode_SetupHALInfo(&again);
  EXPECT_EQ(again.lpModeInfo, held);  // the same modes: the same list

  SDL_Rect only{0, 0, 512, 384};
  SDL_Rect* list[] = {&only, nullptr};
  // A different set of modes needs a new list, because the held one may not be overwritten in
  // place.
  ASSERT_TRUE(PELLAR_VidMode_build_video_mode_cache(list, 1));
  EXPECT_NE(video_modes_list, held);
  // Still readable (the sanitizer would catch a freed list here).
  EXPECT_EQ(held[1].dwWidth, 640u);
  EXPECT_EQ(held[6].dwHeight, 1200u);
  // The result starts at -1, so the DD_OK read at the end can only have been written by the calls,
  // the second of which must do no harm.
  DDHAL_DESTROYDRIVERDATA destroy{nullptr, -1, nullptr};
  PELLAR_DDHAL_DestroyDriver(&destroy);
  PELLAR_DDHAL_DestroyDriver(&destroy);
  EXPECT_EQ(destroy.ddRVal, DD_OK);
}

TEST_F(ModesTest, SetModeAnswersInItsResultWordOnEveryPath) {
  DDHALINFO info{};
  PELLAR_VidMode_SetupHALInfo(&info);
  struct Case {
    DWORD index;
    DWORD handled;
    HRESULT result;
  };
  // Index 7 is the first past the end of the seven records. 0xFFFFFFFF would be -1 if read as
  // signed and would slip under an upper-bound check.
  const Case cases[] = {{3, DDHAL_DRIVER_HANDLED, DD_OK},
                        {0, DDHAL_DRIVER_NOTHANDLED, DDERR_UNSUPPORTEDMODE},  // the zero record
                        {7, DDHAL_DRIVER_NOTHANDLED, DDERR_INVALIDPARAMS},
                        {0xFFFFFFFFu, DDHAL_DRIVER_NOTHANDLED, DDERR_INVALIDPARAMS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // 12345 is none of the expected results, so a path that forgets to write its result is caught.
    DDHAL_SETMODEDATA data{nullptr, c.index, 12345, nullptr, FALSE, TRUE};
    EXPECT_EQ(PELLAR_DDHAL_SetMode(&data), c.handled);
    EXPECT_EQ(data.ddRVal, c.result);
  }
  // Records 1 and 2 are 640 and 800 wide, so index 3 is 1024. The three refused cases that ran
  // after it left the width alone.
  EXPECT_EQ(PELLAR_VidMode_width, 1024);  // index 3
}

}  // namespace
