#include "TextureFixture.h"

#include <squish.h>

#include <cstring>

namespace texmo_test {

void TextureTest::SetUp() {
  // Counted before the device exists, so TearDown can compare after the device has been released.
  liveBefore_ = wine::d3d8::LiveObjects();
  device = wine::d3d8::CreateStandInDevice();
}

void TextureTest::TearDown() {
  if (texture) {
    EXPECT_EQ(wine::d3d8::OutstandingSurfaceRefs(texture), 0);
    EXPECT_EQ(wine::d3d8::OutstandingLocks(texture), 0);
    EXPECT_EQ(texture->Release(), 0u);
  }
  device->Release();
  EXPECT_EQ(wine::d3d8::LiveObjects(), liveBefore_);
}

HRESULT TextureTest::Create(const Bytes& file, const CreateArgs& a, D3DXIMAGE_INFO* info) {
  // Lets a test call Create repeatedly; views taken from the earlier texture must not be used
  // afterwards.
  if (texture) texture->Release();
  texture = reinterpret_cast<IDirect3DTexture8*>(0x1);  // must be overwritten
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), a.width, a.height,
                                                   a.mipLevels, a.usage, a.format, D3DPOOL_MANAGED, a.filter,
                                                   a.mipFilter, a.colorKey, info, a.palette, &texture);
  // A marker still in place becomes null, so that neither the next Create nor TearDown calls
  // Release on address 1.
  if (texture == reinterpret_cast<IDirect3DTexture8*>(0x1)) texture = nullptr;
  if (FAILED(hr)) {
    EXPECT_EQ(texture, nullptr) << "a failed creation hands out no texture";
  }
  return hr;
}

Bytes TextureTest::LevelBytes(UINT level) const {
  const auto view = View(level);
  // The pitch may include padding; for DXT formats the rows are rows of blocks.
  const UINT tight = wine::d3d8::TightPitch(view.format, view.width);
  Bytes out;
  for (UINT r = 0; r < view.rows; ++r)
    out.insert(out.end(), view.bytes.begin() + std::size_t(r) * view.pitch,
               view.bytes.begin() + std::size_t(r) * view.pitch + tight);
  return out;
}

std::vector<Argb> TextureTest::Pixels(UINT level) const {
  const Bytes bytes = LevelBytes(level);
  std::vector<Argb> out(bytes.size() / 4);
  // Copies bytes as they lie in memory, which matches the B, G, R, A order of 32-bit formats on a
  // little-endian machine.
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

std::vector<Argb> TextureTest::DecodeDxt(UINT level) const {
  const auto view = View(level);
  // Formats other than DXT1 and DXT5 are decoded as DXT3.
  int flags = view.format == D3DFMT_DXT1 ? squish::kDxt1 : view.format == D3DFMT_DXT5 ? squish::kDxt5 : squish::kDxt3;
  const Bytes blocks = LevelBytes(level);
  Bytes rgba(std::size_t(view.width) * view.height * 4);
  // libsquish writes R, G, B, A bytes, so the loop below regroups them into ARGB words.
  squish::DecompressImage(rgba.data(), int(view.width), int(view.height), blocks.data(), flags);
  std::vector<Argb> out(std::size_t(view.width) * view.height);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = MakeArgb(rgba[4 * i + 3], rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
  return out;
}

// `width` is the row length of the source. The indices are not checked, so w must not exceed it
// and h must not exceed the number of rows.
std::vector<Argb> Crop(const std::vector<Argb>& pixels, unsigned width, unsigned w, unsigned h) {
  std::vector<Argb> out;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) out.push_back(pixels[std::size_t(y) * width + x]);
  return out;
}

}  // namespace texmo_test
