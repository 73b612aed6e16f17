// Level conversion between any two known formats and mip filtering, on levels of
// any size and pitch filled with the fuzzer's bytes. Buffers are exactly sized, so
// any access outside a level is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "texmo_private.h"
#include "wine/d3d8_standin.h"
#include "wine/debug.h"

namespace {

void Fill(std::vector<BYTE>& out, const std::uint8_t* data, std::size_t size) {
  // Repeats the input until the buffer is full: bytes 1, 2, 3 fill five places as 1, 2, 3, 1, 2.
  // Empty input gives zeros and avoids a modulo by zero.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = size == 0 ? 0 : data[i % size];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Seven bytes choose the parameters; what follows is pixel data and may be empty.
  if (size < 7) return 0;
  wine::DebugCapture quiet;
  const PixelFormatDesc& src = pixel_format_table[data[0] % kPixelFormatCount];
  const PixelFormatDesc& dst = pixel_format_table[data[1] % kPixelFormatCount];
  // Sides run from 1 to 37, so no level is empty: a byte of 40 gives 1 + 3 = 4.
  const UINT w = 1 + data[2] % 37, h = 1 + data[3] % 37;
  const UINT srcPad = data[4] % 9, dstPad = data[5] % 9;
  const bool filter = data[6] & 1;
  data += 7;
  size -= 7;

  // Zero to eight spare bytes follow each row, so rows need not start on aligned addresses.
  const std::size_t srcPitch = level_row_bytes(src, w) + srcPad, dstPitch = level_row_bytes(dst, w) + dstPad;
  std::vector<BYTE> srcBytes(srcPitch * level_rows(src, h)), dstBytes(dstPitch * level_rows(dst, h));
  Fill(srcBytes, data, size);
  d3dx_convertUncompressedTexture({static_cast<INT>(dstPitch), dstBytes.data()}, dst,
                                  {static_cast<INT>(srcPitch), srcBytes.data()}, {w, h, src.format});

  if (filter) {
    IDirect3DDevice8* device = wine::d3d8::CreateStandInDevice();
    wine::d3d8::Behaviour(device).rowPadding = dstPad;
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks Direct3D for the whole chain down to 1x1: 37x20 makes six levels.
    if (SUCCEEDED(device->CreateTexture(w, h, 0, 0, dst.format, D3DPOOL_MANAGED, &texture))) {
      auto top = wine::d3d8::Level(texture, 0);
      // The texture's level and the converted buffer may differ in size, so the copy stops at the
      // shorter.
      std::memcpy(top.bytes.data(), dstBytes.data(), std::min(top.bytes.size(), dstBytes.size()));
      d3dx_filter2DTexture(texture, 0, 0, D3DX_FILTER_BOX, TRUE);
      texture->Release();
    }
    device->Release();
  }
  return 0;
}
