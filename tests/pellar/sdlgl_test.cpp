// Direct3D targets on the real GL: devices on the primary and back buffer,
// texture targets drawn through framebuffer objects, flips with their swap
// interval, slots recycled and taken over, bindings per thread.
#include <thread>

#include "GLFixture.h"
#include "wine/apc.h"

namespace {

using pellar_test::HostD3D;
using pellar_test::TestSurface;

// Runs Direct3D devices on a live GL context. The fixture creates the driver object, registers the
// HostD3D callbacks, and makes a 64 by 48 primary with a back buffer attached; tests then create
// contexts, move them between targets and flip through the HAL table. A context keeps its targets
// in a fixed table of slots, which are found again, recycled or taken over, and it is bound
// separately on each thread that uses it. HostD3D::C() records what the host was asked to do,
// which shows whether a slot was made or reused.
constexpr DWORD kPrimaryCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_3DDEVICE;
constexpr DWORD kBackCaps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE;
constexpr DWORD kTextureCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;

class Direct3DTest : public pellar_test::GLDriverTest {
 protected:
  void SetUp() override {
    GLDriverTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the code below would run on a missing GL.
    if (IsSkipped() || HasFatalFailure()) return;
    CreateDriverObject();
    HostD3D::Register();
    // The primary comes first because creating it sets the GL mode, and the back buffer is then
    // attached to it. The driver follows that link from a back buffer to its front surface.
    ASSERT_EQ(primary.Create(&ddraw), DD_OK);
    ASSERT_EQ(back.Create(&ddraw), DD_OK);
    back.lcl.lpAttachListFrom = &primary.lcl;
  }
  void TearDown() override {
    // Contexts are destroyed while GL still exists, before the base fixture takes it down. A test
    // that destroys its own context must empty this list.
    for (UINT_PTR c : contexts) {
      D3DHAL_CONTEXTDESTROYDATA data{c, -1};
      PELLAR_SDLGL_ContextDestroy(&data);
    }
    GLDriverTest::TearDown();
  }

  GLContextRecord* Device(TestSurface& target, TestSurface* depth = nullptr) {
    D3DHAL_CONTEXTCREATEDATA data{&ddraw, &target.lcl, depth ? &depth->lcl : nullptr, 1, 0, -1};
    // Checked with EXPECT, because a gtest ASSERT cannot be used in a function that returns a
    // value; callers test the returned pointer instead. The handle is the address of the context
    // record.
    EXPECT_EQ(PELLAR_SDLGL_ContextCreate(&data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(data.ddrval, DD_OK);
    contexts.push_back(data.dwhContext);
    return reinterpret_cast<GLContextRecord*>(data.dwhContext);
  }
  HRESULT SetTarget(GLContextRecord* c, TestSurface& target) {
    // The result starts at -1, so a call that never stored an answer is not mistaken for DD_OK.
    D3DHAL_SETRENDERTARGETDATA data{reinterpret_cast<UINT_PTR>(c), &target.lcl, nullptr, -1};
    PELLAR_SDLGL_SetRenderTarget(&data);
    return data.ddrval;
  }
  DWORD Flip(DWORD flags) {
    DDHAL_FLIPDATA data{&ddraw, &primary.lcl, &back.lcl, flags, -1, nullptr, nullptr, nullptr};
    // Goes through the table and not straight to PELLAR_DDHAL_Flip, because with 3D the entry is a
    // wrapper, and the wrapper is what these tests are about.
    return hal_info.lpDDSurfaceCallbacks->Flip(&data);
  }
  static GLint SwapInterval() {
    // A query that failed would leave -1, which matches neither interval the tests expect.
    GLint value = -1;
    mac::CGLGetParameter(masterCGLContextObj, mac::kCGLCPSwapInterval, &value);
    return value;
  }
  static GLint DrawBuffer() {
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    return buffer;
  }
  static void Clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  DDRAWI_DIRECTDRAW_GBL ddraw{1, reinterpret_cast<LPVOID>(0xD3D), nullptr};
  TestSurface primary{kPrimaryCaps, 64, 48};
  TestSurface back{kBackCaps, 64, 48};
  std::vector<UINT_PTR> contexts;
};

TEST_F(Direct3DTest, ThePrimarySetsTheGLModeAndTheDeviceDrawsToTheBackBuffer) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->flags & SDL_OPENGL);
  EXPECT_EQ(screen->w, 64);
  EXPECT_EQ(screen->h, 48);
  EXPECT_EQ(primary.gbl.fpVidMem, reinterpret_cast<FLATPTR>(screen->pixels));

  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PELLAR_SDLGL_GetCurrent(), c);
  EXPECT_EQ(back.lcl.dwReserved1, reinterpret_cast<UINT_PTR>(c));
  EXPECT_EQ(primary.lcl.dwReserved1, reinterpret_cast<UINT_PTR>(c));  // the front buffer it hangs on
  EXPECT_EQ(DrawBuffer(), GL_BACK);
  EXPECT_EQ(PELLAR_SDLGL_GetFlags(c) & kSlotBackBuffer, kSlotBackBuffer);
  // The device was made current once before its target (a slot with flags): mode 2.
  ASSERT_FALSE(HostD3D::C().makeModes.empty());
  EXPECT_EQ(HostD3D::C().makeModes.front(), 2u);
}

