// PNG reader over libpng: the header for the image information, and decoding into
// level 0 of a texture (uncompressed formats or DXT blocks).
//
// libpng reports errors by longjmp. Each function that arms the jump buffer keeps
// its own locals trivial; everything that needs cleaning up lives in a PngJob in
// the caller's frame, so no destructor is ever skipped.
//
// libpng buffers an ancillary chunk whole, at the length its header states, before
// it reads the data and the checksum, and here it only warns when that length is
// over its own limit. So the chunk lengths are checked against the data before
// libpng sees it, and libpng's limits bound what it decompresses and keeps.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "main_texture.h"

WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

struct PngSource {
  const BYTE* next;
  const BYTE* end;
};

void d3dx_png_read_fn(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > std::size_t(src->end - src->next)) png_error(png, "read past the end of the data");
  std::memcpy(out, src->next, length);
  src->next += length;
}

[[noreturn]] void d3dx_png_error_fn(png_structp png, png_const_charp message) {
  TRACE("%s\n", message);
  png_longjmp(png, 1);
}

constexpr std::size_t kSignatureBytes = 8;
constexpr DWORD kIdat = 0x49444154;  // "IDAT"
constexpr DWORD kIend = 0x49454E44;  // "IEND"
// libpng's own safe default; no chunk that a texture needs comes near it.
constexpr std::size_t kMaxChunkBytes = 8000000;
constexpr png_uint_32 kMaxCachedChunks = 128;
// Deflate turns one byte into at most 1032, so the image data cannot outgrow the file by more.
constexpr std::uint64_t kMaxInflation = 1032;

// True when every chunk that libpng will read holds no more than the data does
// and none but the image data is over kMaxChunkBytes. The header is read up to the
// first image data chunk; a decode reads on to IEND, but image data that runs past
// the end stops it before anything later, without being buffered.
bool ChunksFitData(const BYTE* data, UINT size, bool headerOnly) {
  ByteReader r({data, size});
  if (!r.Seek(kSignatureBytes)) return true;  // libpng refuses the signature itself
  DWORD length = 0, type = 0;
  while (r.U32Be(&length) && r.U32Be(&type)) {
    if (type == kIdat && headerOnly) return true;
    const bool fits = std::size_t(length) <= r.Remaining() && r.Remaining() - length >= 4;
    if (type == kIdat && !fits) return true;
    if (!fits || (type != kIdat && length > kMaxChunkBytes)) {
      WARN("chunk of %u bytes at offset %zu does not fit the data\n", unsigned(length), r.Pos() - 8);
      return false;
    }
    if (type == kIend) return true;
    r.Skip(std::size_t(length) + 4);
  }
  return true;
}

// Raises a libpng error for an image whose rows cannot come out of the data at
// hand: rows of the file's row bytes, inflated from no more than the whole file.
void CheckImageFitsData(png_structp png, png_infop info, UINT size) {
  const std::uint64_t rawBytes = std::uint64_t(png_get_rowbytes(png, info)) * png_get_image_height(png, info);
  if (rawBytes > std::uint64_t(size) * kMaxInflation) png_error(png, "image larger than its data can hold");
}

// The formats of the image information, by channels and bit depth.
D3DFORMAT png_d3d_fmt(unsigned channels, unsigned bitDepth) {
  static constexpr struct {
    unsigned channels, bitDepth;
    D3DFORMAT format;
  } png_d3d_fmt_tbl[] = {{4, 8, D3DFMT_A8R8G8B8}, {3, 8, D3DFMT_X8R8G8B8}, {1, 8, D3DFMT_L8}};
  for (const auto& row : png_d3d_fmt_tbl)
    if (row.channels == channels && row.bitDepth == bitDepth) return row.format;
  return D3DFMT_UNKNOWN;
}

struct PngJob {
  PngJob(const BYTE* data, UINT size) : source{data, data + size}, size(size) {}
  PngJob(const PngJob&) = delete;
  PngJob& operator=(const PngJob&) = delete;
  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }

  // Creates both structures, binds the memory source and the error callback and
  // sets the limits; false as well when a chunk cannot fit the data.
  bool Create(bool headerOnly) {
    if (!ChunksFitData(source.next, size, headerOnly)) return false;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) return false;
    png_set_read_fn(png, &source, d3dx_png_read_fn);
    png_set_error_fn(png, nullptr, d3dx_png_error_fn, nullptr);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, std::min<std::size_t>(size, kMaxChunkBytes));
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    return true;
  }

  PngSource source;
  UINT size;  // of the whole file
  png_structp png = nullptr;
  png_infop info = nullptr;
  LevelLock level;
  std::vector<BYTE> image;  // grey rows, or all rows of an interlaced image
  std::optional<RowSink> sink;
};

