// Pixel formats and SwapBuffers on the real GL.
#include "GLFixture.h"

namespace {

// Checks the driver's single pixel format, its refusals and its buffer swap against a live GL
// context. The format tests pass a null device context and need no mode set by hand. The swap test
// starts without a video surface, lets PELLAR_SetPixelFormat create it, and then reads window
// pixels to see whether a frame was shown.
class PixelFormatTest : public pellar_test::GLDriverTest {};

TEST_F(PixelFormatTest, TheOneFormatDescribesSDLsSurface) {
  EXPECT_EQ(PELLAR_ChoosePixelFormat(nullptr, nullptr), 1);
  EXPECT_EQ(PELLAR_GetPixelFormat(nullptr), 1);
  // With no record to fill, the call still returns the format count.
  EXPECT_EQ(PELLAR_DescribePixelFormat(nullptr, 1, 0, nullptr), 1);  // the number of formats
  PIXELFORMATDESCRIPTOR pfd{};
  ASSERT_EQ(PELLAR_DescribePixelFormat(nullptr, 1, sizeof pfd, &pfd), 1);
  EXPECT_EQ(pfd.nSize, 40);
  EXPECT_EQ(pfd.nVersion, 1);
  EXPECT_EQ(pfd.dwFlags, 0x1025u);  // double buffer, window, OpenGL, accelerated
  EXPECT_EQ(pfd.iPixelType, 0);
  EXPECT_EQ(pfd.cColorBits, 32);
  // Eight bits a channel with red at bit 24 and alpha at bit 0 make a 32-bit RGBA word.
  EXPECT_EQ(std::vector<int>({pfd.cRedBits, pfd.cRedShift, pfd.cGreenBits, pfd.cGreenShift, pfd.cBlueBits,
                              pfd.cBlueShift, pfd.cAlphaBits, pfd.cAlphaShift}),
            (std::vector<int>{8, 24, 8, 16, 8, 8, 8, 0}));
  EXPECT_EQ(pfd.cAccumBits, 32);
  // The fields are unsigned, so a sum of zero means that all four are zero.
  EXPECT_EQ(pfd.cAccumRedBits + pfd.cAccumGreenBits + pfd.cAccumBlueBits + pfd.cAccumAlphaBits, 0);
  EXPECT_EQ(pfd.cDepthBits, 24);
  EXPECT_EQ(pfd.cStencilBits, 8);
  EXPECT_EQ(pfd.cAuxBuffers + pfd.iLayerType + pfd.dwLayerMask + pfd.dwVisibleMask + pfd.dwDamageMask, 0u);
}

TEST_F(PixelFormatTest, OtherFormatsAndShortRecordsAreRefusedOnTheOpenGLChannel) {
  wine::DebugCapture log;
  PIXELFORMATDESCRIPTOR pfd{};
  EXPECT_EQ(PELLAR_DescribePixelFormat(nullptr, 2, sizeof pfd, &pfd), 0);
  // One byte short of the 40-byte record: the call must fail and leave the zeroed record
  // untouched.
  EXPECT_EQ(PELLAR_DescribePixelFormat(nullptr, 1, 39, &pfd), 0);
  EXPECT_EQ(pfd.nSize, 0);
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].channel, "opengl");
  EXPECT_EQ(messages[0].function, "PELLAR_DescribePixelFormat");
  EXPECT_EQ(messages[0].text, "Wrong pixel format !\n");
  EXPECT_EQ(messages[1].text, "Wrong structure size !\n");
}

TEST_F(PixelFormatTest, SettingTheFormatFirstSetsTheModeAndSwapsShowTheFrame) {
  PELLAR_ShowStartupWindow();
  ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
  EXPECT_TRUE(PELLAR_SetPixelFormat(nullptr, 1, nullptr));
  ASSERT_NE(SDL_GetVideoSurface(), nullptr);
  EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_OPENGL);
  EXPECT_FALSE(show_startup_window);
  EXPECT_EQ(masterCGLContextObj, mac::CGLGetCurrentContext());

  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(PELLAR_SwapBuffers(nullptr));
  EXPECT_EQ(pellar_test::WindowPixel(5, 5), (std::array<int, 3>{0, 255, 0}));

  // While minimised the swap is swallowed: the window keeps the green.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  is_3d_allowed = 0;
  EXPECT_TRUE(PELLAR_SwapBuffers(nullptr));
  // Waits for the red clear to finish, so the pixel cannot stay green merely because drawing is
  // still pending.
  glFinish();
  EXPECT_EQ(pellar_test::WindowPixel(5, 5), (std::array<int, 3>{0, 255, 0}));
  is_3d_allowed = 1;
}

}  // namespace