TEST_F(Direct3DTest, AFlipSwapsTheBackBufferOntoTheScreenWithTheAskedInterval) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  // The front surface needs a slot of its own for the flip to be the driver's.
  SetTarget(c, primary);
  // Back to the back buffer, so that the clear lands in the buffer the flip will show.
  SetTarget(c, back);
  Clear(1, 0, 0);
  EXPECT_EQ(Flip(DDFLIP_INTERVAL_IMMEDIATE), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(HostD3D::C().flips, 1);
  EXPECT_EQ(SwapInterval(), 0);
  EXPECT_EQ(bUseVBlank, 0);
  EXPECT_EQ(pellar_test::WindowPixel(10, 10), (std::array<int, 3>{255, 0, 0}));

  // Any other flip asks for vertical sync.
  Flip(0);
  EXPECT_EQ(SwapInterval(), 1);
  // ForceVSync wins over an immediate flip.
  pellaroptions.ForceVSync = 1;
  Flip(DDFLIP_INTERVAL_IMMEDIATE);
  EXPECT_EQ(SwapInterval(), 1);
}

TEST_F(Direct3DTest, FlipsAreSwallowedWhileTheViewIsHidden) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  SetTarget(c, primary);
  SetTarget(c, back);
  Clear(0, 0, 1);
  glFinish();
  is_3d_allowed = 0;
  // The driver must still claim the flip; the host's own counter stays at zero and the frame is
  // dropped.
  EXPECT_EQ(Flip(0), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(HostD3D::C().flips, 0);
  // What the window held before is not fixed, so the test asks only that the blue frame did not
  // reach it.
  EXPECT_NE(pellar_test::WindowPixel(10, 10), (std::array<int, 3>{0, 0, 255}));
  is_3d_allowed = 1;
}

TEST_F(Direct3DTest, ATextureTargetDrawsIntoItsFramebufferAndBack) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  TestSurface texture{kTextureCaps, 16, 8};
  texture.gblMore.dwTextureName = 77;
  ASSERT_EQ(texture.Create(), DD_OK);
  ASSERT_EQ(SetTarget(c, texture), DD_OK);
  EXPECT_EQ(DrawBuffer(), GL_COLOR_ATTACHMENT0);
  const DWORD flags = PELLAR_SDLGL_GetFlags(c);
  EXPECT_TRUE(flags & kSlotMade);
  EXPECT_EQ(PELLAR_SDLGL_GetCurTgt(c)->texture, 77u);
  // The texture is cleared green and the back buffer yellow. If a change of target failed to
  // rebind, one colour would overwrite the other and the last read would not be green.
  Clear(0, 1, 0);
  EXPECT_EQ(Pixel(3, 3, GL_COLOR_ATTACHMENT0, 8), (std::array<int, 3>{0, 255, 0}));

  ASSERT_EQ(SetTarget(c, back), DD_OK);
  EXPECT_EQ(DrawBuffer(), GL_BACK);
  Clear(1, 1, 0);
  EXPECT_EQ(Pixel(3, 3, GL_BACK), (std::array<int, 3>{255, 255, 0}));
  // The texture kept its green.
  ASSERT_EQ(SetTarget(c, texture), DD_OK);
  EXPECT_EQ(Pixel(3, 3, GL_COLOR_ATTACHMENT0, 8), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(Direct3DTest, TwoDevicesOnOneThreadRebindAndReselectTheDrawBuffer) {
  GLContextRecord* first = Device(back);
  TestSurface texture{kTextureCaps, 8, 8};
  ASSERT_EQ(texture.Create(), DD_OK);
  GLContextRecord* second = Device(texture);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PELLAR_SDLGL_GetCurrent(), second);
  EXPECT_EQ(DrawBuffer(), GL_COLOR_ATTACHMENT0);
  {
    // MakeCurrent is called with the driver lock held, unlike the context and target entries
    // above, which the fixture calls without it.
    PellarLock lock;
    ASSERT_EQ(PELLAR_SDLGL_MakeCurrent(first), 0);
  }
  EXPECT_EQ(PELLAR_SDLGL_GetCurrent(), first);
  EXPECT_EQ(DrawBuffer(), GL_BACK);
  EXPECT_EQ(first->boundThread, wine::GetCurrentThreadId());
}

