// A stand-in device per test, texture creation through the public export, and
// views of the levels it made. Every test ends with all stand-in objects gone and
// every surface reference and lock given back.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "support/texmo/ImageFiles.h"
#include "texmo/texmo.h"
#include "wine/d3d8_standin.h"
#include "wine/debug.h"

namespace texmo_test {

inline constexpr DWORD kSkipLevels(DWORD n) { return n << 26; }
inline constexpr UINT kMipsFromFile = 0xFFFFFFFDu;
inline constexpr DWORD kFilled = 0xCDCDCDCDu;  // what the stand-in puts in fresh levels

struct CreateArgs {
  UINT width = 0;
  UINT height = 0;
  UINT mipLevels = 1;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  DWORD mipFilter = D3DX_DEFAULT;
  DWORD usage = 0;
  DWORD filter = D3DX_DEFAULT;
  D3DCOLOR colorKey = 0;
  PALETTEENTRY* palette = nullptr;
};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HRESULT Create(const Bytes& file, const CreateArgs& args = {}, D3DXIMAGE_INFO* info = nullptr);
  // Level `level` of the texture as ARGB words (32-bit formats), row after row.
  std::vector<Argb> Pixels(UINT level = 0) const;
  // Raw bytes of a level without row padding.
  Bytes LevelBytes(UINT level) const;
  // A DXT level decoded by libsquish, as ARGB words.
  std::vector<Argb> DecodeDxt(UINT level) const;
  wine::d3d8::LevelView View(UINT level) const { return wine::d3d8::Level(texture, level); }
  wine::d3d8::StandInBehaviour& Behaviour() { return wine::d3d8::Behaviour(device); }

  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = nullptr;
  wine::DebugCapture messages;

 private:
  long liveBefore_ = 0;
};

// The top-left w x h part of a picture of the given width.
std::vector<Argb> Crop(const std::vector<Argb>& pixels, unsigned width, unsigned w, unsigned h);

}  // namespace texmo_test
