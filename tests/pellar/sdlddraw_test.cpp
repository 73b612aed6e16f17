// The DirectDraw HAL without 3D, over SDL's dummy driver: the escape and its
// record sizes, the driver object, surfaces with DIB sections, the primary on
// SDL's screen, locks and flips.
#include "GLFixture.h"

namespace {

using pellar_test::TestSurface;

// Drives the DirectDraw side of the driver as a host would: commands go in through the escape,
// then surfaces are created, locked, flipped and destroyed through the HAL entries. TestSurface
// holds the host's records for one surface, and the tests compare what the driver wrote there with
// SDL's screen or with the DIB section behind the surface. The primary borrows SDL's screen
// memory, while other plain surfaces get a section over new or given memory. PELLAR_DD_Primary and
// hal_info are globals shared by these calls.
class DDrawTest : public pellar_test::WindowedDriverTest {
 protected:
  static int Escape(int escape, const void* in, int inSize, void* out = nullptr, int outSize = 0) {
    return PELLAR_ExtEscape(nullptr, escape, inSize, in, outSize, out);
  }
};

TEST_F(DDrawTest, EscapeQueriesAndCommandsAreCheckedAgainstTheirRecords) {
  const DWORD dci = DCICOMMAND, other = 0x1234;
  // The query reads the command it asks about from the input, so the size must cover a whole DWORD
  // and the pointer must not be null.
  EXPECT_EQ(Escape(QUERYESCSUPPORT, &dci, sizeof dci), 256);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, &other, sizeof other), 0);
  EXPECT_EQ(Escape(QUERYESCSUPPORT, &dci, 2), 0);  // shorter than the word it asks about
  EXPECT_EQ(Escape(QUERYESCSUPPORT, nullptr, 4), 0);

  DCICMD name{DDGET32BITDRIVERNAME, 0, 0, DD_VERSION, 0};
  DD32BITDRIVERDATA driver{};
  EXPECT_EQ(Escape(DCICOMMAND, &name, sizeof name, &driver, sizeof driver), TRUE);
  EXPECT_STREQ(driver.szName, "pellar");
  EXPECT_STREQ(driver.szEntryPoint, "DriverInit");
  // The stated size decides, not the memory behind the pointer: one byte less is refused although
  // the record is complete.
  EXPECT_EQ(Escape(DCICOMMAND, &name, sizeof name - 1, &driver, sizeof driver), 0);  // a cut command
  // Zeroed so that a partial answer would show: a refused command must write nothing into the
  // short buffer.
  char small[8] = {};
  EXPECT_EQ(Escape(DCICOMMAND, &name, sizeof name, small, sizeof small), 0);  // output too small
  EXPECT_EQ(std::string(small, 8), std::string(8, '\0'));

  // The same command with another version in its fourth field is refused, although both records
  // have the right size.
  DCICMD oldVersion{DDGET32BITDRIVERNAME, 0, 0, 0x100, 0};
  EXPECT_EQ(Escape(DCICOMMAND, &oldVersion, sizeof oldVersion, &driver, sizeof driver), 0);

  DCICMD version{DDVERSIONINFO, 0x500, 0, DD_VERSION, 0};
  DDVERSIONDATA versionOut{};
  EXPECT_EQ(Escape(DCICOMMAND, &version, sizeof version, &versionOut, sizeof versionOut), TRUE);
  EXPECT_EQ(versionOut.dwHALVersion, 0x700u);
  // A command that returns data fails when the caller gives no output buffer.
  EXPECT_EQ(Escape(DCICOMMAND, &version, sizeof version), 0);
  EXPECT_EQ(Escape(0x999, &version, sizeof version), 0);
}