TEST_F(Direct3DTest, SlotsAreRecycledAfterTheCurrentOneWhenAllAreBusy) {
  HostD3D::C().useGL = false;  // 256 targets: only the slot rules matter here
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  // The surfaces are held by pointer, so that the vector can grow without moving records that
  // slots may refer to.
  std::vector<std::unique_ptr<TestSurface>> textures;
  for (int i = 0; i < kTargetSlots; ++i) {
    textures.push_back(std::make_unique<TestSurface>(kTextureCaps, 4, 4));
    // Distinct names keep a new target from matching a slot already in use. Together with the back
    // buffer the loop sets one target more than there are slots, so the table is full.
    textures.back()->gblMore.dwTextureName = 1000 + i;
    SetTarget(c, *textures.back());
  }
  for (const RenderTargetSlot& s : c->slots) EXPECT_TRUE(s.valid || (s.flags & kSlotBusy));
  const int current = c->current;
  const int unmakes = HostD3D::C().unmakes;
  TestSurface extra{kTextureCaps, 4, 4};
  extra.gblMore.dwTextureName = 5000;
  SetTarget(c, extra);
  // The slot after the current one is reused, wrapping at the end: with 256 slots, 255 is followed
  // by 0.
  EXPECT_EQ(c->current, (current + 1) % kTargetSlots);
  EXPECT_EQ(HostD3D::C().unmakes, unmakes + 1);  // the host let go of what it held
  EXPECT_EQ(PELLAR_SDLGL_GetCurTgt(c)->texture, 5000u);
}

TEST_F(Direct3DTest, ANewBitmapOfTheSameSizeTakesOverAFreedSlot) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  TestSurface oldTexture{kTextureCaps, 8, 8};
  oldTexture.WithMemory();
  ASSERT_EQ(oldTexture.Create(), DD_OK);
  ASSERT_NE(PELLAR_SurfaceDib(&oldTexture.lcl), nullptr);
  SetTarget(c, oldTexture);
  const int slot = c->current;
  c->slots[slot].flags |= kSlotTakeOver;  // as the host marks a target it has finished with
  SetTarget(c, back);
  // Counted before the new texture is set, so that the comparison below shows whether the host had
  // to make a target.
  const std::size_t makes = HostD3D::C().makeModes.size();

  TestSurface newTexture{kTextureCaps, 8, 8};
  newTexture.WithMemory();
  ASSERT_EQ(newTexture.Create(), DD_OK);
  SetTarget(c, newTexture);
  EXPECT_EQ(c->current, slot);
  EXPECT_EQ(c->slots[slot].bitmap, PELLAR_SurfaceDib(&newTexture.lcl));
  // The mark is used up by the takeover; left set, it would offer the slot to another bitmap while
  // this one is using it.
  EXPECT_FALSE(c->slots[slot].flags & kSlotTakeOver);
  EXPECT_EQ(HostD3D::C().makeModes.size(), makes);  // no new target made by the host
  newTexture.Destroy();
  oldTexture.Destroy();
}

