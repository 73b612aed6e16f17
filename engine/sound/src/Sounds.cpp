// The three kinds of sound.
#include "Sounds.h"

namespace KEngine {
namespace {

// The override flag picks the playback that gives way once all are in use: the longest playing in
// 2D, the farthest from the listener in 3D.
constexpr DWORD kSample2DFlags = BASS_SAMPLE_OVER_POS;
constexpr DWORD kSample3DFlags = BASS_SAMPLE_OVER_DIST | BASS_SAMPLE_MUTEMAX | BASS_SAMPLE_3D;
constexpr DWORD kMusicPlayFlags = BASS_MUSIC_TRACKER | BASS_MUSIC_CALCLEN;
// Measuring needs the notes but not the instrument samples, so those are not loaded.
constexpr DWORD kMusicLengthFlags = BASS_MUSIC_NOSAMPLE | BASS_MUSIC_CALCLEN;

// A failed conversion answers a negative number: no length.
float Known(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

SampleSound::~SampleSound() {
  if (sample2D_) BASS_SampleFree(sample2D_);
  if (sample3D_) BASS_SampleFree(sample3D_);
}

HSAMPLE SampleSound::Load(bool is3D) {
  // A reference, so the handle loaded below is kept in the member. After a failed load it stays 0
  // and the next call tries again.
  HSAMPLE& sample = is3D ? sample3D_ : sample2D_;
  if (sample == 0) sample = BASS_SampleLoad(FALSE, name_.c_str(), 0, 0, maxPlaybacks_, is3D ? kSample3DFlags : kSample2DFlags);
  return sample;
}

DWORD SampleSound::CreateHandle(bool is3D) {
  HSAMPLE sample = Load(is3D);
  // FALSE lets the library take over a channel already in use when none is free.
  return sample ? BASS_SampleGetChannel(sample, FALSE) : 0;
}

float SampleSound::GetLength() {
  // 0 stands for not yet known, so a failed measurement is repeated at the next call.
  if (length_ != 0.0f) return length_;
  HSAMPLE sample = sample3D_ ? sample3D_ : Load(false);
  BASS_SAMPLE info{};
  if (sample == 0 || !BASS_SampleGetInfo(sample, &info)) return 0.0f;
  // Bytes per second of the sample's own format, not one byte per frame.
  const double bytesPerSecond = static_cast<double>(info.freq) * info.chans * (info.origres / 8);
  // At 44100 Hz, 2 channels and 16 bits a second takes 176400 bytes, so 352800 bytes last 2 s.
  if (bytesPerSecond > 0.0) length_ = static_cast<float>(info.length / bytesPerSecond);
  return length_;
}

DWORD StreamSound::CreateHandle(bool is3D) {
  return BASS_StreamCreateFile(FALSE, name_.c_str(), 0, 0, is3D ? BASS_SAMPLE_3D : 0);
}

float StreamSound::GetLength() {
  if (length_ != 0.0f) return length_;
  // Opened only to be measured and freed below; handles that are playing are not touched.
  HSTREAM stream = BASS_StreamCreateFile(FALSE, name_.c_str(), 0, 0, 0);
  if (stream == 0) return 0.0f;
  length_ = Known(BASS_ChannelBytes2Seconds(stream, BASS_StreamGetLength(stream)));
  BASS_StreamFree(stream);
  return length_;
}

DWORD MusicSound::CreateHandle(bool is3D) {
  return BASS_MusicLoad(FALSE, name_.c_str(), 0, 0, is3D ? kMusicPlayFlags | BASS_SAMPLE_3D : kMusicPlayFlags, 0);
}

float MusicSound::GetLength() {
  if (length_ != 0.0f) return length_;
  HMUSIC music = BASS_MusicLoad(FALSE, name_.c_str(), 0, 0, kMusicLengthFlags, 0);
  if (music == 0) return 0.0f;
  length_ = Known(BASS_ChannelBytes2Seconds(music, BASS_MusicGetLength(music, TRUE)));
  BASS_MusicFree(music);
  return length_;
}

}  // namespace KEngine
