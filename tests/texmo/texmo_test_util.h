// Small helpers shared by texmo's suites: levels in host memory, textures on the
// stand-in device, and pixel helpers.
#pragma once
#include <cstring>
#include <random>
#include <vector>

#include "texmo_private.h"
#include "wine/d3d8_standin.h"

namespace texmo_test {

inline const PixelFormatDesc& Desc(D3DFORMAT format) { return *find_pixel_format(format); }

// A level of width x height in host memory, sized exactly (rows x pitch), so that
// the sanitizers catch any access past it.
struct Level {
  Level(D3DFORMAT format, UINT width, UINT height, UINT padding = 0, BYTE fill = 0xCD)
      : format(format), width(width), height(height),
        pitch(static_cast<UINT>(level_row_bytes(Desc(format), width)) + padding),
        rows(level_rows(Desc(format), height)), bytes(static_cast<std::size_t>(pitch) * rows, fill) {}
  D3DLOCKED_RECT rect() { return {static_cast<INT>(pitch), bytes.data()}; }
  DWORD Read(UINT x, UINT y) { return read_pixel(format, rect(), x, y, kMagentaPixel); }
  void Write(UINT x, UINT y, DWORD argb) { write_pixel(format, rect(), x, y, argb); }

  D3DFORMAT format;
  UINT width, height, pitch, rows;
  std::vector<BYTE> bytes;
};

// Decodes a whole DXT level with our own block decoder into width x height ARGB.
inline std::vector<DWORD> DecodeLevel(const BYTE* bits, UINT pitch, D3DFORMAT format, UINT width, UINT height) {
  std::vector<DWORD> out(static_cast<std::size_t>(width) * height);
  DWORD block[16];
  for (UINT y = 0; y < height; y += 4) {
    for (UINT x = 0; x < width; x += 4) {
      decode_dxt_block(bits + (y / 4) * pitch + (x / 4) * dxt_block_bytes(format), format, block);
      for (UINT r = 0; r < 4 && y + r < height; ++r)
        for (UINT c = 0; c < 4 && x + c < width; ++c) out[(y + r) * width + x + c] = block[4 * r + c];
    }
  }
  return out;
}

inline int Channel(DWORD argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Largest per-channel difference of two ARGB words over the channels in `shifts`.
inline int MaxChannelDiff(DWORD a, DWORD b, std::initializer_list<int> shifts = {0, 8, 16, 24}) {
  int worst = 0;
  for (int s : shifts) worst = std::max(worst, std::abs(Channel(a, s) - Channel(b, s)));
  return worst;
}

// A smooth test image: gradients with a little seeded noise, every alpha `alpha`
// (or varying when alpha < 0).
inline std::vector<DWORD> SmoothImage(UINT width, UINT height, unsigned seed, int alpha = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  auto clamp = [](int v) { return static_cast<DWORD>(std::clamp(v, 0, 255)); };
  std::vector<DWORD> image(static_cast<std::size_t>(width) * height);
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      int r = static_cast<int>((x * 255) / std::max(1u, width - 1)) + noise(rng);
      int g = static_cast<int>((y * 255) / std::max(1u, height - 1)) + noise(rng);
      int b = static_cast<int>(((x + y) * 127) / std::max(1u, width + height - 2)) + 64 + noise(rng);
      int a = alpha >= 0 ? alpha : static_cast<int>(((x ^ y) * 37) & 0xFF);
      image[y * width + x] = (clamp(a) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    }
  }
  return image;
}

// RAII for the stand-in device and the textures it makes.
struct DeviceHolder {
  DeviceHolder() : device(wine::d3d8::CreateStandInDevice()) {}
  ~DeviceHolder() { device->Release(); }
  wine::d3d8::StandInBehaviour& behaviour() { return wine::d3d8::Behaviour(device); }
  IDirect3DDevice8* device;
};

struct TextureHolder {
  TextureHolder(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, D3DFORMAT format) {
    if (FAILED(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture))) texture = nullptr;
  }
  ~TextureHolder() {
    if (texture != nullptr) texture->Release();
  }
  wine::d3d8::LevelView level(UINT l) { return wine::d3d8::Level(texture, l); }
  D3DLOCKED_RECT rect(UINT l) {
    auto v = level(l);
    return {static_cast<INT>(v.pitch), v.bytes.data()};
  }
  IDirect3DTexture8* texture = nullptr;
};

}  // namespace texmo_test
