/*
 * Encodes raw samples to JPEG with libjpeg, patches the size in an encoded file, and decodes files
 * to ARGB words for comparison. Encoding and decoding both run entirely in memory and follow
 * libjpeg's fixed order: error manager, create, source or destination, parameters, start,
 * scanlines, finish, destroy.
 */
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <stdexcept>

#include "support/texmo/ImageFiles.h"

namespace texmo_test {

Bytes WriteJpeg(unsigned width, unsigned height, unsigned components, std::span<const std::uint8_t> samples,
                int quality, bool progressive) {
  // The row pointers below go straight into samples, so a short buffer would be read past its end.
  if (samples.size() < std::size_t(width) * height * components) throw std::invalid_argument("WriteJpeg: too few samples");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // Must be set before the create call, which may already report errors. The standard manager's
  // fatal error handler exits the process, so no failure comes back to the caller.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes libjpeg allocate and grow it; the buffer then belongs to
  // this function.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = int(components);
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and progression adjust
  // the defaults and must come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(cinfo.next_scanline) * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  // Destroying the compressor does not release the output buffer, so it is freed here once copied.
  std::free(buffer);
  return out;
}

void SetJpegSize(Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
  // Marker, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Height comes before width, both big-endian: height 300 is stored as 01 2C.
      jpeg[i + 5] = std::uint8_t(height >> 8);
      jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8);
      jpeg[i + 8] = std::uint8_t(width);
      return;
    }
  throw std::invalid_argument("SetJpegSize: no frame header");
}

std::vector<Argb> DecodeJpegArgb(std::span<const std::uint8_t> file, unsigned* width, unsigned* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  // libjpeg reads from file in place, so the span must stay valid until decoding ends.
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  // Reading the header picks a default output space, so the override has to sit between that call
  // and the start.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<Argb> pixels(std::size_t(cinfo.output_width) * cinfo.output_height);
  Bytes row(std::size_t(cinfo.output_width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    unsigned y = cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (unsigned x = 0; x < cinfo.output_width; ++x)
      pixels[std::size_t(y) * cinfo.output_width + x] = MakeArgb(255, row[3 * x], row[3 * x + 1], row[3 * x + 2]);
  }
  *width = cinfo.output_width;
  *height = cinfo.output_height;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

}  // namespace texmo_test
