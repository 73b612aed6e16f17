/*
 * Plays an Ogg movie: Theora pictures are converted into a caller's texture and Vorbis sound goes
 * into a looping sound buffer that is refilled one half at a time. File bytes pass through
 * ReadChunk into sync_, PagesToStreams deals the pages out, and VideoStep and AudioPump take
 * packets from their own stream and decode them. Picture and sound are timed against one
 * millisecond clock that stops during a pause. Open leaves the movie paused at time zero; the
 * player then calls Preroll and Resume, and Step once per rendered frame with the frame target
 * set. The sound buffer and its staging memory are reached through movie_sound::Get() and are not
 * members of the decoder.
 */
#include "kengine/movie/MovieDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MovieSound.h"
#include "crt/io.h"
#include "kengine/movie/YuvToBgra.h"
#include "win32/mmsystem.h"

namespace KEngine {

MovieDecoder::MovieDecoder() {
  ResetTracks();
  movie_sound::EnsureDevice();
}

MovieDecoder::~MovieDecoder() { Close(); }

// Sets positions and flags only and frees nothing, so Open and Close call ReleaseStreams first. A
// granule position or frame time of -1 means no frame has been timed yet, and a saved position of
// -1 means no sound is paused.
void MovieDecoder::ResetTracks() {
  flags_ = 0;
  fileEnded_ = false;
  video_.frameReady = false;
  video_.granulePos = -1;
  video_.frameTime = -1.0;
  video_.headers = 0;
  audio_.headers = 0;
  audio_.bytesWaiting = 0;
  audio_.tailBytes = 0;
  audio_.halfReady = false;
  audio_.endOfFile = false;
  audio_.draining = false;
  audio_.audioTime = 0.0f;
  audio_.nextHalf = 0;
  audio_.savedPosition = -1;
  clockBase_ = timeGetTime();
  pausedAt_ = 0;
  clockRunning_ = false;
}

// The clock is the engine's millisecond clock (monotonic, driven by tests);
// a pause freezes it, so picture and sound go on together after Resume.
float MovieDecoder::ElapsedSeconds() const {
  // The unsigned subtraction stays right when the timer wraps: a base of 0xFFFFFFF0 and a reading
  // of 0x10 give 32 ms.
  const DWORD ms = clockRunning_ ? static_cast<DWORD>(timeGetTime() - clockBase_) : pausedAt_;
  return static_cast<float>(ms) * 0.001f;
}

void MovieDecoder::ResetClock() {
  clockBase_ = timeGetTime();
  pausedAt_ = 0;
}

// A read error, a closed file and the end of the file look the same to callers: false, with
// fileEnded_ set for AtEndOfStreams.
bool MovieDecoder::ReadChunk() {
  char* buffer = ogg_sync_buffer(&sync_, kChunkBytes);
  const int n = buffer != nullptr && file_ >= 0 ? crt::_read(file_, buffer, kChunkBytes) : 0;
  if (n <= 0) {
    fileEnded_ = true;
    return false;
  }
  ogg_sync_wrote(&sync_, n);
  return true;
}

// Each page is offered to both streams without looking at its serial number, because
// ogg_stream_pagein refuses a page that belongs to another stream.
void MovieDecoder::PagesToStreams() {
  for (int r; (r = ogg_sync_pageout(&sync_, &page_)) != 0;) {
    if (r < 0) continue;  // bytes skipped to the next page
    if (theoraStream_) ogg_stream_pagein(&video_.stream, &page_);
    if (vorbisStream_) ogg_stream_pagein(&audio_.stream, &page_);
  }
}

// The beginning pages name the streams (the first of each kind wins), then
// header packets are taken until each stream found has its three.
bool MovieDecoder::ReadHeaders() {
  bool beginnings = true;
  while (beginnings) {
    if (!ReadChunk()) return false;
    for (int r; beginnings && (r = ogg_sync_pageout(&sync_, &page_)) != 0;) {
      if (r < 0) continue;
      if (!ogg_page_bos(&page_)) {
        // The first page that begins no stream already carries data or headers. It has left sync_,
        // so it must be handed on here or it would be lost.
        if (theoraStream_) ogg_stream_pagein(&video_.stream, &page_);
        if (vorbisStream_) ogg_stream_pagein(&audio_.stream, &page_);
        beginnings = false;
        break;
      }
      // A stream needs the page's serial number before it can yield the packet that tells its
      // codec, hence the trial stream. When a codec accepts the packet, the struct is copied into
      // the track, which then owns its memory; otherwise it is cleared here.
      ogg_stream_state probe;
      ogg_stream_init(&probe, ogg_page_serialno(&page_));
      ogg_stream_pagein(&probe, &page_);
      const bool gotPacket = ogg_stream_packetout(&probe, &packet_) == 1;
      if (gotPacket && !theoraStream_ && theora_decode_header(&video_.info, &video_.comment, &packet_) >= 0) {
        video_.stream = probe;
        theoraStream_ = true;
        video_.headers = 1;
      } else if (gotPacket && !vorbisStream_ &&
                 vorbis_synthesis_headerin(&audio_.info, &audio_.comment, &packet_) >= 0) {
        audio_.stream = probe;
        vorbisStream_ = true;
        audio_.headers = 1;
      } else {
        ogg_stream_clear(&probe);
      }
    }
  }
  // A count of 0 means the stream is absent, 1 or 2 that headers are still due, and 3 that it is
  // complete.
  auto wants = [](int headers) { return headers != 0 && headers < 3; };
  while (wants(video_.headers) || wants(audio_.headers)) {
    while (wants(video_.headers)) {
      const int r = ogg_stream_packetout(&video_.stream, &packet_);
      if (r == 0) break;
      // A gap is skipped during playback, but here it fails the open, since the decoder cannot be
      // set up without its three headers.
      if (r < 0 || theora_decode_header(&video_.info, &video_.comment, &packet_) < 0) return false;
      ++video_.headers;
    }
    while (wants(audio_.headers)) {
      const int r = ogg_stream_packetout(&audio_.stream, &packet_);
      if (r == 0) break;
      if (r < 0 || vorbis_synthesis_headerin(&audio_.info, &audio_.comment, &packet_) < 0) return false;
      ++audio_.headers;
    }
    if (!wants(video_.headers) && !wants(audio_.headers)) break;
    // Takes one page per round, so data pages behind the last header stay in sync_ until
    // PagesToStreams fetches them. More of the file is read only when no whole page is left.
    const int r = ogg_sync_pageout(&sync_, &page_);
    if (r > 0) {
      if (theoraStream_) ogg_stream_pagein(&video_.stream, &page_);
      if (vorbisStream_) ogg_stream_pagein(&audio_.stream, &page_);
    } else if (r == 0 && !ReadChunk()) {
      return false;
    }
  }
  return true;
}

bool MovieDecoder::Open(const char* path) {
  // The previous movie is closed first, so a failed Open leaves nothing open.
  Close();
  if (path == nullptr) return false;
  file_ = crt::_open(path, crt::_O_RDONLY | crt::_O_BINARY);
  if (file_ < 0) return false;
  ogg_sync_init(&sync_);
  syncReady_ = true;
  // These structs must be initialised before ReadHeaders, which fills them; codecInfo_ then tells
  // ReleaseStreams to clear them, even if the headers fail.
  vorbis_info_init(&audio_.info);
  vorbis_comment_init(&audio_.comment);
  theora_comment_init(&video_.comment);
  theora_info_init(&video_.info);
  codecInfo_ = true;
  bool result = ReadHeaders();
  if (result && HasVideo()) {
    // Frame sizes are tested against the coded size before the offsets are, so the unsigned
    // subtractions in the offset tests cannot wrap.
    const theora_info& i = video_.info;
    // Only 4:2:0 pictures are converted; sizes are bounded before the decoder
    // allocates its frames.
    result = i.pixelformat == OC_PF_420 && i.width <= kMaxFrameSide && i.height <= kMaxFrameSide &&
             i.frame_width <= i.width && i.frame_height <= i.height && i.offset_x <= i.width - i.frame_width &&
             i.offset_y <= i.height - i.frame_height && i.fps_denominator != 0 && i.fps_numerator != 0;
    if (result) result = theora_decode_init(&video_.state, &video_.info) == 0;
    theoraDecoder_ = result;
  }
  // A file with neither stream would never end.
  if (result && !HasVideo() && !HasSound()) result = false;
  if (result && HasSound()) {
    // A sound that cannot be played leaves the picture to play alone.
    if (audio_.info.channels >= 1 && audio_.info.channels <= 2 && vorbis_synthesis_init(&audio_.dsp, &audio_.info) == 0) {
      vorbis_block_init(&audio_.dsp, &audio_.block);
      vorbisDecoder_ = true;
      if (!movie_sound::OpenBuffer(audio_.info.channels, static_cast<int>(audio_.info.rate))) DropSound();
    } else {
      DropSound();
    }
  }
  if (!result) {
    // Close would return at once here, because path_ is still empty, so the failure path releases
    // the streams and the file itself.
    ReleaseStreams();
    crt::_close(file_);
    file_ = -1;
    ResetTracks();
    return false;
  }
  // A long path is cut to fit. Within this class's code the copy serves as the mark of an open
  // movie, which Close tests by its first character.
  const std::size_t n = std::min<std::size_t>(std::strlen(path), sizeof(path_) - 1);
  std::memcpy(path_, path, n);
  path_[n] = '\0';
  Pause();
  ResetClock();
  flags_ &= ~kPrimed;
  return true;
}

// Also called while the movie goes on without sound. Clearing vorbisStream_ stops further pages
// from being queued for it; the info and comment structs stay until ReleaseStreams.
void MovieDecoder::DropSound() {
  if (vorbisDecoder_) {
    vorbis_block_clear(&audio_.block);
    vorbis_dsp_clear(&audio_.dsp);
    vorbisDecoder_ = false;
  }
  if (vorbisStream_) {
    ogg_stream_clear(&audio_.stream);
    vorbisStream_ = false;
  }
  audio_.headers = 0;
}

// A flag guards each part, so this works after an Open that failed half-way. Decoders go before
// the info structs, which their states point to.
void MovieDecoder::ReleaseStreams() {
  DropSound();
  if (theoraDecoder_) {
    theora_clear(&video_.state);
    theoraDecoder_ = false;
  }
  if (theoraStream_) {
    ogg_stream_clear(&video_.stream);
    theoraStream_ = false;
  }
  if (codecInfo_) {
    vorbis_comment_clear(&audio_.comment);
    vorbis_info_clear(&audio_.info);
    theora_comment_clear(&video_.comment);
    theora_info_clear(&video_.info);
    codecInfo_ = false;
  }
  if (syncReady_) {
    ogg_sync_clear(&sync_);
    syncReady_ = false;
  }
  video_.headers = 0;
}

void MovieDecoder::Close() {
  if (path_[0] == '\0') return;
  // Both calls still take packets and decode them, so they must come before ReleaseStreams.
  FlushSound();
  DrainVideo();
  ReleaseStreams();
  video_.target = MovieFrameTarget{};
  ResetTracks();
  path_[0] = '\0';
  crt::_close(file_);
  file_ = -1;
}

// True once the streams can give nothing more: the last packet taken carried
// the end mark, or the file ended with no packet left (a cut-off file).
bool MovieDecoder::AtEndOfStreams() {
  // packet_ is shared by both streams, so the end mark of either one counts until another packet
  // is taken.
  if (packet_.e_o_s != 0) return true;
  if (!fileEnded_) return false;
  // Pages still waiting in sync_ are moved first, or the peeks below would miss their packets.
  PagesToStreams();
  const bool videoLeft = theoraStream_ && ogg_stream_packetpeek(&video_.stream, nullptr) != 0;
  const bool soundLeft = vorbisStream_ && ogg_stream_packetpeek(&audio_.stream, nullptr) != 0;
  return !videoLeft && !soundLeft;
}

void MovieDecoder::CheckEnd(float now) {
  const bool eos = AtEndOfStreams();
  const float soon = now + 1.0f;
  // The sound has ended once everything written of it has played: the last
  // half, padded or not, is heard to its end.
  const bool soundPlayed = audio_.audioTime <= now;
  bool ended = false;
  if (HasVideo() && HasSound()) {
    // A frame or half still waiting keeps the movie alive. With now at 10.0 and 10.4 seconds of
    // sound written, the end waits until the clock reaches 10.4.
    ended = !video_.frameReady && !audio_.halfReady && eos && video_.frameTime < soon && soundPlayed;
  } else if (HasSound()) {
    if (!audio_.halfReady && eos && audio_.bytesWaiting > 0) {
      // In a movie with sound only, the leftover is padded to a full half now; later calls find
      // nothing waiting and end the movie once it has been heard.
      PadLastHalf();
    } else if (!audio_.halfReady && eos) {
      ended = soundPlayed;
    }
  } else if (HasVideo()) {
    ended = !video_.frameReady && eos && video_.frameTime < soon;
  } else {
    ended = true;  // its sound could not be played and there is no picture
  }
  if (!ended) return;
  flags_ &= ~kPlaying;
  if (clockRunning_) {
    pausedAt_ = static_cast<DWORD>(timeGetTime() - clockBase_);
    clockRunning_ = false;
  }
  FlushSound();
  DrainVideo();
  flags_ &= ~kPrimed;
}

void MovieDecoder::Step() {
  const float now = ElapsedSeconds();
  if (!IsPlaying()) return;
  CheckEnd(now);
  // The passes share one time and their number is bounded, so a slow file cannot hold up the
  // caller for long: AudioPump and VideoStep each read at most one chunk per pass.
  for (int pass = 0; pass < 8 && IsPlaying(); ++pass) {
    if (HasSound()) AudioPump();
    if (HasVideo()) VideoStep(now);
  }
  // Until this is set AudioPump does not start the buffer, unless it is draining, so sound waits
  // for the first picture.
  if (IsPlaying() && (!HasVideo() || video_.frameReady) && (!HasSound() || audio_.halfReady)) flags_ |= kPrimed;
}

// Late frames are decoded but not converted, since later frames are built on them. With now at
// 1.00 and frames at 0.96 and 1.04, the first is passed over and the second is held in frameReady
// until a Step whose time has reached 1.04.
void MovieDecoder::VideoStep(float now) {
  while (!video_.frameReady) {
    const int r = ogg_stream_packetout(&video_.stream, &packet_);
    if (r == 0) break;
    if (r < 0) continue;  // a hole in the stream
    if (theora_decode_packetin(&video_.state, &packet_) != 0) continue;
    // Frames that share a page carry no position of their own: the decoder
    // counts them.
    video_.granulePos = packet_.granulepos >= 0 ? packet_.granulepos : video_.state.granulepos;
    video_.frameTime = theora_granule_time(&video_.state, video_.granulePos);
    // A frame of unknown time leaves the loop too, but is then dropped without being converted.
    if (video_.frameTime == -1.0 || video_.frameTime >= now) video_.frameReady = true;
  }
  if (video_.frameReady && video_.frameTime <= now) {
    video_.frameReady = false;
    if (video_.frameTime >= 0.0) ConvertFrame();
  }
  // A held frame stops further reading, so packets do not pile up ahead of the clock.
  if (video_.frameReady) return;
  ReadChunk();
  PagesToStreams();  // also the pages read earlier that no one took yet
}

void MovieDecoder::ConvertFrame() {
  const MovieFrameTarget& t = video_.target;
  // The player sets the pixels only while the texture is locked; frames decoded at other times, as
  // in Preroll, are not converted.
  if (t.pixels == nullptr) return;
  yuv_buffer yuv;
  if (theora_decode_YUVout(&video_.state, &yuv) != 0 || yuv.y == nullptr || yuv.u == nullptr || yuv.v == nullptr)
    return;
  if (yuv.y[0] == 13 && yuv.u[0] == 13 && yuv.v[0] == 13) return;
  const theora_info& i = video_.info;
  // Sums are made in 64 bits so they cannot overflow. Chroma sizes round up: with x0 = 2 and w = 5
  // the last luma column is 6, its chroma column is 3, and (2 + 5 + 1) / 2 = 4 columns are needed.
  const std::int64_t w = i.frame_width, h = i.frame_height, x0 = i.offset_x, y0 = i.offset_y;
  if (w > t.textureWidth || h > t.textureHeight) return;
  // Every index the conversion makes lies inside the decoder's planes.
  if (w == 0 || h == 0 || yuv.y_stride < yuv.y_width || yuv.uv_stride < yuv.uv_width || x0 + w > yuv.y_width ||
      y0 + h > yuv.y_height || (x0 + w + 1) / 2 > yuv.uv_width || (y0 + h + 1) / 2 > yuv.uv_height)
    return;
  const YuvPlanes planes{yuv.y, yuv.u, yuv.v, yuv.y_stride, yuv.uv_stride};
  ConvertYuv420ToBgra(planes, static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                      static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), t.pixels, t.textureWidth);
}