TEST_F(DDrawTest, TheDriverObjectHandsTheHALRecordToTheHost) {
  static DDHALINFO* installed = nullptr;
  // A lambda without captures converts to the plain function pointer the table needs. It can still
  // store its argument because the variable it writes is static.
  static DDHALDDRAWFNS fns{sizeof(DDHALDDRAWFNS), [](DDHALINFO* info, BOOL) -> BOOL {
                             installed = info;
                             return TRUE;
                           }, nullptr, nullptr};
  // The host's callbacks go in before the create command, so that creating the driver object has
  // somewhere to deliver the HAL record. The pointer delivered must be hal_info itself and not a
  // copy.
  DCICMD callbacks{DDNEWCALLBACKFNS, reinterpret_cast<UINT_PTR>(&fns), 0, DD_VERSION, 0};
  EXPECT_EQ(Escape(DCICOMMAND, &callbacks, sizeof callbacks), TRUE);
  DCICMD create{DDCREATEDRIVEROBJECT, 0, 0, DD_VERSION, 0};
  UINT_PTR instance = 1;
  ASSERT_EQ(Escape(DCICOMMAND, &create, sizeof create, &instance, sizeof instance), TRUE);
  ASSERT_EQ(installed, &hal_info);
  EXPECT_EQ(hal_info.dwSize, sizeof(DDHALINFO));
  EXPECT_EQ(hal_info.ddCaps.dwCaps2, 0x00421A01u);
  EXPECT_EQ(hal_info.ddCaps.ddsCaps.dwCaps, 0x3000DB74u);  // no Direct3D parts without 3D
  EXPECT_EQ(hal_info.lpD3DHALCallbacks, nullptr);
  EXPECT_EQ(hal_info.dwNumModes, 7u);
  EXPECT_EQ(hal_info.lpModeInfo[1].dwWidth, 640u);
  EXPECT_EQ(hal_info.lpDDCallbacks->dwSize, sizeof(DDHAL_DDCALLBACKS));
  EXPECT_EQ(hal_info.lpDDCallbacks->SetMode, &PELLAR_DDHAL_SetMode);
  EXPECT_EQ(hal_info.lpDDSurfaceCallbacks->Flip, &PELLAR_DDHAL_Flip);  // not wrapped without 3D
  DDHAL_GETDRIVERINFODATA info{};
  info.guidInfo = wine::GUID_D3DCallbacks2;
  // Handled means only that the driver answered; whether it has the information is in ddRVal,
  // which must be checked as well.
  EXPECT_EQ(PELLAR_DDHAL_GetDriverInfo(&info), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(info.ddRVal, DDERR_CURRENTLYNOTAVAIL);
}

TEST_F(DDrawTest, ThePrimaryIsSDLsScreenAndItsLockShowsWhatWasWritten) {
  // The depth comes from SDL's own video format, so the surface asks for the format the display
  // already has.
  TestSurface primary{DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER, 640, 480,
                      static_cast<DWORD>(video_info->vfmt->BitsPerPixel)};
  ASSERT_EQ(primary.Create(), DD_OK);
  SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->w, 640);
  // The primary has no memory of its own. Its address and pitch are those of SDL's screen, so the
  // byte written through the lock below must turn up in the screen's pixels.
  EXPECT_EQ(primary.gbl.fpVidMem, reinterpret_cast<FLATPTR>(screen->pixels));
  EXPECT_EQ(primary.gbl.lPitch, screen->pitch);
  EXPECT_EQ(PELLAR_DD_Primary, &primary.lcl);

  DDHAL_LOCKDATA lock{};
  lock.lpDDSurface = &primary.lcl;
  EXPECT_EQ(PELLAR_DDHAL_Lock(&lock), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(lock.lpSurfData, screen->pixels);
  static_cast<std::uint8_t*>(lock.lpSurfData)[0] = 0x5A;
  DDHAL_UNLOCKDATA unlock{nullptr, &primary.lcl, -1, nullptr};
  EXPECT_EQ(PELLAR_DDHAL_Unlock(&unlock), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(static_cast<std::uint8_t*>(screen->pixels)[0], 0x5A);

  // A second primary shares the first one's memory and its section.
  TestSurface second{DDSCAPS_PRIMARYSURFACE, 10, 10};
  // The section's handle is passed in, as for memory already shared. The 10 by 10 size asked for
  // is ignored and replaced by the first primary's.
  second.gblMore.hKernelSurface = PELLAR_DD_PrimaryDIB;
  ASSERT_EQ(second.Create(), DD_OK);
  EXPECT_EQ(second.desc.dwWidth, primary.gbl.wWidth);
  EXPECT_EQ(second.gbl.fpVidMem, primary.gbl.fpVidMem);
  // Destroying the second surface clears its own handle but must leave the shared section alive,
  // since the first primary still uses it.
  second.Destroy();
  EXPECT_EQ(second.gblMore.hKernelSurface, 0u);
  EXPECT_NE(PELLAR_SurfaceDib(&primary.lcl), nullptr);  // not destroyed with the second

  // The result starts at -1, so DD_OK afterwards can only have been stored by the driver.
  DDHAL_FLIPDATA flip{nullptr, &primary.lcl, nullptr, 0, -1, nullptr, nullptr, nullptr};
  EXPECT_EQ(PELLAR_DDHAL_Flip(&flip), DDHAL_DRIVER_HANDLED);
  EXPECT_EQ(flip.ddRVal, DD_OK);
  primary.Destroy();
  EXPECT_EQ(PELLAR_DD_Primary, nullptr);
}

TEST_F(DDrawTest, SurfacesGetDIBSectionsOverTheirMemoryWithTheRightPitch) {
  // The pitch is in bytes and the divisions drop remainders. For a width of 5 that gives 8 / 4 x 4
  // = 8, 6 / 2 x 4 = 12, 18 / 4 x 4 = 16 and 5 x 4 = 20.
  struct Case {
    DWORD bpp, width;
    LONG pitch;
  };
  // DWORD-aligned rows: 8 bpp (w + 3) / 4 x 4, 16 bpp (w + 1) / 2 x 4, 24 bpp (3w + 3) / 4 x 4, 32 bpp 4w.
  const Case cases[] = {{8, 5, 8}, {16, 5, 12}, {24, 5, 16}, {32, 5, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    TestSurface s{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, c.width, 3, c.bpp};
    ASSERT_EQ(s.Create(), DD_OK);
    SurfaceDib* dib = PELLAR_SurfaceDib(&s.lcl);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(s.gbl.lPitch, c.pitch);
    EXPECT_EQ(s.gbl.fpVidMem, reinterpret_cast<FLATPTR>(dib->surface->pixels));
    DDHAL_LOCKDATA lock{};
    lock.lpDDSurface = &s.lcl;
    EXPECT_EQ(PELLAR_DDHAL_Lock(&lock), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(lock.lpSurfData, dib->surface->pixels);
  }
  // Given memory is used as it is.
  TestSurface given{DDSCAPS_OFFSCREENPLAIN, 4, 4};
  given.WithMemory();
  ASSERT_EQ(given.Create(), DD_OK);
  EXPECT_EQ(given.gbl.fpVidMem, reinterpret_cast<FLATPTR>(given.memory.data()));
  // Execute buffers and FOURCC surfaces are the host's.
  TestSurface exec{DDSCAPS_EXECUTEBUFFER | DDSCAPS_3DDEVICE, 64, 1};
  // The result of Create is not looked at; what counts is that no section was attached.
  exec.Create();
  EXPECT_EQ(PELLAR_SurfaceDib(&exec.lcl), nullptr);
  // A given pitch shorter than a row makes no section.
  TestSurface cut{DDSCAPS_OFFSCREENPLAIN, 8, 2};
  cut.WithMemory();
  // The flag makes the pitch count as given. Eight pixels of four bytes need 32 bytes a row, so 16
  // cannot hold one.
  cut.desc.dwFlags |= DDSD_PITCH;
  cut.desc.lPitch = 16;
  wine::DebugCapture log;
  cut.Create();
  EXPECT_EQ(PELLAR_SurfaceDib(&cut.lcl), nullptr);
  EXPECT_EQ(log.Count("CreateDIBSection failed!\n", "PELLAR_DDHAL_CreateDIB"), 1);
}

TEST_F(DDrawTest, SurfaceSectionsAreGdiBitmapsMadeFromTheirDescription) {
  // Sixteen bits can mean 5-5-5 or 5-6-5, and only the masks tell them apart: 0x03E0 has five
  // green bits, 0x07E0 six. Both layouts are tried so that a fixed default would fail one of them.
  struct Case {
    DWORD bpp, red, green, blue;  // the description's masks
    Uint32 wantRed, wantGreen, wantBlue;  // the section's
  };
  const Case cases[] = {
      {15, 0, 0, 0, 0x7C00, 0x03E0, 0x001F},                    // BI_RGB at 15 bits: 5-5-5
      {16, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x03E0, 0x001F},     // bit fields as described
      {16, 0xF800, 0x07E0, 0x001F, 0xF800, 0x07E0, 0x001F},
      {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, red " << c.red);
    TestSurface s{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 2, c.bpp};
    s.desc.ddpfPixelFormat.dwRBitMask = c.red;
    s.desc.ddpfPixelFormat.dwGBitMask = c.green;
    s.desc.ddpfPixelFormat.dwBBitMask = c.blue;
    ASSERT_EQ(s.Create(), DD_OK);
    auto bitmap = reinterpret_cast<wine::HBITMAP>(s.gblMore.hKernelSurface);
    auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(bitmap, wine::BITMAP_MAGIC));
    ASSERT_NE(bmp, nullptr);
    // Pairs with GDI_GetObjPtr. The pointer is still read below, which holds because nothing in
    // the loop body deletes the bitmap before then.
    wine::GDI_ReleaseObj(bitmap);
    EXPECT_EQ(bmp->bitmap.bmBitsPixel, c.bpp);
    SurfaceDib* dib = PELLAR_SurfaceDib(&s.lcl);
    ASSERT_EQ(dib, bmp->dib);  // the surface's record is the bitmap's DIB record
    EXPECT_EQ(dib->dibSection.dsBmih.biHeight, -2);  // top-down
    const SDL_PixelFormat* f = dib->surface->format;
    EXPECT_EQ(f->Rmask, c.wantRed);
    EXPECT_EQ(f->Gmask, c.wantGreen);
    EXPECT_EQ(f->Bmask, c.wantBlue);
    EXPECT_EQ(dib->dibSection.dsBitfields[0], c.wantRed);
  }

  // Eight bits: the colour table of the BITMAPINFO built from the description
  // (all 256 entries, zeroed), not SDL's own ramp.
  TestSurface palettised{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 2, 8};
  ASSERT_EQ(palettised.Create(), DD_OK);
  const SDL_Palette* palette = PELLAR_SurfaceDib(&palettised.lcl)->surface->format->palette;
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->ncolors, 256);
  for (int i = 0; i < 256; ++i) {
    const SDL_Color& e = palette->colors[i];
    // The three components are unsigned bytes added as ints, so a zero sum means a black entry.
    EXPECT_EQ(e.r + e.g + e.b, 0) << i;
  }
}

TEST_F(DDrawTest, ASurfaceCanBeSelectedIntoADcAndDrawnOn) {
  TestSurface s{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 2};
  ASSERT_EQ(s.Create(), DD_OK);
  // The memory DC is made to match a display DC, so this one has to exist first.
  HDC display = wine::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(display, nullptr);
  HDC dc = wine::CreateCompatibleDC(display);
  ASSERT_NE(wine::SelectObject(dc, reinterpret_cast<wine::HBITMAP>(s.gblMore.hKernelSurface)), nullptr);
  wine::DC* record = wine::DC_GetDCPtr(dc);
  PELLAR_SetPixel(record, 2, 1, wine::RGB(0, 0xFF, 0));
  wine::GDI_ReleaseDC(dc);
  std::uint32_t word = 0;
  // The surface is top-down, so row 1 starts one pitch into the memory. With 4 pixels of 4 bytes,
  // pixel (2, 1) lies at 16 + 2 x 4 = 24.
  std::memcpy(&word, reinterpret_cast<const BYTE*>(s.gbl.fpVidMem) + s.gbl.lPitch + 2 * 4, 4);
  EXPECT_EQ(word, 0x0000FF00u);

  // The Direct3D words written on the surface's record are the bitmap's.
  PELLAR_SurfaceDib(&s.lcl)->hooks.textureStage = 3;
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(
      wine::GDI_GetObjPtr(reinterpret_cast<wine::HBITMAP>(s.gblMore.hKernelSurface), wine::BITMAP_MAGIC));
  ASSERT_NE(bmp, nullptr);
  // The cast relies on the section having been made by this driver, whose DIB records are
  // PellarDib objects. Reading back the 3 shows that surface and bitmap share one record.
  EXPECT_EQ(static_cast<PellarDib*>(bmp->dib)->hooks.textureStage, 3u);
  wine::GDI_ReleaseObj(reinterpret_cast<wine::HBITMAP>(s.gblMore.hKernelSurface));
  wine::DeleteDC(dc);
  wine::DeleteDC(display);
}

TEST_F(DDrawTest, WithoutADisplayDriverSurfacesGetNoSection) {
  // Sections are made through the display driver. Without one, the creation must fail with a
  // message and leave the surface without a section, not crash.
  wine::DRIVER_SetDisplayDriver(nullptr);
  wine::DebugCapture log;
  TestSurface s{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 4, 2};
  s.Create();
  EXPECT_EQ(PELLAR_SurfaceDib(&s.lcl), nullptr);
  EXPECT_EQ(log.Count("CreateDIBSection failed!\n", "PELLAR_DDHAL_CreateDIB"), 1);
}

}  // namespace
