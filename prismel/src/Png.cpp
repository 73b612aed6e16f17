// Frames saved as 8-bit RGBA PNG files with libpng.
#include <png.h>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace prismel {

// Writes 0xAARRGGBB words to a PNG file row by row through one RGBA buffer, and returns true only
// if every step up to closing the file worked.
bool SavePng(const char* path, std::span<const std::uint32_t> pixels, int width, int height) {
  // Dividing avoids an overflowing product: 100 pixels at width 30 hold 3 full rows, so height 4
  // is refused.
  if (path == nullptr || width <= 0 || height <= 0 ||
      pixels.size() / std::size_t(width) < std::size_t(height))
    return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(std::size_t(width) * 4);
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value, which skips the body with
  // ok still false and goes on to the clean-up.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        png_byte* o = row.data() + std::size_t(x) * 4;
        o[0] = png_byte(p >> 16);
        o[1] = png_byte(p >> 8);
        o[2] = png_byte(p);
        o[3] = png_byte(p >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // fclose comes first so the file is closed after a failure too, and its flush can still fail.
  return std::fclose(file) == 0 && ok;
}

}  // namespace prismel