// Fills the staging buffer up to one half, offers it to HalfFlip, and reads more of the file only
// if the half is not full or has just been taken.
void MovieDecoder::AudioPump() {
  movie_sound::State& s = movie_sound::Get();
  const int channels = audio_.info.channels;
  while (!audio_.halfReady) {
    float** pcm = nullptr;
    const int samples = vorbis_synthesis_pcmout(&audio_.dsp, &pcm);
    if (samples > 0) {
      // Room is counted in samples per channel: 100 free bytes in stereo give 100 / 2 / 2 = 25.
      // Samples that do not fit stay in the decoder for the next half.
      const std::uint32_t room = (s.halfSize - audio_.bytesWaiting) / 2 / static_cast<std::uint32_t>(channels);
      const int n = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(samples), room));
      std::uint8_t* out = s.staging.data() + audio_.bytesWaiting;
      for (int k = 0; k < n; ++k) {
        for (int c = 0; c < channels; ++c) {
          double v = static_cast<double>(pcm[c][k]) * 32767.0;
          // NaN would pass through the clamp and has no valid rounding, so it becomes silence
          // first. Decoded sound can exceed 1.0: 1.2 gives 39320, which is clamped to 32767.
          if (std::isnan(v)) v = 0.0;
          const auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
          std::memcpy(out, &q, 2);  // little-endian, as the buffer plays it
          out += 2;
        }
      }
      vorbis_synthesis_read(&audio_.dsp, n);
      audio_.bytesWaiting += static_cast<std::uint32_t>(n * channels * 2);
      // No room for even one more sample also counts as full; otherwise the loop would never end.
      if (audio_.bytesWaiting == s.halfSize || n == 0) audio_.halfReady = true;
    } else {
      const int r = ogg_stream_packetout(&audio_.stream, &packet_);
      if (r == 0) break;
      if (r < 0) continue;
      if (vorbis_synthesis(&audio_.block, &packet_) == 0) vorbis_synthesis_blockin(&audio_.dsp, &audio_.block);
    }
  }
  // endOfFile was set by an earlier call, so the loop above has already used up the packets of the
  // last chunk.
  if (audio_.endOfFile && !audio_.halfReady) {
    if (audio_.bytesWaiting > 0) {
      PadLastHalf();
    } else {
      // The buffer loops, so once the sound runs out silence has to be written over the old halves
      // or they would be heard again.
      audio_.draining = true;
    }
  }
  if ((flags_ & kPrimed) != 0 || audio_.draining) HalfFlip();
  if (!audio_.halfReady) {
    if (!ReadChunk()) audio_.endOfFile = true;
    PagesToStreams();  // also the pages read earlier that no one took yet
  }
}

