/*
 * Encodes generated pictures and sound into an Ogg file held in memory, using Theora for video and
 * Vorbis for audio. Each writer must emit its headers before its data, and WriteOggMovie joins the
 * results: beginning pages, remaining headers, then data pages sorted by time. Both writers add to
 * one page list and share one counter, which settles the order of pages with equal times. With
 * neither video nor audio requested, the result is a stream with an unknown codec header. The
 * remaining functions save bytes to disk and make simple test input.
 */
#include "fixtures/movie/OggMovieWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fixtures::movie {
namespace {

struct TimedPage {
  double time;  // when its last packet ends
  int order;    // ties keep the order written
  std::vector<std::uint8_t> bytes;
};

// A page only points into buffers owned by its ogg stream, and later calls on that stream may
// reuse them, so the bytes are copied out at once.
void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

std::vector<std::uint8_t> Bytes(const ogg_page& page) {
  std::vector<std::uint8_t> b;
  Append(b, page);
  return b;
}

// Owns one logical Ogg stream. Copying is disabled because two copies would free the same libogg
// buffers. The serial number tells streams apart once their pages are mixed, so each stream in a
// file needs its own.
class Stream {
 public:
  explicit Stream(int serial) { ogg_stream_init(&state_, serial); }
  ~Stream() { ogg_stream_clear(&state_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // libogg copies the packet's data, so the encoder may reuse its packet memory after this call.
  void Put(ogg_packet& packet) { ogg_stream_packetin(&state_, &packet); }
  // Every page the stream holds, cut now.
  template <class F>
  void Flush(F&& take) {
    ogg_page page;
    while (ogg_stream_flush(&state_, &page) > 0) take(page);
  }
  // Unlike Flush, this takes a page only when libogg considers it due, normally once enough data
  // has gathered, so small packets share pages.
  template <class F>
  void Pageout(F&& take) {
    ogg_page page;
    while (ogg_stream_pageout(&state_, &page) > 0) take(page);
  }

 private:
  ogg_stream_state state_;
};

// The split exists because Ogg wants the beginning pages of all streams ahead of any other page.
struct Headers {
  std::vector<std::uint8_t> first;  // the beginning page
  std::vector<std::uint8_t> rest;
};

// Turns the frames of a VideoSpec into Theora pages. It keeps a reference to the spec, which must
// therefore outlive the writer.
class TheoraWriter {
 public:
  explicit TheoraWriter(const VideoSpec& spec) : spec_(spec), stream_(0x7e01) {
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 by 16 blocks, so the size is rounded up: a width of 100 becomes 112,
    // while 96 stays 96. The picture size keeps the real dimensions, which tells a decoder what to
    // crop.
    info.frame_width = (spec.width + 15) & ~15;
    info.frame_height = (spec.height + 15) & ~15;
    info.pic_width = spec.width;
    info.pic_height = spec.height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = spec.fps;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // A zero bitrate selects constant quality, and 63 is the top of Theora's scale.
    info.target_bitrate = 0;
    info.quality = 63;
    // The low 6 bits of a granule position count the frames since the last keyframe.
    info.keyframe_granule_shift = 6;
    encoder_ = th_encode_alloc(&info);
    th_info_clear(&info);
    // The destructor does not run when a constructor throws, but there is no encoder to free here
    // and stream_ cleans up after itself.
    if (encoder_ == nullptr) throw std::runtime_error("theora encoder refused the settings");
    frameWidth_ = (spec.width + 15) & ~15;
    frameHeight_ = (spec.height + 15) & ~15;
  }
  ~TheoraWriter() { th_encode_free(encoder_); }

  Headers WriteHeaders() {
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    Headers h;
    bool first = true;
    // The encoder hands out its header packets one by one and returns 0 when they are finished.
    // Theora needs this done before the first frame goes in.
    while (th_encode_flushheader(encoder_, &comment, &packet) > 0) {
      stream_.Put(packet);
      // Flushing after the first packet keeps the identification header alone on its page, as Ogg
      // requires.
      if (first) stream_.Flush([&](const ogg_page& p) { h.first = Bytes(p); });
      first = false;
    }
    stream_.Flush([&](const ogg_page& p) { Append(h.rest, p); });
    th_comment_clear(&comment);
    return h;
  }

  // Encodes each frame and adds its finished pages to the shared list. If the spec has pictures,
  // they are used and its flat frames are ignored.
  void WriteFrames(std::vector<TimedPage>& pages, int& order) {
    const int cw = frameWidth_ / 2, ch = frameHeight_ / 2;
    std::vector<std::uint8_t> y(std::size_t(frameWidth_) * frameHeight_), u(std::size_t(cw) * ch), v(u.size());
    const bool pictures = !spec_.pictures.empty();
    const std::size_t count = pictures ? spec_.pictures.size() : spec_.frames.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (pictures) {
        FillPlanes(spec_.pictures[i], y, u, v);
      } else {
        const Yuv c = spec_.frames[i];
        std::fill(y.begin(), y.end(), c.y);
        std::fill(u.begin(), u.end(), c.u);
        std::fill(v.begin(), v.end(), c.v);
        // Adds 0 to 63 to the luma in a pattern that depends on column, row and frame number. In
        // frame 0, column 2 of row 1 gets (6 + 5) ^ 2 = 9. Sums above 255 wrap around.
        if (spec_.textured)
          for (int row = 0; row < frameHeight_; ++row)
            for (int col = 0; col < frameWidth_; ++col)
              y[std::size_t(row) * frameWidth_ + col] =
                  std::uint8_t(c.y + ((col * 3 + row * 5 + int(i) * 7) ^ (col * row + int(i) * 13)) % 64);
      }
      // With 4:2:0 sampling both chroma planes have half the width and height. Each entry gives
      // width, height, stride and data.
      th_ycbcr_buffer planes = {{frameWidth_, frameHeight_, frameWidth_, y.data()},
                                {cw, ch, cw, u.data()},
                                {cw, ch, cw, v.data()}};
      if (th_encode_ycbcr_in(encoder_, planes) != 0) throw std::runtime_error("theora encoder refused a frame");
      // The encoder must be told which frame is last so that it marks the final packet as the end
      // of the stream.
      const bool last = i + 1 == count;
      ogg_packet packet;
      while (th_encode_packetout(encoder_, last ? 1 : 0, &packet) > 0) {
        stream_.Put(packet);
        // This is the end time of the frame: the first frame at 25 frames per second gives 0.04.
        const double time = th_granule_time(encoder_, packet.granulepos);
        // Pages are cut after every framesPerPage frames and after the last one. Seven frames at 3
        // per page are cut after frames 3, 6 and 7. The max avoids a division by zero.
        if (last || (i + 1) % std::max(1, spec_.framesPerPage) == 0)
          stream_.Flush([&](const ogg_page& p) { pages.push_back({time, order++, Bytes(p)}); });
      }
    }
  }

 private:
  // The picture into the encoder's planes; the padding repeats the last row and column.
  void FillPlanes(const std::vector<Yuv>& picture, std::vector<std::uint8_t>& y, std::vector<std::uint8_t>& u,
                  std::vector<std::uint8_t>& v) const {
    const int w = spec_.width, h = spec_.height;
    if (picture.size() != std::size_t(w) * std::size_t(h)) throw std::runtime_error("a picture of the wrong size");
    // Clamping the coordinates to the last column and row is what fills the padding.
    auto at = [&](int col, int row) -> const Yuv& {
      return picture[std::size_t(std::min(row, h - 1)) * std::size_t(w) + std::size_t(std::min(col, w - 1))];
    };
    for (int row = 0; row < frameHeight_; ++row)
      for (int col = 0; col < frameWidth_; ++col) y[std::size_t(row) * frameWidth_ + col] = at(col, row).y;
    const int cw = frameWidth_ / 2;
    for (int row = 0; row < frameHeight_ / 2; ++row)
      for (int col = 0; col < cw; ++col) {
        // Each chroma sample averages a 2 by 2 block; k & 1 picks the column and k >> 1 the row.
        // Adding 2 before dividing rounds to nearest, so a sum of 362 gives 91 and 361 gives 90.
        int su = 0, sv = 0;
        for (int k = 0; k < 4; ++k) {
          const Yuv& p = at(2 * col + (k & 1), 2 * row + (k >> 1));
          su += p.u;
          sv += p.v;
        }
        u[std::size_t(row) * cw + col] = std::uint8_t((su + 2) / 4);
        v[std::size_t(row) * cw + col] = std::uint8_t((sv + 2) / 4);
      }
  }

  const VideoSpec& spec_;
  Stream stream_;
  th_enc_ctx* encoder_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
};

// Turns interleaved samples into Vorbis pages. Like the video writer, it refers to its spec and
// must not outlive it.
class VorbisWriter {
 public:
  explicit VorbisWriter(const AudioSpec& spec) : spec_(spec), stream_(0x7e02) {
    vorbis_info_init(&info_);
    if (vorbis_encode_init_vbr(&info_, spec.channels, spec.rate, 0.6f) != 0) {
      // The destructor will not run after this throw, so info_ has to be cleared here.
      vorbis_info_clear(&info_);
      throw std::runtime_error("vorbis encoder refused the settings");
    }
    vorbis_analysis_init(&dsp_, &info_);
    vorbis_block_init(&dsp_, &block_);
  }
  ~VorbisWriter() {
    // Teardown runs in the reverse order of setup, since the block depends on the analysis state
    // and that state on info_.
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_info_clear(&info_);
  }

