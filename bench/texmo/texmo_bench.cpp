// texmo against its references on a 1024 x 1024 image: the DXT codec against
// libsquish (default cluster fit for encoding), conversion and the mip chain against
// a memcpy of the same bytes. Each case reports MPixel/s; the DXT encoders also
// report the PSNR of their encoding, for information. libsquish parallelises whole
// images with OpenMP: run with OMP_NUM_THREADS=1 to compare one thread with one.
#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "texmo_private.h"
#include "wine/d3d8_standin.h"

namespace {

// One fixed synthetic picture is built on first use and feeds the cases, which turn it into DXT
// blocks, other pixel formats or mip levels. Source hands out its opaque copy for DXT1, and
// EncodeOurs makes the blocks that both decoders read, so each pair works on equal input. After
// the timed loop, both encoders' results are decoded by libsquish and scored by Psnr against the
// picture that was encoded.
constexpr UINT kSize = 1024;
constexpr std::size_t kPixels = std::size_t{kSize} * kSize;

// A texture-like image: smooth shapes, edges and fine noise, alpha varying smoothly.
const std::vector<DWORD>& Image() {
  static const std::vector<DWORD> image = [] {
    std::vector<DWORD> out(kPixels);
    // The fixed seed, with one draw each for red, green and blue per pixel, repeats the picture in
    // each run; an extra draw would change the PSNR figures.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> noise(-8, 8);
    for (UINT y = 0; y < kSize; ++y) {
      for (UINT x = 0; x < kSize; ++x) {
        double fx = x / 64.0, fy = y / 64.0;
        int r = static_cast<int>(128 + 100 * std::sin(fx) * std::cos(fy * 0.7)) + noise(rng);
        int g = static_cast<int>(128 + 90 * std::sin(fx * 0.5 + fy)) + noise(rng);
        int b = ((x / 128 + y / 128) % 2 ? 200 : 40) + noise(rng);
        int a = static_cast<int>(128 + 127 * std::sin((fx + fy) * 0.3));
        auto c = [](int v) { return static_cast<DWORD>(std::clamp(v, 0, 255)); };
        out[std::size_t{y} * kSize + x] = c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
      }
    }
    return out;
  }();
  return image;
}

// libsquish takes bytes in the order R, G, B, A. Swapping red and blue turns 0xFF102030 into
// 0xFF302010, which little-endian memory holds as 10 20 30 FF.
std::vector<BYTE> Rgba(const std::vector<DWORD>& argb) {
  std::vector<BYTE> out(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    DWORD p = swap_red_blue(argb[i]);
    std::memcpy(out.data() + 4 * i, &p, 4);
  }
  return out;
}

// One 1024 x 1024 image per iteration.
void ReportPixelRate(benchmark::State& state) {
  // The counter is multiplied by the iteration count and divided by the elapsed time: 100
  // iterations in 0.5 s make 1.048576 * 100 / 0.5, about 210 MPixel/s.
  state.counters["MPixel/s"] = benchmark::Counter(static_cast<double>(kPixels) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

D3DLOCKED_RECT Rect(void* bits, std::size_t pitch) { return {static_cast<INT>(pitch), bits}; }

int SquishFlags(D3DFORMAT f) { return f == D3DFMT_DXT1 ? squish::kDxt1 : squish::kDxt5; }

// PSNR over colour (and alpha for DXT5) of the image against a decoding.
double Psnr(const std::vector<DWORD>& ref, const std::vector<BYTE>& rgba, bool alpha) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    DWORD p = swap_red_blue(ref[i]);
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
      // Both sides become int first: the masked channel is unsigned, and 10 - 20 would wrap to a
      // huge value instead of giving -10.
      double d = static_cast<int>((p >> (8 * c)) & 0xFF) - static_cast<int>(rgba[4 * i + c]);
      sum += d * d;
      ++n;
    }
  }
  double mse = sum / static_cast<double>(n);
  // A mean squared error of 4 gives 10 * log10(65025 / 4), about 42.1 dB. Equal images would
  // divide by zero, so they report 99.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// DXT1 gets the image opaque: its alpha rule would otherwise turn every pixel of
// alpha 127 or less into transparent black, which says nothing about the colours.
const std::vector<DWORD>& Source(D3DFORMAT format) {
  static const std::vector<DWORD> opaque = [] {
    std::vector<DWORD> out = Image();
    for (DWORD& p : out) p |= 0xFF000000u;
    return out;
  }();
  return format == D3DFMT_DXT1 ? opaque : Image();
}

std::vector<BYTE> EncodeOurs(D3DFORMAT format) {
  // Multiplying before dividing keeps formats under 8 bits per pixel from rounding to zero bytes:
  // DXT1 at 4 bits needs 1048576 * 4 / 8 = 524288 bytes.
  std::vector<BYTE> blocks(kPixels * find_pixel_format(format)->bpp / 8);
  // The destination comes first, and the last argument describes the source. D3DLOCKED_RECT holds
  // a non-const pointer, hence the cast; later cases share the picture, so it must only be read.
  d3dx_convertUncompressedTexture(Rect(blocks.data(), level_row_bytes(*find_pixel_format(format), kSize)),
                                  *find_pixel_format(format),
                                  Rect(const_cast<DWORD*>(Source(format).data()), kSize * 4),
                                  {kSize, kSize, D3DFMT_A8R8G8B8});
  return blocks;
}

void BM_EncodeOurs(benchmark::State& state, D3DFORMAT format) {
  std::vector<BYTE> blocks;
  for (auto _ : state) {
    blocks = EncodeOurs(format);
    benchmark::DoNotOptimize(blocks.data());
  }
  std::vector<BYTE> rgba(kPixels * 4);
  // Only the last iteration's blocks are scored, which is why they are declared outside the loop.
  squish::DecompressImage(rgba.data(), kSize, kSize, blocks.data(), SquishFlags(format));
  state.counters["PSNR"] = Psnr(Source(format), rgba, format != D3DFMT_DXT1);
  ReportPixelRate(state);
}

void BM_EncodeSquish(benchmark::State& state, D3DFORMAT format) {
  const std::vector<DWORD>& source = Source(format);
  std::vector<BYTE> rgba = Rgba(source);
  std::vector<BYTE> blocks(squish::GetStorageRequirements(kSize, kSize, SquishFlags(format)));
  for (auto _ : state) {
    squish::CompressImage(rgba.data(), kSize, kSize, blocks.data(), SquishFlags(format));
    benchmark::DoNotOptimize(blocks.data());
  }
  std::vector<BYTE> decoded(kPixels * 4);
  squish::DecompressImage(decoded.data(), kSize, kSize, blocks.data(), SquishFlags(format));
  state.counters["PSNR"] = Psnr(source, decoded, format != D3DFMT_DXT1);
  ReportPixelRate(state);
}

void BM_DecodeOurs(benchmark::State& state, D3DFORMAT format) {
  std::vector<BYTE> blocks = EncodeOurs(format);
  std::vector<DWORD> out(kPixels);
  const PixelFormatDesc& argb = *find_pixel_format(D3DFMT_A8R8G8B8);
  for (auto _ : state) {
    d3dx_convertUncompressedTexture(Rect(out.data(), kSize * 4), argb,
                                    Rect(blocks.data(), level_row_bytes(*find_pixel_format(format), kSize)),
                                    {kSize, kSize, format});
    benchmark::DoNotOptimize(out.data());
  }
  ReportPixelRate(state);
}

void BM_DecodeSquish(benchmark::State& state, D3DFORMAT format) {
  std::vector<BYTE> blocks = EncodeOurs(format);
  std::vector<BYTE> out(kPixels * 4);
  for (auto _ : state) {
    squish::DecompressImage(out.data(), kSize, kSize, blocks.data(), SquishFlags(format));
    benchmark::DoNotOptimize(out.data());
  }
  ReportPixelRate(state);
}

void BM_ConvertRoundTrip(benchmark::State& state) {
  // A private copy, since the loop writes into it: after the first pass it holds colours already
  // cut to 5, 6 and 5 bits, which later passes convert again.
  std::vector<DWORD> argb = Image();
  std::vector<std::uint16_t> r565(kPixels);
  const PixelFormatDesc& d565 = *find_pixel_format(D3DFMT_R5G6B5);
  const PixelFormatDesc& d8888 = *find_pixel_format(D3DFMT_A8R8G8B8);
  for (auto _ : state) {
    d3dx_convertUncompressedTexture(Rect(r565.data(), kSize * 2), d565, Rect(argb.data(), kSize * 4),
                                    {kSize, kSize, D3DFMT_A8R8G8B8});
    d3dx_convertUncompressedTexture(Rect(argb.data(), kSize * 4), d8888, Rect(r565.data(), kSize * 2),
                                    {kSize, kSize, D3DFMT_R5G6B5});
    benchmark::DoNotOptimize(argb.data());
  }
  // Six bytes a pixel are written per round trip, two as R5G6B5 and four on the way back, while
  // the pixel rate counts the image once.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 6);
  ReportPixelRate(state);
}

// The same bytes moved by memcpy: 4 + 2 bytes per pixel there and back.
void BM_ConvertRoundTripMemcpy(benchmark::State& state) {
  std::vector<DWORD> argb = Image();
  std::vector<std::uint16_t> r565(kPixels);
  std::vector<DWORD> back(kPixels);
  for (auto _ : state) {
    // Only the byte count matters here, so this copies the first half of the picture rather than
    // converted pixels.
    std::memcpy(r565.data(), argb.data(), kPixels * 2);
    std::memcpy(back.data(), argb.data(), kPixels * 4);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 6);
  ReportPixelRate(state);
}

void BM_MipChain(benchmark::State& state) {
  IDirect3DDevice8* device = wine::d3d8::CreateStandInDevice();
  IDirect3DTexture8* texture = nullptr;
  // A level count of 0 asks for the full chain, 11 levels from 1024 down to 1.
  device->CreateTexture(kSize, kSize, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  auto top = wine::d3d8::Level(texture, 0);
  // One copy for the whole level relies on rows without padding, 4096 bytes apart.
  std::memcpy(top.bytes.data(), Image().data(), kPixels * 4);
  for (auto _ : state) {
    d3dx_filter2DTexture(texture, 0, 0, D3DX_FILTER_BOX, TRUE);
    benchmark::ClobberMemory();
  }
  texture->Release();
  device->Release();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 4);
  ReportPixelRate(state);
}

// The chain reads every level but the last once: about 4/3 of the top level.
void BM_MipChainMemcpy(benchmark::State& state) {
  // The levels below the top hold 512 * 512 + 256 * 256 + ... + 1 = 349525 pixels, exactly kPixels
  // / 3 in integer division, so dst has room for the whole chain.
  std::vector<DWORD> src = Image(), dst(kPixels / 3 + kPixels);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kPixels * 4);
    std::memcpy(dst.data() + kPixels, src.data(), kPixels / 3 * 4);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPixels * 4);
  ReportPixelRate(state);
}

// The captured name becomes a suffix, as in BM_EncodeOurs/dxt1, and the format is passed on as the
// function's second argument.
BENCHMARK_CAPTURE(BM_EncodeOurs, dxt1, D3DFMT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt1, D3DFMT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeOurs, dxt5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSquish, dxt5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOurs, dxt1, D3DFMT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSquish, dxt1, D3DFMT_DXT1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeOurs, dxt5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSquish, dxt5, D3DFMT_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRoundTripMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