// The last, partial half is padded with the zeros the staging buffer holds and
// played; only its sound counts as movie time.
void MovieDecoder::PadLastHalf() {
  // Remembered for WriteHalf: with 300 bytes waiting in a half of 1000, the whole half is played
  // but audioTime grows by only 300 bytes' worth.
  audio_.tailBytes = audio_.bytesWaiting;
  audio_.bytesWaiting = movie_sound::Get().halfSize;
  audio_.halfReady = true;
}

// Writes a half only when the play cursor is outside it, taking the halves in turn. The first half
// may also be written while the buffer is stopped, which is how playback starts.
void MovieDecoder::HalfFlip() {
  movie_sound::State& s = movie_sound::Get();
  if (s.buffer == nullptr || (!audio_.halfReady && !audio_.draining)) return;
  DWORD play = 0, write = 0, status = 0;
  s.buffer->GetCurrentPosition(&play, &write);
  s.buffer->GetStatus(&status);
  const bool playing = (status & DSBSTATUS_PLAYING) != 0;
  if (audio_.draining) std::fill(s.staging.begin(), s.staging.end(), 0);
  bool wrote = false;
  if (audio_.nextHalf == 0) {
    if (!playing || play > s.halfSize) {
      WriteHalf(0);
      audio_.nextHalf = 1;
      wrote = true;
    }
  } else if (play < s.halfSize) {
    WriteHalf(s.halfSize);
    audio_.nextHalf = 0;
    wrote = true;
  }
  // The half stays ready and AudioPump decodes no further, so decoding keeps to the pace of
  // playback.
  if (!wrote) return;
  audio_.bytesWaiting = 0;
  audio_.halfReady = false;
  // PadLastHalf relies on the unused part of the staging buffer being zero.
  std::fill(s.staging.begin(), s.staging.end(), 0);
}

