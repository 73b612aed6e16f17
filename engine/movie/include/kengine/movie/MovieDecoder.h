// Plays one Ogg file of at most one Theora video stream and one Vorbis sound
// stream: pages are split between the two, frames are converted into the
// locked movie texture when the clock reaches them, and the sound streams
// into a looping DirectSound buffer of two one-second halves, refilling the
// half that is not playing. Everything runs on the main thread, driven by the
// player's Open and Render; the buffer's play cursor is polled.
#pragma once
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

#include <cstdint>

#include "win32/windef.h"

namespace KEngine {

// Where Step writes a shown frame: the locked texture, rows textureWidth x 4
// bytes apart (the pitch is not used, by the texture's contract).
struct MovieFrameTarget {
  std::int32_t textureWidth = 0;
  std::int32_t textureHeight = 0;
  std::int32_t pitch = 0;
  std::uint32_t* pixels = nullptr;
};

struct MovieVideoTrack {
  bool frameReady = false;
  ogg_int64_t granulePos = -1;
  double frameTime = -1.0;  // seconds; -1 when the stream gives none
  int headers = 0;          // 0: no video stream; 3: all headers read
  theora_info info{};
  theora_comment comment{};
  theora_state state{};
  ogg_stream_state stream{};
  MovieFrameTarget target;
};

struct MovieAudioTrack {
  std::uint32_t bytesWaiting = 0;  // in the staging buffer
  std::uint32_t tailBytes = 0;     // sound in a padded last half
  bool halfReady = false;          // the staging buffer holds a full half
  int headers = 0;                 // 0: no sound stream
  bool endOfFile = false;
  bool draining = false;
  vorbis_info info{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  vorbis_comment comment{};
  ogg_stream_state stream{};
  float audioTime = 0.0f;  // seconds of the movie's sound written to the buffer
  int nextHalf = 0;
  std::int64_t savedPosition = -1;  // play cursor kept over a pause
};

class MovieDecoder {
 public:
  enum Flag : std::uint32_t { kPlaying = 1, kPrimed = 2 };
  static constexpr std::uint32_t kChunkBytes = 4096;
  // Frames larger than this are refused rather than allocated.
  static constexpr std::uint32_t kMaxFrameSide = 4096;

  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // False for a file that cannot be read, whose headers are broken or cut
  // short, or that holds neither stream; nothing stays open then.
  bool Open(const char* path);
  void Close();
  void Step();
  void Preroll();
  void Pause();
  void Resume();

  bool IsPlaying() const { return (flags_ & kPlaying) != 0; }
  bool HasVideo() const { return video_.headers != 0; }
  bool HasSound() const { return audio_.headers != 0; }
  // The size of the picture each shown frame writes into the target's
  // top-left corner; 0 x 0 without video.
  std::uint32_t PictureWidth() const { return HasVideo() ? video_.info.frame_width : 0; }
  std::uint32_t PictureHeight() const { return HasVideo() ? video_.info.frame_height : 0; }
  MovieFrameTarget& FrameTarget() { return video_.target; }
  // Seconds since the movie started, not counting pauses.
  float ElapsedSeconds() const;
  // The movie sound's own volume, 0 to 1 (the buffer's attenuation follows it).
  void SetVolume(float volume);

 private:
  bool ReadChunk();  // false at the end of the file
  void PagesToStreams();
  bool ReadHeaders();
  void ResetTracks();
  void ReleaseStreams();
  void ResetClock();
  void CheckEnd(float now);
  void VideoStep(float now);
  void ConvertFrame();
  void AudioPump();
  void HalfFlip();
  void WriteHalf(std::uint32_t offset);
  void FlushSound();
  void DrainVideo();
  void DropSound();
  void PauseSound();
  bool AtEndOfStreams();
  void PadLastHalf();

  int file_ = -1;
  std::uint32_t flags_ = 0;
  ogg_sync_state sync_{};
  ogg_page page_{};
  ogg_packet packet_{};
  // What has been set up, so any failure can undo exactly that.
  bool syncReady_ = false;
  bool codecInfo_ = false;
  bool fileEnded_ = false;
  bool theoraStream_ = false;
  bool vorbisStream_ = false;
  bool theoraDecoder_ = false;
  bool vorbisDecoder_ = false;
  // The clock: timeGetTime at the movie's zero; while paused, the time reached.
  DWORD clockBase_ = 0;
  DWORD pausedAt_ = 0;
  bool clockRunning_ = false;
  MovieVideoTrack video_;
  MovieAudioTrack audio_;
  char path_[260] = {};
};

// Stops and releases the movie sound buffer and device (at program end, or in
// tests between devices).
void ShutdownMovieSound();

}  // namespace KEngine