bool Allocate(std::vector<BYTE>& buffer, std::size_t rowBytes, std::size_t rows) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(rowBytes, rows, &bytes)) return false;
  try {
    buffer.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

HRESULT ReadHeader(PngJob* job, D3DXIMAGE_INFO* out) {
  png_structp png = job->png;
  png_infop info = job->info;
  if (setjmp(png_jmpbuf(png))) return D3DERR_INVALIDCALL;
  png_read_info(png, info);
  CheckImageFitsData(png, info, job->size);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
    png_set_expand(png);
    png_read_update_info(png, info);
  }
  out->Width = png_get_image_width(png, info);
  out->Height = png_get_image_height(png, info);
  out->Depth = 1;
  out->MipLevels = 1;
  out->Format = png_d3d_fmt(png_get_channels(png, info), png_get_bit_depth(png, info));
  out->ResourceType = D3DRTYPE_TEXTURE;
  out->ImageFileFormat = D3DXIFF_PNG;
  return D3D_OK;
}

// Asks libpng for 8-bit rows that are either one grey sample per pixel or B, G,
// R, A bytes, which is an ARGB word in memory. Palette images decode opaque.
// For DXT targets grey becomes opaque grey colour.
void SetTransforms(png_structp png, png_infop info, bool dxt) {
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_expand(png);
    png_set_strip_alpha(png);
  }
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (bitDepth == 16) png_set_strip_16(png);
  const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || (dxt && grey)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  const bool colour = colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE;
  if (colour || (dxt && colorType == PNG_COLOR_TYPE_GRAY)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

HRESULT Decode(PngJob* job, const PixelFormatDesc& target) {
  png_structp png = job->png;
  png_infop info = job->info;
  if (setjmp(png_jmpbuf(png))) return D3DERR_INVALIDCALL;
  png_read_info(png, info);
  CheckImageFitsData(png, info, job->size);
  const bool dxt = is_dxt_format(target.format);
  SetTransforms(png, info, dxt);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const UINT width = png_get_image_width(png, info);
  const UINT height = png_get_image_height(png, info);
  const unsigned channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if ((channels != 1 && channels != 4) || rowBytes != std::size_t(width) * channels) return D3DERR_INVALIDCALL;
  // Interlaced images are gathered whole; four-channel rows otherwise go straight
  // to the sink and grey rows through one row of samples.
  const std::size_t rows = passes > 1 ? height : channels == 1 ? 1 : 0;
  if (!Allocate(job->image, rowBytes, rows)) {
    ERR("Out of memory!\n");
    return E_OUTOFMEMORY;
  }
  if (FAILED(job->level.Describe()) || FAILED(job->level.Lock())) {
    ERR("could not lock the destination surface!\n");
    return D3DERR_INVALIDCALL;
  }
  RowSink& sink = job->sink.emplace(job->level, target, width, height);
  if (!sink.Prepare()) {
    ERR("Out of memory!\n");
    return E_OUTOFMEMORY;
  }
  if (dxt) ERR("non-squishified case!\n");

  if (passes > 1)
    for (int pass = 0; pass < passes; ++pass)
      for (UINT y = 0; y < height; ++y) png_read_row(png, job->image.data() + y * rowBytes, nullptr);
  for (UINT y = 0; y < height; ++y) {
    DWORD* out = sink.Row(y);
    if (passes > 1 || channels == 1) {
      BYTE* row = job->image.data() + (passes > 1 ? y * rowBytes : 0);
      if (passes <= 1) png_read_row(png, row, nullptr);
      if (channels == 4)
        std::memcpy(out, row, rowBytes);
      else
        for (UINT x = 0; x < width; ++x) out[x] = DWORD(row[x]) << 24 | 0x00FFFFFFu;
    } else {
      png_read_row(png, reinterpret_cast<png_bytep>(out), nullptr);
    }
    sink.Commit(y);
  }
  job->level.Reset();  // unlock and release before the trailing chunks are read
  png_read_end(png, nullptr);
  return D3D_OK;
}

}  // namespace

HRESULT d3dx_png_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info) {
  PngJob job(data, size);
  if (!job.Create(true)) return D3DERR_INVALIDCALL;
  return ReadHeader(&job, info);
}

HRESULT d3dx_png_read_texture(const BYTE* data, UINT size, const D3DXIMAGE_INFO*, const PixelFormatDesc& target,
                              IDirect3DTexture8* texture) {
  PngJob job(data, size);
  HRESULT hr = job.level.Take(texture, 0);
  if (FAILED(hr)) {
    ERR("could not get surface level 0 from the texture %p\n", static_cast<void*>(texture));
    return hr;
  }
  if (!job.Create(false)) return D3DERR_INVALIDCALL;
  return Decode(&job, target);
}

}  // namespace texmo
