/*
 * Produces the reference values that the player's output is compared with. DecodeFrames feeds the
 * whole file to libogg, picks out the first Theora stream and takes one sample per plane from each
 * decoded frame. DecodeSound reads all the audio as interleaved 16-bit samples, and ExpectedBgra
 * turns a Y, U, V triple into the pixel a texture should hold.
 */
#include "MovieOracle.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace movie_test {

std::vector<OracleFrame> DecodeFrames(const std::vector<std::uint8_t>& file) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* at = ogg_sync_buffer(&sync, long(file.size()));
  std::memcpy(at, file.data(), file.size());
  ogg_sync_wrote(&sync, long(file.size()));
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  th_info_init(&info);
  th_comment_init(&comment);
  ogg_stream_state stream;
  bool found = false;
  th_dec_ctx* decoder = nullptr;
  std::vector<OracleFrame> frames;
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) > 0) {
    // Beginning pages are tried until one proves to be Theora. The packet is only peeked at, and a
    // stream of another kind is cleared so that `stream` can be set up again for the next
    // candidate.
    if (ogg_page_bos(&page) && !found) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      ogg_stream_pagein(&stream, &page);
      ogg_packet probe;
      if (ogg_stream_packetpeek(&stream, &probe) == 1 && th_decode_headerin(&info, &comment, &setup, &probe) > 0) {
        ogg_stream_packetout(&stream, &probe);
        found = true;
      } else {
        ogg_stream_clear(&stream);
      }
      continue;
    }
    // libogg refuses a page whose serial number differs from the stream's, which is how the audio
    // pages are passed over.
    if (!found || ogg_stream_pagein(&stream, &page) != 0) continue;
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      if (decoder == nullptr) {
        const int r = th_decode_headerin(&info, &comment, &setup, &packet);
        // A positive result means another header was consumed. Zero means this packet is already
        // picture data, so it falls through to be decoded; skipping it would lose the first frame.
        if (r > 0) continue;
        decoder = th_decode_alloc(&info, setup);
        if (decoder == nullptr) throw std::runtime_error("oracle cannot decode");
      }
      ogg_int64_t granule = -1;
      // Only errors are skipped. A repeated frame returns a positive code and still gets its own
      // entry.
      if (th_decode_packetin(decoder, &packet, &granule) < 0) continue;
      th_ycbcr_buffer planes;
      th_decode_ycbcr_out(decoder, planes);
      const int x = int(info.pic_x), y = int(info.pic_y);
      // The visible picture may start inside the coded frame, hence the offset. Chroma planes are
      // halved both ways, so luma (4, 2) pairs with chroma (2, 1).
      frames.push_back({th_granule_time(decoder, granule), planes[0].data[y * planes[0].stride + x],
                        planes[1].data[(y / 2) * planes[1].stride + x / 2],
                        planes[2].data[(y / 2) * planes[2].stride + x / 2]});
    }
  }
  if (decoder) th_decode_free(decoder);
  th_setup_free(setup);
  th_comment_clear(&comment);
  th_info_clear(&info);
  if (found) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return frames;
}

std::vector<std::int16_t> DecodeSound(const std::filesystem::path& file, int& channels) {
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) throw std::runtime_error("oracle cannot open the sound");
  channels = ov_info(&vf, -1)->channels;
  std::vector<std::int16_t> out;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    // Zero is the end of the file and negative values are errors; either one ends the decode with
    // what has been gathered.
    if (n <= 0) break;
    // Channels are interleaved frame by frame. A value of 0.5 gives 16383.5 and rounds to 16384,
    // while 1.2 is clamped to 32767.
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        out.push_back(std::int16_t(std::lround(std::clamp(double(pcm[c][i]) * 32767.0, -32767.0, 32767.0))));
  }
  ov_clear(&vf);
  return out;
}

std::uint32_t ExpectedBgra(int y, int u, int v) {
  // Fixed point with 8 fraction bits; the 128 added before each shift rounds to nearest. For (16,
  // 128, 255), c = 0 and e = 127, so red is (51943 + 128) >> 8 = 203, green is negative and clamps
  // to 0, and blue is 0, giving 0xFFCB0000.
  const int c = (y - 16) * 298, d = u - 128, e = v - 128;
  auto clamp = [](int x) { return std::uint32_t(std::min(255, std::max(0, x))); };
  const std::uint32_t r = clamp((c + 409 * e + 128) >> 8);
  const std::uint32_t g = clamp((c - 100 * d - 208 * e + 128) >> 8);
  const std::uint32_t b = clamp((c + 516 * d + 128) >> 8);
  return b | g << 8 | r << 16 | 0xFF000000u;
}

}  // namespace movie_test
