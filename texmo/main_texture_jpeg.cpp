// JPEG reader over libjpeg with a memory source: the header for the image
// information, and decoding into level 0 of a texture.
//
// libjpeg reports errors through the error manager, whose error exit jumps back
// to the buffer armed in Run. Run keeps its own locals trivial; everything that
// needs cleaning up lives in a JpegJob in the caller's frame.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "main_texture.h"

WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

// Multi-scan images keep every coefficient of the image in memory (two bytes a
// sample); beyond this libjpeg would need a backing store, which it does not have
// here, and refuses the image.
constexpr long kMaxDecoderMemory = 256L << 20;
// A scan spends at least one bit on every 8 x 8 block of a component, and a block
// of the least sampled component covers at most 32 x 32 pixels.
constexpr std::uint64_t kMaxPixelsPerByte = 8 * 32 * 32;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct JpegMemorySource {
  jpeg_source_mgr pub;
  const JOCTET* data;
  const JOCTET* end;
  std::size_t size;
};

[[noreturn]] void d3dx_jpg_error_exit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// libjpeg's messages go to the library's debug channel instead of stderr.
void d3dx_jpg_output_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  WARN("%s\n", text);
}

void JMS_initSource(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
  src->pub.next_input_byte = src->data;
  src->pub.bytes_in_buffer = src->size;
  src->end = src->data + src->size;
}

// All the data was handed over at once: asking for more means the file is cut
// short, which ends the decode as an error instead of inventing bytes.
boolean JMS_fillInputBuffer(j_decompress_ptr cinfo) {
  ERR("this should not be called! (source = %p)\n", static_cast<void*>(cinfo->src));
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void JMS_skipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  const std::size_t n = std::size_t(count) > src->bytes_in_buffer ? src->bytes_in_buffer : std::size_t(count);
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void JMS_termSource(j_decompress_ptr) {}

void JPEGCreateMemorySource(j_decompress_ptr cinfo, JpegMemorySource* src, const BYTE* data, UINT size) {
  std::memset(src, 0, sizeof *src);
  src->pub.init_source = JMS_initSource;
  src->pub.fill_input_buffer = JMS_fillInputBuffer;
  src->pub.skip_input_data = JMS_skipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = JMS_termSource;
  src->data = data;
  src->size = size;
  cinfo->src = &src->pub;
}

void JPEGDestroyMemorySource(j_decompress_ptr cinfo) { cinfo->src = nullptr; }

struct JpegJob {
  JpegJob() {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = d3dx_jpg_error_exit;
    err.pub.output_message = d3dx_jpg_output_message;
  }
  JpegJob(const JpegJob&) = delete;
  JpegJob& operator=(const JpegJob&) = delete;
  ~JpegJob() {
    if (!created) return;
    JPEGDestroyMemorySource(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }

  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  JpegMemorySource source;
  bool created = false;
  LevelLock level;
  std::optional<RowSink> sink;
};

HRESULT Run(JpegJob* job, const BYTE* data, UINT size, D3DXIMAGE_INFO* info, const PixelFormatDesc* target,
            bool decode) {
  j_decompress_ptr cinfo = &job->cinfo;
  if (setjmp(job->err.jump)) return D3DERR_INVALIDCALL;
  job->created = true;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  JPEGCreateMemorySource(cinfo, &job->source, data, size);
  jpeg_read_header(cinfo, TRUE);
  // A header can claim 65500 x 65500 pixels in a few hundred bytes.
  const std::uint64_t pixels = std::uint64_t(cinfo->image_width) * cinfo->image_height;
  if (cinfo->image_width > kMaxImageSide || cinfo->image_height > kMaxImageSide ||
      pixels > std::uint64_t(size) * kMaxPixelsPerByte) {
    WARN("an image of %ux%u pixels cannot come from %u bytes\n", unsigned(cinfo->image_width),
         unsigned(cinfo->image_height), size);
    return D3DERR_INVALIDCALL;
  }

  info->Width = cinfo->image_width;
  info->Height = cinfo->image_height;
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = D3DFMT_X8R8G8B8;
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIFF_JPG;
  if (!decode) return D3D_OK;

  // B, G, R, 255 per pixel is an ARGB word in memory; grey images are widened to
  // colour. Colour spaces libjpeg cannot turn into RGB fail in start_decompress.
  cinfo->out_color_space = JCS_EXT_BGRA;
  cinfo->quantize_colors = FALSE;
  if (FAILED(job->level.Describe()) || FAILED(job->level.Lock())) {
    ERR("could not lock the destination surface!\n");
    return D3DERR_INVALIDCALL;
  }
  jpeg_start_decompress(cinfo);
  const UINT width = cinfo->output_width;
  const UINT height = cinfo->output_height;
  RowSink& sink = job->sink.emplace(job->level, *target, width, height);
  if (!sink.Prepare()) {
    ERR("could not allocate %d bytes for temporary scanline storage!\n", int(sink.BandBytes()));
    return D3DERR_INVALIDCALL;
  }
  if (sink.Compressing()) ERR("non-squishified case!\n");
  while (cinfo->output_scanline < height) {
    const UINT y = cinfo->output_scanline;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(sink.Row(y));
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return D3DERR_INVALIDCALL;
    sink.Commit(y);
  }
  jpeg_finish_decompress(cinfo);
  return D3D_OK;
}

}  // namespace

HRESULT d3dx_jpg_read(const BYTE* data, UINT size, D3DXIMAGE_INFO* info, const PixelFormatDesc* target,
                      IDirect3DTexture8* texture, DWORD) {
  JpegJob job;
  if (texture) {
    HRESULT hr = job.level.Take(texture, 0);
    if (FAILED(hr)) {
      ERR("could not get the first level surface for the texture %p\n", static_cast<void*>(texture));
      return hr;
    }
  }
  D3DXIMAGE_INFO scratchInfo;
  return Run(&job, data, size, info ? info : &scratchInfo, target, texture && target);
}

}  // namespace texmo
