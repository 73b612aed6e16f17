// The Direct3D 8 stand-in: level layout, counting, and injected failures.
#include <gtest/gtest.h>

#include "wine/d3d8_standin.h"

namespace {

namespace standin = wine::d3d8;

// Holds the device's one reference for a test's scope. Declared first in each test, it is released
// last, also when an ASSERT leaves the test early.
struct Device {
  Device() : d(standin::CreateStandInDevice()) {}
  ~Device() { d->Release(); }
  IDirect3DDevice8* d;
};

TEST(StandIn, LevelChainsAndPitches) {
  Device dev;
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev.d->CreateTexture(10, 3, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(t->GetLevelCount(), 4u);  // 10x3, 5x1, 2x1, 1x1
  // DXT1 counts in 4x4 blocks of 8 bytes, rounded up: width 10 takes 3 blocks or 24 bytes, width 5
  // takes 2 or 16, and widths 2 and 1 still need a whole block. Heights up to 3 fit one block row,
  // so `rows` is 1 at each level.
  const UINT widths[4] = {10, 5, 2, 1}, heights[4] = {3, 1, 1, 1}, pitches[4] = {24, 16, 8, 8};
  for (UINT l = 0; l < 4; ++l) {
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->GetLevelDesc(l, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, widths[l]);
    EXPECT_EQ(desc.Height, heights[l]);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    auto v = standin::Level(t, l);
    EXPECT_EQ(v.pitch, pitches[l]);
    EXPECT_EQ(v.rows, 1u);
  }
  EXPECT_EQ(t->Release(), 0u);
  // Has to be checked before the second device below is made, which would raise the count.
  EXPECT_EQ(standin::LiveObjects(), 1);  // the device

  Device padded;
  standin::Behaviour(padded.d).rowPadding = 3;
  ASSERT_EQ(padded.d->CreateTexture(5, 2, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // 5 pixels of 3 bytes plus 3 of padding: the pitch is not rounded up to a multiple of four. Two
  // such rows give the 36 bytes.
  EXPECT_EQ(standin::Level(t, 0).pitch, 18u);
  EXPECT_EQ(standin::Level(t, 0).bytes.size(), 36u);
  t->Release();
}

TEST(StandIn, RefusesWhatADeviceWould) {
  Device dev;
  // Starts as a non-null marker to show that a refused call writes null.
  IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_EQ(dev.d->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  // A 4x4 texture has three levels, 4, 2 and 1, so asking for four is refused.
  EXPECT_EQ(dev.d->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev.d->CreateTexture(4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  // 65536 * 65536 * 4 bytes is 2^34, which does not fit in 32 bits; a wrapped size would look
  // small enough to accept.
  EXPECT_EQ(dev.d->CreateTexture(65536, 65536, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_OUTOFVIDEOMEMORY);
  // The arguments of the next call are valid, so its failure comes from the injected result.
  standin::Behaviour(dev.d).createTextureResult = E_OUTOFMEMORY;
  EXPECT_EQ(dev.d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), E_OUTOFMEMORY);
  // Refused calls are logged too, with the level count as it was asked for.
  EXPECT_EQ(standin::Log(dev.d).createTexture.size(), 5u);
  EXPECT_EQ(standin::Log(dev.d).createTexture[1].levels, 4u);
}

TEST(StandIn, SurfacesKeepTheirTextureAliveAndLocksAreCounted) {
  Device dev;
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev.d->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
  EXPECT_EQ(standin::OutstandingSurfaceRefs(t), 1);
  // One reference is the test's own and one belongs to the surface.
  EXPECT_EQ(standin::RefCount(t), 2u);
  D3DLOCKED_RECT r{};
  ASSERT_EQ(s->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Level 1 is 2x2, so a row is 2 * 4 bytes.
  EXPECT_EQ(r.Pitch, 8);
  EXPECT_EQ(s->LockRect(&r, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(standin::OutstandingLocks(t), 1);
  EXPECT_EQ(s->UnlockRect(), D3D_OK);
  EXPECT_EQ(s->UnlockRect(), D3DERR_INVALIDCALL);
  RECT part{1, 1, 2, 2};
  ASSERT_EQ(s->LockRect(&r, &part, 0), D3D_OK);
  // The rectangle starts at column 1 of row 1: 1 * 8 + 1 * 4 is byte 12 of the level.
  EXPECT_EQ(static_cast<BYTE*>(r.pBits) - standin::Level(t, 1).bytes.data(), 12);
  s->UnlockRect();
  EXPECT_EQ(t->Release(), 1u);  // the surface still holds it
  // The last reference to the surface is given back here, after the test has already dropped its
  // own on the texture.
  EXPECT_EQ(s->Release(), 0u);
}

TEST(StandIn, InjectedFailures) {
  Device dev;
  auto& b = standin::Behaviour(dev.d);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev.d->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  IDirect3DSurface8* s = nullptr;
  b.failSurfaceLevel = 1;
  EXPECT_EQ(t->GetSurfaceLevel(1, &s), D3DERR_INVALIDCALL);
  EXPECT_EQ(s, nullptr);
  // Each injected failure is switched off before the next, so that every check sees just one.
  b.failSurfaceLevel = standin::kNoLevel;
  // Success together with a null surface: callers that test only the result would go on with a
  // null pointer.
  b.nullSurfaceLevel = standin::kEveryLevel;
  EXPECT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  EXPECT_EQ(s, nullptr);
  b.nullSurfaceLevel = standin::kNoLevel;
  ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  D3DLOCKED_RECT r{};
  b.failLockLevel = 0;
  EXPECT_EQ(s->LockRect(&r, nullptr, 0), D3DERR_INVALIDCALL);
  b.failLockLevel = standin::kNoLevel;
  b.nullBitsLevel = 0;
  // The lock succeeds although it hands out no bits, so it is paired with an UnlockRect like any
  // other.
  EXPECT_EQ(s->LockRect(&r, nullptr, 0), D3D_OK);
  EXPECT_EQ(r.pBits, nullptr);
  s->UnlockRect();
  s->Release();
  t->Release();

  IDirect3D8* d3d = nullptr;
  ASSERT_EQ(dev.d->GetDirect3D(&d3d), D3D_OK);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  // Only the listed formats are refused; X8R8G8B8 still passes.
  b.refusedFormats = {D3DFMT_R8G8B8};
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8), D3D_OK);
  b.displayModeResult = D3DERR_NOTAVAILABLE;
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
  d3d->Release();
  // Set last, since the earlier checks need a working IDirect3D8. The failed call also has to
  // overwrite d3d, which still holds the released pointer.
  b.getDirect3DResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(dev.d->GetDirect3D(&d3d), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d, nullptr);
}

}  // namespace
