// One playing thing: a sample's channel (a source on the sample's buffer) or
// a stream or tracker music (a source fed a queue of decoded pieces).
#pragma once
#include <AL/al.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Decoder.h"
#include "bass/bass.h"

namespace bass {

struct Mixer;
struct Sample;

class Channel {
 public:
  enum class Kind { Sample, Stream, Music };

  // A sample channel plays `sample`'s buffer; the others play `decoder`.
  Channel(Mixer& mixer, Kind kind, DWORD flags, const Sample* sample, DWORD sampleHandle,
          std::unique_ptr<Decoder> decoder);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Valid() const { return source_ != 0; }
  Kind GetKind() const { return kind_; }
  DWORD Flags() const { return flags_; }
  DWORD SampleHandle() const { return sampleHandle_; }
  int Rate() const { return rate_; }
  int Channels() const { return channels_; }
  bool Is3D() const { return (flags_ & BASS_SAMPLE_3D) != 0; }
  int BytesPerFrame() const { return channels_ * 2; }
  // Claimed: handed out and not yet played or stopped, so not to be reused.
  bool Claimed() const { return claimed_; }

  bool Play(bool restart);
  void Stop();
  bool Pause();
  DWORD Activity();
  // Feeds the queue and notes the end; called with the mixer locked.
  void Service();
  void DevicePause();
  void DeviceResume();

  void SetFlags(DWORD flags);
  bool SetAttributes(int freq, int volume, int pan);
  void GetAttributes(DWORD* freq, DWORD* volume, int* pan) const;
  DWORD Volume() const { return volume_; }
  void ApplyGain();

  QWORD Position();
  bool SetPosition(QWORD position);
  std::uint64_t FramesPlayed();
  Decoder* GetDecoder() { return decoder_.get(); }

  BASS_3DVECTOR position{0, 0, 0};
  BASS_3DVECTOR orientation{0, 0, 0};
  BASS_3DVECTOR velocity{0, 0, 0};
  void Apply3D();

 private:
  enum class State { Stopped, Playing, Paused };
  struct Piece {
    std::uint64_t start;  // frame of the file the piece begins at
    std::size_t frames;
    MusicPosition music;
  };
  static constexpr std::size_t kBuffers = 4;
  static constexpr std::size_t kPieceFrames = 4096;

  bool Streaming() const { return decoder_ != nullptr; }
  ALint SourceState() const;
  void Unqueue();
  void Fill();
  bool DecodePiece(ALuint buffer);
  void Flush();
  void StartSource();

  Mixer& mixer_;
  Kind kind_;
  DWORD flags_;
  DWORD sampleHandle_;
  const Sample* sample_;
  std::unique_ptr<Decoder> decoder_;
  int rate_ = 44100;
  int channels_ = 2;
  ALuint source_ = 0;
  State state_ = State::Stopped;
  bool claimed_ = true;
  bool devicePaused_ = false;
  DWORD freq_ = 0;  // 0: the data's own rate
  DWORD volume_;
  int pan_ = 0;

  std::array<ALuint, kBuffers> buffers_{};
  std::vector<ALuint> free_;
  std::deque<Piece> pieces_;
  bool ended_ = false;  // the decoder has given its last frame
  std::uint64_t next_ = 0;  // file frame the next piece begins at
  std::vector<std::int16_t> decoded_;
  std::vector<std::int16_t> playable_;
};

}  // namespace bass
