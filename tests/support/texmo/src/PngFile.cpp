/*
 * Writes PNG files through libpng, builds or patches single chunks by hand for damaged files, and
 * decodes whole files with libpng's simplified API. WritePng checks the samples and owns the
 * buffers, while WritePngInto does the libpng calls and reports failure as false. The hand-made
 * chunks share one big-endian writer and one CRC helper.
 */
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "support/texmo/ImageFiles.h"

namespace texmo_test {
namespace {

// libpng calls this for each piece of output; the pointer is the vector handed to
// png_set_write_fn.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Only trivially destructible locals here: libpng leaves this frame by longjmp.
bool WritePngInto(const PngSpec& spec, Bytes* out, std::vector<png_bytep>* rows, std::size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here with a nonzero value, so one cleanup path
  // serves them all. It must be armed before the first call that can fail this way.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A plain array rather than a vector, since a longjmp would skip a destructor.
  png_color palette[256];
  if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
    // PLTE holds at most 256 entries; further palette colours are dropped.
    int n = int(spec.palette.size() > 256 ? 256 : spec.palette.size());
    for (int i = 0; i < n; ++i)
      palette[i] = {png_byte(Red(spec.palette[i])), png_byte(Green(spec.palette[i])), png_byte(Blue(spec.palette[i]))};
    png_set_PLTE(png, info, palette, n);
    if (!spec.paletteAlpha.empty())
      png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
  }
  // IHDR, PLTE and tRNS must be set before this call, which writes them ahead of the image data.
  png_write_info(png, info);
  // png_write_image runs every interlace pass over the rows.
  for (unsigned y = 0; y < spec.height; ++y) (*rows)[y] = const_cast<png_bytep>(spec.samples.data() + y * rowBytes);
  png_write_image(png, rows->data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Samples per pixel, which WritePng needs to work out the row size.
unsigned ChannelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette indices
  }
}

}  // namespace

Bytes WritePng(const PngSpec& spec) {
  std::size_t rowBits = std::size_t(spec.width) * ChannelsOf(spec.colorType) * unsigned(spec.bitDepth);
  // Rounds up to whole bytes, since every PNG row starts on a byte: 5 grey pixels at 1 bit take 1
  // byte, 9 take 2.
  std::size_t rowBytes = (rowBits + 7) / 8;
  if (spec.samples.size() < rowBytes * spec.height) throw std::invalid_argument("WritePng: too few samples");
  Bytes out;
  // The rows and the output live in this frame, which the longjmp does not cross, so they are
  // destroyed normally after a failure.
  std::vector<png_bytep> rows(spec.height);
  if (!WritePngInto(spec, &out, &rows, rowBytes)) throw std::runtime_error("WritePng: libpng refused the image");
  return out;
}

namespace {

// PNG stores its integers most significant byte first, unlike Put32.
void PutBe32(Bytes& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(std::uint8_t(v >> shift));
}

// The inner call with a null pointer returns zlib's starting value for the checksum.
std::uint32_t ChunkCrc(std::span<const std::uint8_t> typeAndBody) {
  return std::uint32_t(crc32(crc32(0, nullptr, 0), typeAndBody.data(), uInt(typeAndBody.size())));
}

}  // namespace

Bytes PngChunk(std::uint32_t length, const char (&type)[5], std::span<const std::uint8_t> body) {
  Bytes out;
  PutBe32(out, length);
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  // Skipping the 4 length bytes leaves type and body, so a false length still comes with a
  // matching CRC. The checksum is computed before PutBe32 grows the vector.
  PutBe32(out, ChunkCrc(std::span(out).subspan(4)));
  return out;
}

void SetPngSize(Bytes& png, std::uint32_t width, std::uint32_t height) {
  // The type sits at offset 12, after the 8-byte signature and the 4-byte length.
  if (png.size() < kPngAfterIhdr || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    throw std::invalid_argument("SetPngSize: no IHDR");
  Bytes fields;
  PutBe32(fields, width);
  PutBe32(fields, height);
  // Width and height open the IHDR body at 16, right after the type.
  std::copy(fields.begin(), fields.end(), png.begin() + 16);
  Bytes crc;
  // Covers 4 type bytes and 13 body bytes, 12 to 28, so the CRC lies at 29 to 32. It is computed
  // after the new size is in place.
  PutBe32(crc, ChunkCrc(std::span(png).subspan(12, 17)));
  std::copy(crc.begin(), crc.end(), png.begin() + 29);
}

// Grey samples take the red channel alone, without weighting, so the input should already be grey
// for one or two channels.
Bytes RgbaSamples(std::span<const Argb> pixels, unsigned channels) {
  Bytes out;
  for (Argb p : pixels) {
    if (channels == 1) {
      Put8(out, Red(p));
      continue;
    }
    if (channels == 2) {
      Put8(out, Red(p));
      Put8(out, Alpha(p));
      continue;
    }
    Put8(out, Red(p));
    Put8(out, Green(p));
    Put8(out, Blue(p));
    if (channels == 4) Put8(out, Alpha(p));
  }
  return out;
}

std::vector<Argb> DecodePngArgb(std::span<const std::uint8_t> file, unsigned* width, unsigned* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng rejects a png_image whose version is not set, and the rest must start as zero.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    throw std::runtime_error(std::string("DecodePngArgb: ") + image.message);
  // Bytes in the order B, G, R, A read as ARGB words on a little-endian machine, so libpng can
  // fill the vector directly.
  image.format = PNG_FORMAT_BGRA;  // little-endian ARGB words
  std::vector<Argb> pixels(std::size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    throw std::runtime_error(std::string("DecodePngArgb: ") + image.message);
  *width = image.width;
  *height = image.height;
  return pixels;
}

}  // namespace texmo_test