  Headers WriteHeaders() {
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    ogg_packet id, comments, books;
    vorbis_analysis_headerout(&dsp_, &comment, &id, &comments, &books);
    Headers h;
    stream_.Put(id);
    stream_.Flush([&](const ogg_page& p) { h.first = Bytes(p); });
    // The comment and setup headers may share pages, but the flush ends them so that audio begins
    // on a fresh page, as Vorbis requires.
    stream_.Put(comments);
    stream_.Put(books);
    stream_.Flush([&](const ogg_page& p) { Append(h.rest, p); });
    vorbis_comment_clear(&comment);
    return h;
  }

  void WriteSamples(std::vector<TimedPage>& pages, int& order) {
    const int channels = spec_.channels;
    const std::size_t frames = spec_.samples.size() / channels;
    auto take = [&](const ogg_page& p) {
      // A Vorbis granule position counts samples per channel, so 22050 at a rate of 44100 gives
      // 0.5 seconds.
      pages.push_back({double(ogg_page_granulepos(&p)) / spec_.rate, order++, Bytes(p)});
    };
    // The condition includes at == frames to allow one extra pass with n = 0, which signals the
    // end. For 2500 frames the passes take 1024, 1024, 452 and 0; empty input goes straight to the
    // end signal.
    for (std::size_t at = 0; at <= frames;) {
      const std::size_t n = std::min<std::size_t>(1024, frames - at);
      if (n == 0) {
        vorbis_analysis_wrote(&dsp_, 0);  // the end
      } else {
        // The encoder wants one array per channel, so the interleaved samples are separated here.
        // The later vorbis_analysis_wrote call commits them.
        float** buffer = vorbis_analysis_buffer(&dsp_, int(n));
        for (std::size_t i = 0; i < n; ++i)
          for (int c = 0; c < channels; ++c) buffer[c][i] = spec_.samples[(at + i) * channels + c];
        vorbis_analysis_wrote(&dsp_, int(n));
      }
      while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
        // No packet is requested here because the bitrate manager collects the block and delivers
        // its packets in the loop below.
        vorbis_analysis(&block_, nullptr);
        vorbis_bitrate_addblock(&block_);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
          stream_.Put(packet);
          stream_.Pageout(take);
        }
      }
      if (n == 0) break;
      at += n;
    }
    // Collects whatever Pageout was still holding back.
    stream_.Flush(take);
  }