TEST_F(Direct3DTest, StartDrawGetsTheModeOnScreenForATargetWithoutBitmap) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  // An empty slot has no bitmap to take a size from and the call passes zeros, so the 64 by 48
  // must come from the current mode.
  RenderTargetSlot bare{};
  EXPECT_TRUE(PELLAR_SDLGL_StartDraw(c, &bare, nullptr, 0, 0));
  EXPECT_EQ(HostD3D::C().startWidth, 64u);
  EXPECT_EQ(HostD3D::C().startHeight, 48u);
}

TEST_F(Direct3DTest, DestroyingADeviceReachesAnotherBoundThreadByAnAPC) {
  GLContextRecord* c = Device(back);
  ASSERT_NE(c, nullptr);
  // Orders the two threads: 1 means the other thread is bound, 2 that the context has been
  // destroyed here. The other thread must not enter its alertable wait before the destroy has
  // queued the APC.
  std::atomic<int> step{0};
  // Starts as a non-null value, so that null afterwards proves the thread's binding was read and
  // found cleared.
  GLContextRecord* seenAfter = reinterpret_cast<GLContextRecord*>(1);
  std::thread other([&] {
    PELLAR_SDLGL_D3dRenderLock(c);  // binds this thread too
    PELLAR_SDLGL_D3dRenderUnlock(c, TRUE);
    step = 1;
    while (step != 2) std::this_thread::yield();
    EXPECT_EQ(wine::testing::PendingApcs(), 1);
    // The queued call runs only in an alertable wait. SleepEx with TRUE runs it and reports so by
    // returning WAIT_IO_COMPLETION.
    EXPECT_EQ(wine::SleepEx(0, TRUE), wine::WAIT_IO_COMPLETION);
    seenAfter = PELLAR_SDLGL_GetCurrent();
    mac::CGLSetCurrentContext(nullptr);
  });
  while (step != 1) std::this_thread::yield();
  // The handle is kept as a number because the record may be gone by the last check; LiveContext
  // is asked about the value without this code touching the record.
  const UINT_PTR word = reinterpret_cast<UINT_PTR>(c);
  D3DHAL_CONTEXTDESTROYDATA data{word, -1};
  PELLAR_SDLGL_ContextDestroy(&data);
  // The context has been destroyed here, so TearDown must not destroy it a second time.
  contexts.clear();
  EXPECT_EQ(data.ddrval, DD_OK);
  EXPECT_NE(PELLAR_SDLGL_LiveContext(word), nullptr);  // the other thread still holds it
  step = 2;
  other.join();
  EXPECT_EQ(seenAfter, nullptr);
  EXPECT_EQ(PELLAR_SDLGL_LiveContext(word), nullptr);
}

TEST_F(Direct3DTest, ASecondDriverObjectWrapsNothingTwice) {
  // This entry is already the wrapper from SetUp. Creating the driver object again must leave the
  // same pointer and not wrap the wrapper.
  const auto flip = hal_info.lpDDSurfaceCallbacks->Flip;
  CreateDriverObject();
  EXPECT_EQ(hal_info.lpDDSurfaceCallbacks->Flip, flip);
  // The entry list ends: an unknown GUID is answered, not looked for for ever.
  DDHAL_GETDRIVERINFODATA info{};
  info.guidInfo = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(PELLAR_DDHAL_GetDriverInfo(&info), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(info.ddRVal, DDERR_CURRENTLYNOTAVAIL);
  // The driver table reaches the host by its GUID, at its full size.
  WINEGL_D3DCALLBACKS table{};
  info.guidInfo = wine::GUID_WineGLD3DCallbacks;
  // The caller states how much room it has; the driver reports the table's full size separately in
  // dwActualSize.
  info.dwExpectedSize = sizeof table;
  info.lpvData = &table;
  PELLAR_DDHAL_GetDriverInfo(&info);
  EXPECT_EQ(info.ddRVal, DD_OK);
  EXPECT_EQ(info.dwActualSize, sizeof(WINEGL_D3DCALLBACKS));
  EXPECT_EQ(table.AllocAGP, &PELLAR_GL_D3dAllocAGP);
}

}  // namespace
