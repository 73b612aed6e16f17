// Texture creation (A8R8G8B8, one level) from a 1024 x 1024 PNG and JPEG, next to
// the plain libpng and libjpeg decode of the same bytes into memory: the ratio
// of the two is the library's overhead over the decoder.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "support/texmo/ImageFiles.h"
#include "texmo/texmo.h"
#include "wine/d3d8_standin.h"

namespace {

// Two generated pictures, RGBA for PNG and RGB for JPEG, are encoded once on first use and kept in
// memory for the run. For each format one case creates and releases a texture through the shared
// CreateTexture, and the other drives the decoder directly on the same bytes. The plain cases set
// up a new decoder and image buffer in each iteration and tear them down again within it.
constexpr unsigned kSide = 1024;

// A photo-like picture: smooth gradients with some fine detail.
std::vector<unsigned char> Picture(unsigned channels) {
  std::vector<unsigned char> px(std::size_t(kSide) * kSide * channels);
  unsigned seed = 12345;
  for (unsigned y = 0; y < kSide; ++y)
    for (unsigned x = 0; x < kSide; ++x) {
      // One step per pixel from a fixed seed, whatever the channel count, so both pictures share
      // their red, green and blue. The unsigned arithmetic wraps by definition; the noise is taken
      // from bits 16 to 19 and lies in 0 to 15.
      seed = seed * 1103515245 + 12345;
      const unsigned noise = (seed >> 16) & 15;
      unsigned char* p = &px[(std::size_t(y) * kSide + x) * channels];
      // Near the right edge the sum wraps: x = 1020 with noise 15 gives 270, stored as 14.
      p[0] = static_cast<unsigned char>((x / 4 + noise) & 0xFF);
      p[1] = static_cast<unsigned char>((y / 4 + noise) & 0xFF);
      p[2] = static_cast<unsigned char>(((x + y) / 8) & 0xFF);
      // Alpha stays within 192 to 255.
      if (channels == 4) p[3] = static_cast<unsigned char>(255 - ((x ^ y) & 63));
    }
  return px;
}

const std::vector<unsigned char>& PngFile() {
  static const std::vector<unsigned char> file = [] {
    texmo_test::PngSpec spec;
    spec.width = kSide;
    spec.height = kSide;
    spec.samples = Picture(4);
    return texmo_test::WritePng(spec);
  }();
  return file;
}

const std::vector<unsigned char>& JpegFile() {
  static const std::vector<unsigned char> file = texmo_test::WriteJpeg(kSide, kSide, 3, Picture(3));
  return file;
}

void CreateTexture(benchmark::State& state, const std::vector<unsigned char>& file) {
  IDirect3DDevice8* device = wine::d3d8::CreateStandInDevice();
  for (auto _ : state) {
    IDirect3DTexture8* texture = nullptr;
    // Zero width and height take the size from the file, and a single level keeps mip filtering
    // out of the timing.
    if (D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            &texture) != D3D_OK)
      state.SkipWithError("creation failed");
    benchmark::DoNotOptimize(texture);
    // SkipWithError ends the loop but not the current pass, so this line is reached after a
    // failure too and needs the null test.
    if (texture) texture->Release();
  }
  device->Release();
}

void BM_CreateTextureFromPng(benchmark::State& state) { CreateTexture(state, PngFile()); }
void BM_CreateTextureFromJpeg(benchmark::State& state) { CreateTexture(state, JpegFile()); }

struct PngReader {
  const unsigned char* next;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  // Each call continues where the previous one stopped, through the cursor that png_set_read_fn
  // stored.
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  std::memcpy(out, r->next, length);
  r->next += length;
}

// libpng alone: RGBA rows into a new whole-image buffer, as a texture is new memory.
void BM_DecodePngPlain(benchmark::State& state) {
  const auto& file = PngFile();
  for (auto _ : state) {
    std::vector<unsigned char> image(std::size_t(kSide) * kSide * 4);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReader reader{file.data()};
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // Rows are placed 4096 bytes apart, which fits 8-bit RGBA without interlacing, as no
    // transformation is requested.
    for (unsigned y = 0; y < kSide; ++y) png_read_row(png, &image[std::size_t(y) * kSide * 4], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(image.data());
  }
}

// libjpeg alone: RGB scanlines into a new whole-image buffer.
void BM_DecodeJpegPlain(benchmark::State& state) {
  const auto& file = JpegFile();
  for (auto _ : state) {
    std::vector<unsigned char> image(std::size_t(kSide) * kSide * 3);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_decompress, which already reports
    // failures through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      // jpeg_read_scanlines advances output_scanline, so the target row moves with it: scanline 2
      // starts at byte 2 * 1024 * 3 = 6144.
      JSAMPROW row = &image[std::size_t(cinfo.output_scanline) * kSide * 3];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(image.data());
  }
}

BENCHMARK(BM_DecodePngPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTextureFromPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTextureFromJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