void MovieDecoder::WriteHalf(std::uint32_t offset) {
  movie_sound::State& s = movie_sound::Get();
  // Silence written while draining is not movie time.
  if (!audio_.draining) {
    // At 176400 bytes per second a tail of 88200 bytes adds 0.5 seconds. CheckEnd compares this
    // running total with the clock.
    const std::uint32_t sound = audio_.tailBytes != 0 ? audio_.tailBytes : s.halfSize;
    audio_.audioTime += static_cast<float>(sound) / static_cast<float>(s.bytesPerSecond);
  }
  audio_.tailBytes = 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (s.buffer->Lock(offset, s.halfSize, &p1, &n1, &p2, &n2, 0) == DS_OK) {
    std::memcpy(p1, s.staging.data(), std::min<DWORD>(n1, s.halfSize));
    s.buffer->Unlock(p1, n1, p2, n2);
  }
  DWORD status = 0;
  s.buffer->GetStatus(&status);
  // Playback starts only after data is in place, and from position 0, because HalfFlip fills the
  // first half first.
  if ((status & DSBSTATUS_PLAYING) == 0) {
    s.buffer->SetCurrentPosition(0);
    s.buffer->Play(0, 0, DSBPLAY_LOOPING);
  }
}

void MovieDecoder::FlushSound() {
  if (!HasSound()) return;
  movie_sound::State& s = movie_sound::Get();
  audio_.bytesWaiting = 0;
  audio_.tailBytes = 0;
  audio_.halfReady = false;
  std::fill(s.staging.begin(), s.staging.end(), 0);
  if (s.buffer != nullptr) {
    s.buffer->Stop();
    s.buffer->SetCurrentPosition(0);
  }
  // Empties the decoder and the queued packets without playing them, so nothing of the old sound
  // is left to fill a half later.
  for (;;) {
    float** pcm = nullptr;
    const int samples = vorbis_synthesis_pcmout(&audio_.dsp, &pcm);
    if (samples > 0) {
      vorbis_synthesis_read(&audio_.dsp, samples);
      continue;
    }
    const int r = ogg_stream_packetout(&audio_.stream, &packet_);
    if (r == 0) break;
    if (r > 0 && vorbis_synthesis(&audio_.block, &packet_) == 0) vorbis_synthesis_blockin(&audio_.dsp, &audio_.block);
  }
  audio_.nextHalf = 0;
}