 private:
  const AudioSpec& spec_;
  Stream stream_;
  vorbis_info info_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
};

// One logical stream that is neither Theora nor Vorbis.
std::vector<std::uint8_t> UnknownStream() {
  Stream stream(0x7e03);
  std::vector<std::uint8_t> out;
  unsigned char id[] = "\x01unknown codec header";
  // The size leaves out the string's terminating zero. The 1 after it marks the beginning of the
  // stream; in the second packet the end flag is set instead.
  ogg_packet packet{id, long(sizeof(id) - 1), 1, 0, 0, 0};
  stream.Put(packet);
  stream.Flush([&](const ogg_page& p) { Append(out, p); });
  unsigned char body[64] = {};
  ogg_packet data{body, long(sizeof(body)), 0, 1, 1, 1};
  stream.Put(data);
  stream.Flush([&](const ogg_page& p) { Append(out, p); });
  return out;
}

}  // namespace

std::vector<std::uint8_t> WriteOggMovie(const MovieSpec& spec) {
  if (!spec.video && !spec.audio) return UnknownStream();
  std::unique_ptr<TheoraWriter> theora;
  std::unique_ptr<VorbisWriter> vorbis;
  Headers th, vh;
  if (spec.video) {
    theora = std::make_unique<TheoraWriter>(spec.videoSpec);
    th = theora->WriteHeaders();
  }
  if (spec.audio) {
    vorbis = std::make_unique<VorbisWriter>(spec.audioSpec);
    vh = vorbis->WriteHeaders();
  }
  // Every beginning page first, then the other header pages, then the data.
  std::vector<std::uint8_t> out = th.first;
  // Headers of an absent stream are empty vectors, so these inserts need no checks.
  out.insert(out.end(), vh.first.begin(), vh.first.end());
  out.insert(out.end(), th.rest.begin(), th.rest.end());
  out.insert(out.end(), vh.rest.begin(), vh.rest.end());
  std::vector<TimedPage> pages;
  int order = 0;
  if (theora) theora->WriteFrames(pages, order);
  if (vorbis) vorbis->WriteSamples(pages, order);
  // Sorting interleaves the two streams by end time, so a player finds matching sound and pictures
  // close together. On a tie, video comes first because its pages were numbered first.
  std::stable_sort(pages.begin(), pages.end(), [](const TimedPage& a, const TimedPage& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  for (const TimedPage& p : pages) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

// The parent directory must already exist. A failed open also ends in the exception, because
// writing to an unopened stream leaves it in a failed state.
void SaveFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

VideoSpec ColourFrames(int width, int height, int fps, double seconds) {
  static constexpr Yuv kCycle[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
  VideoSpec spec;
  spec.width = width;
  spec.height = height;
  spec.fps = fps;
  // The count is rounded to the nearest frame: 1.5 seconds at 25 per second is 37.5 and gives 38.
  const int count = int(std::lround(seconds * fps));
  for (int i = 0; i < count; ++i) spec.frames.push_back(kCycle[i % 4]);
  return spec;
}

// Makes interleaved sine samples with a peak of 0.5. Channel 0 plays 440 Hz and each further
// channel 220 Hz more, so channels can be told apart.
AudioSpec Tone(int channels, int rate, double seconds) {
  AudioSpec spec{channels, rate, {}};
  const std::size_t frames = std::size_t(std::lround(seconds * rate));
  spec.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      spec.samples[i * channels + c] = float(0.5 * std::sin(2 * M_PI * (440.0 + 220.0 * c) * double(i) / rate));
  return spec;
}

}  // namespace fixtures::movie
