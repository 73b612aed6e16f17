// Texture creation from arbitrary bytes on the stand-in device. The first two
// bytes pick the requested format, size, level count and levels to skip; the
// rest is the file. Every surface reference and lock must come back, and a
// failed creation must hand out nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "texmo/texmo.h"
#include "wine/d3d8_standin.h"
#include "wine/debug.h"

namespace {

constexpr D3DFORMAT kFormats[] = {D3DFMT_UNKNOWN,  D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,
                                  D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_L8,
                                  D3DFMT_A8,       D3DFMT_A8L8,     D3DFMT_DXT1,     D3DFMT_DXT3,
                                  D3DFMT_DXT5,     D3DFMT_P8,       D3DFMT_A8P8,     D3DFMT_UNKNOWN};
constexpr UINT kSides[] = {0, 0, 1, 3, 4, 5, 16, 33};
constexpr UINT kMips[] = {1, 0, 0xFFFFFFFDu, 2};
// Keeps each run small: the decoders' cost grows with the pixels, not the bytes.
constexpr std::uint64_t kMaxPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static IDirect3DDevice8* device = wine::d3d8::CreateStandInDevice();
  wine::DebugCapture quiet;
  const std::uint8_t a = data[0], b = data[1];
  data += 2;
  size -= 2;

  D3DXIMAGE_INFO info;
  if (FAILED(D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info))) return 0;
  if (std::uint64_t(info.Width) * info.Height > kMaxPixels) return 0;

  const D3DFORMAT format = kFormats[a & 15];
  const UINT width = kSides[(a >> 4) & 7];
  const UINT height = kSides[b & 7];
  const UINT mips = kMips[(b >> 3) & 3];
  const DWORD mipFilter = (b & 0x20) ? D3DX_DEFAULT : DWORD(b >> 6) << 26;
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, data, UINT(size), width, height, mips, 0, format,
                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, mipFilter, 0, &info, nullptr,
                                                   &texture);
  if (FAILED(hr) && texture) std::abort();
  if (texture) {
    if (wine::d3d8::OutstandingSurfaceRefs(texture) != 0 || wine::d3d8::OutstandingLocks(texture) != 0) std::abort();
    if (texture->Release() != 0) std::abort();
  }
  return 0;
}