void MovieDecoder::DrainVideo() {
  if (!theoraDecoder_) return;
  // The packets are decoded but their frames are not converted. One more chunk is then read and
  // its pages are dropped.
  for (int r; (r = ogg_stream_packetout(&video_.stream, &packet_)) != 0;)
    if (r > 0) theora_decode_packetin(&video_.state, &packet_);
  if (ReadChunk())
    while (ogg_sync_pageout(&sync_, &page_) != 0) {
    }
}

void MovieDecoder::PauseSound() {
  movie_sound::State& s = movie_sound::Get();
  // A saved position means the sound is already paused; it must not be overwritten. A buffer that
  // has not started saves nothing, and WriteHalf starts it later.
  if (!HasSound() || s.buffer == nullptr || audio_.savedPosition >= 0) return;
  DWORD status = 0;
  s.buffer->GetStatus(&status);
  if ((status & DSBSTATUS_PLAYING) == 0) return;
  DWORD play = 0, write = 0;
  s.buffer->GetCurrentPosition(&play, &write);
  audio_.savedPosition = play;
  s.buffer->Stop();
}

void MovieDecoder::Pause() {
  flags_ &= ~kPlaying;
  if (clockRunning_) {
    pausedAt_ = static_cast<DWORD>(timeGetTime() - clockBase_);
    clockRunning_ = false;
  }
  PauseSound();
}

void MovieDecoder::Resume() {
  flags_ |= kPlaying;
  if (!clockRunning_) {
    // Moves the base so that time goes on where it stopped: paused at 2500 ms and resumed at a
    // timer reading of 9000, the base becomes 6500.
    clockBase_ = timeGetTime() - pausedAt_;
    clockRunning_ = true;
  }
  movie_sound::State& s = movie_sound::Get();
  if (HasSound() && s.buffer != nullptr && audio_.savedPosition >= 0) {
    s.buffer->SetCurrentPosition(static_cast<DWORD>(audio_.savedPosition));
    s.buffer->Play(0, 0, DSBPLAY_LOOPING);
    audio_.savedPosition = -1;
  }
}

// Decodes ahead before the first Step and leaves the movie paused. With two streams, whichever is
// ready first ends the loop.
void MovieDecoder::Preroll() {
  const float t = ElapsedSeconds();
  Resume();
  int passes = 0;
  for (; passes < 512; ++passes) {
    if (HasVideo() && HasSound()) {
      if (video_.frameReady || audio_.halfReady) break;
      AudioPump();
      if (!video_.frameReady) VideoStep(t);
    } else if (HasSound()) {
      if (audio_.halfReady) break;
      AudioPump();
    } else if (HasVideo()) {
      if (video_.frameReady) break;
      VideoStep(t);
    } else {
      break;
    }
  }
  Pause();
  // If the limit was reached with nothing ready, the flag stays clear and Step sets it once
  // picture and sound are both there.
  if (passes < 512) flags_ |= kPrimed;
}

// Needs an open movie with sound, so the player calls it after Open. A volume of 0.5 gives 2000 *
// log10(0.5), about -602, or -6.02 dB; zero or less takes the floor because its logarithm is not
// finite, and values above 1 count as 1.
void MovieDecoder::SetVolume(float volume) {
  movie_sound::State& s = movie_sound::Get();
  if (!HasSound() || s.buffer == nullptr) return;
  // An amplitude factor in hundredths of a decibel; nothing audible below the floor.
  LONG attenuation = DSBVOLUME_MIN;
  if (volume > 0.0f)
    attenuation = static_cast<LONG>(std::clamp(std::lround(2000.0 * std::log10(std::min(volume, 1.0f))),
                                               long{DSBVOLUME_MIN}, long{DSBVOLUME_MAX}));
  s.buffer->SetVolume(attenuation);
}

}  // namespace KEngine
