/*
 * Plays one sound through one OpenAL source, in either of two ways: a sample channel attaches a
 * buffer that is already filled, while a decoder-backed one cycles four buffers through the
 * source's queue. For the latter, Fill decodes into free buffers and queues them, and Unqueue
 * takes back those already heard; free_ and pieces_ mirror that exchange, with pieces_ in queue
 * order. Service has to be called repeatedly during play, since it refills the queue and notices
 * the end. devicePaused_ marks a channel that counts as playing but is held back by the device.
 */
#include "Channel.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "Mixer.h"

namespace bass {
namespace {

// Left-handed library coordinates to OpenAL's right-handed ones, in metres.
void SourceVector(ALuint source, ALenum what, const BASS_3DVECTOR& v, float scale) {
  alSource3f(source, what, v.x * scale, v.y * scale, -v.z * scale);
}

}  // namespace

Channel::Channel(Mixer& mixer, Kind kind, DWORD flags, const Sample* sample, DWORD sampleHandle,
                 std::unique_ptr<Decoder> decoder)
    : mixer_(mixer),
      kind_(kind),
      flags_(flags),
      sampleHandle_(sampleHandle),
      sample_(sample),
      decoder_(std::move(decoder)),
      volume_(mixer.maxVolume) {
  // A null sample means the decoder must be set, as it is dereferenced at once.
  if (sample_) {
    rate_ = sample_->rate;
    channels_ = sample_->channels;
  } else {
    rate_ = decoder_->Rate();
    // OpenAL places only mono data in space, so a 3D channel counts as mono. The result also sets
    // BytesPerFrame: a six-channel 2D file is counted as stereo, 4 bytes a frame.
    channels_ = Is3D() ? 1 : std::min(decoder_->Channels(), 2);
  }
  // Clears any earlier error, so that the check below sees only what alGenSources did.
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) {
    source_ = 0;
    return;
  }
  if (Streaming()) {
    alGenBuffers(static_cast<ALsizei>(kBuffers), buffers_.data());
    if (alGetError() != AL_NO_ERROR) {
      // With source_ back at 0, Valid() is false and the destructor returns before touching
      // buffers that were never made.
      alDeleteSources(1, &source_);
      source_ = 0;
      buffers_ = {};
      return;
    }
    free_.assign(buffers_.begin(), buffers_.end());
    decoder_->SetLooping((flags_ & BASS_SAMPLE_LOOP) != 0);
  } else {
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(sample_->buffer));
    alSourcei(source_, AL_LOOPING, (flags_ & BASS_SAMPLE_LOOP) ? AL_TRUE : AL_FALSE);
  }
  if (Is3D()) {
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
    Apply3D();
  } else {
    // 2D plays straight to the speakers: stereo data, no distance, no panning law.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    if (mixer_.directChannels) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  }
  ApplyGain();
}

Channel::~Channel() {
  if (source_ == 0) return;
  alSourceStop(source_);
  // OpenAL refuses to delete a buffer still attached to a source, so the queue is dropped and the
  // source deleted first. A sample's buffer is not deleted here.
  alSourcei(source_, AL_BUFFER, 0);
  alDeleteSources(1, &source_);
  if (Streaming()) alDeleteBuffers(static_cast<ALsizei>(kBuffers), buffers_.data());
}

ALint Channel::SourceState() const {
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  return state;
}

void Channel::StartSource() {
  // A start during a device pause is only noted; DeviceResume carries it out.
  if (mixer_.paused) {
    devicePaused_ = true;
    return;
  }
  devicePaused_ = false;
  alSourcePlay(source_);
}

bool Channel::Play(bool restart) {
  claimed_ = false;
  // A stream that was heard to its end starts over even without restart; a paused channel goes on
  // from where it is.
  if (restart || (Streaming() && ended_ && pieces_.empty())) {
    if (Streaming()) {
      // Flush also clears ended_, without which Fill would decode nothing.
      Flush();
      if (kind_ == Kind::Music) decoder_->SeekMusic({});
      decoder_->SeekFrame(0);
      next_ = 0;
    } else {
      alSourceRewind(source_);
    }
  } else if (state_ == State::Playing) {
    return true;
  }
  state_ = State::Playing;
  if (Streaming()) {
    // The queue needs data before the source starts. If the decoder gives none, the call still
    // succeeds and the channel is simply stopped.
    Fill();
    if (pieces_.empty()) {
      state_ = State::Stopped;
      return true;
    }
  }
  StartSource();
  return true;
}

void Channel::Stop() {
  claimed_ = false;
  if (Streaming() && state_ != State::Stopped) {
    // Keep the place that was heard, not the one the decoder ran ahead to.
    std::uint64_t at = FramesPlayed();
    std::optional<MusicPosition> music;
    Unqueue();
    // Music goes back to the order and row where the front piece began, so part of that piece can
    // be heard again.
    if (!pieces_.empty() && kind_ == Kind::Music) music = pieces_.front().music;
    Flush();
    if (music) decoder_->SeekMusic(*music);
    else decoder_->SeekFrame(at);
    next_ = at;
  } else {
    alSourceStop(source_);
  }
  state_ = State::Stopped;
  devicePaused_ = false;
}

bool Channel::Pause() {
  // Activity services the channel first, so a sound that has just ended is not paused.
  if (Activity() != BASS_ACTIVE_PLAYING) return false;
  alSourcePause(source_);
  state_ = State::Paused;
  devicePaused_ = false;
  return true;
}

void Channel::DevicePause() {
  // Only a source that is sounding gets marked, so DeviceResume does not start one the caller had
  // paused.
  if (state_ == State::Playing && SourceState() == AL_PLAYING) {
    alSourcePause(source_);
    devicePaused_ = true;
  }
}

void Channel::DeviceResume() {
  if (devicePaused_ && state_ == State::Playing) alSourcePlay(source_);
  devicePaused_ = false;
}

DWORD Channel::Activity() {
  Service();
  switch (state_) {
    case State::Playing: return BASS_ACTIVE_PLAYING;
    case State::Paused: return BASS_ACTIVE_PAUSED;
    case State::Stopped: break;
  }
  return BASS_ACTIVE_STOPPED;
}

void Channel::Service() {
  // A held-back source is not playing either, and without this test a stream would be restarted
  // below during the device pause.
  if (state_ != State::Playing || devicePaused_) return;
  if (!Streaming()) {
    if (SourceState() == AL_STOPPED) state_ = State::Stopped;
    return;
  }
  // Unqueue comes first so that buffers just heard are refilled in the same call. If the queue ran
  // dry, all its pieces are dropped here, and pieces_ stays empty only when the decoder has no
  // more.
  Unqueue();
  Fill();
  if (SourceState() != AL_PLAYING) {
    // Either the end was heard, or the queue ran dry before it was fed again.
    if (pieces_.empty()) state_ = State::Stopped;
    else alSourcePlay(source_);
  }
}

void Channel::Unqueue() {
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  // Each buffer taken back drops the front piece, which keeps pieces_ in step with the source's
  // queue.
  for (; processed > 0 && !pieces_.empty(); --processed) {
    ALuint buffer = 0;
    alSourceUnqueueBuffers(source_, 1, &buffer);
    free_.push_back(buffer);
    pieces_.pop_front();
  }
}

void Channel::Fill() {
  while (!free_.empty() && !ended_) {
    // The buffer leaves free_ only once it is queued, so a failed decode does not lose it.
    if (!DecodePiece(free_.back())) break;
    free_.pop_back();
  }
}

bool Channel::DecodePiece(ALuint buffer) {
  const int fileChannels = decoder_->Channels();
  decoded_.resize(kPieceFrames * static_cast<std::size_t>(fileChannels));
  // Reading moves the module on, so the place where the piece begins is taken beforehand.
  MusicPosition music = decoder_->Position().value_or(MusicPosition{});
  std::size_t frames = decoder_->Read(decoded_);
  // A short read is the end unless looping. A 10000-frame file gives 4096, 4096 and 1808 frames,
  // and the third read sets ended_.
  if (frames < kPieceFrames) ended_ = (flags_ & BASS_SAMPLE_LOOP) == 0 || frames == 0;
  if (frames == 0) return false;
  const int playChannels = Is3D() ? 1 : 2;
  playable_.resize(frames * static_cast<std::size_t>(playChannels));
  MixChannels(std::span(decoded_).first(frames * fileChannels), fileChannels, playable_, playChannels);
  alBufferData(buffer, playChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, playable_.data(),
               static_cast<ALsizei>(playable_.size() * sizeof(std::int16_t)), rate_);
  alSourceQueueBuffers(source_, 1, &buffer);
  pieces_.push_back({next_, frames, music});
  next_ += frames;
  return true;
}

// Leaves the decoder and next_ alone; each caller sets next_ afterwards to match where the decoder
// was sent.
void Channel::Flush() {
  alSourceStop(source_);
  alSourcei(source_, AL_BUFFER, 0);  // a stopped source gives back its whole queue
  free_.assign(buffers_.begin(), buffers_.end());
  pieces_.clear();
  ended_ = false;
}

std::uint64_t Channel::FramesPlayed() {
  ALint offset = 0;
  if (!Streaming()) {
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return static_cast<std::uint64_t>(std::max(offset, 0));
  }
  // The offset counts from the head of the queue, so heard buffers must go first for it to belong
  // to the front piece.
  Unqueue();
  if (pieces_.empty()) return next_;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
  const Piece& front = pieces_.front();
  // The cap covers a piece that finishes between the two queries. For a 10000-frame loop, start
  // 8192 plus offset 3000 is 11192, reported as 1192.
  std::uint64_t at = front.start + std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(offset, 0)), front.frames);
  // A looping file starts over inside the pieces: count within one pass.
  if (auto total = decoder_->Frames(); total && *total > 0) at %= *total;
  return at;
}

QWORD Channel::Position() {
  if (kind_ == Kind::Music) {
    Unqueue();
    MusicPosition at = pieces_.empty() ? decoder_->Position().value_or(MusicPosition{}) : pieces_.front().music;
    // Order in the low 16 bits, row in the next 16: order 3, row 16 gives 0x00100003.
    return QWORD{at.order} | (QWORD{at.row} << 16);
  }
  return FramesPlayed() * static_cast<QWORD>(BytesPerFrame());
}

bool Channel::SetPosition(QWORD position) {
  if (kind_ == Kind::Music) {
    MusicPosition at{static_cast<std::uint16_t>(position & 0xFFFF), static_cast<std::uint16_t>((position >> 16) & 0xFFFF)};
    // Seeking before Flush means a refused position leaves the queued sound playing.
    if (!decoder_->SeekMusic(at)) return false;
    Flush();
    next_ = 0;
  } else {
    // Rounds down to a whole frame: byte 4099 at 4 bytes a frame is frame 1024.
    std::uint64_t frame = position / static_cast<QWORD>(BytesPerFrame());
    if (!Streaming()) {
      if (frame > sample_->frames) return false;
      alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
      return true;
    }
    if (!decoder_->SeekFrame(frame)) return false;
    Flush();
    next_ = frame;
  }
  if (state_ != State::Stopped) {
    // Flush stopped the source, so a playing channel is started again. A paused or held-back one
    // is only refilled, ready for Play or DeviceResume.
    Fill();
    if (state_ == State::Playing && !devicePaused_) alSourcePlay(source_);
  }
  return true;
}

void Channel::SetFlags(DWORD flags) {
  // Only looping can change once a channel exists.
  flags_ = (flags_ & ~BASS_SAMPLE_LOOP) | (flags & BASS_SAMPLE_LOOP);
  const bool loop = (flags_ & BASS_SAMPLE_LOOP) != 0;
  if (Streaming()) {
    decoder_->SetLooping(loop);
    // Lets Fill go on past an end already reached, now that the decoder wraps.
    if (loop) ended_ = false;
  } else {
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

bool Channel::SetAttributes(int freq, int volume, int pan) {
  // -1 and, for pan, -101 leave a value as it is. All three are checked before any is applied, so
  // a refusal changes nothing.
  if ((freq != -1 && freq != 0 && (freq < 100 || freq > 100000)) ||
      (volume != -1 && (volume < 0 || static_cast<DWORD>(volume) > mixer_.maxVolume)) ||
      (pan != -101 && (pan < -100 || pan > 100)))
    return false;
  if (freq != -1) {
    freq_ = static_cast<DWORD>(freq);
    // Pitch is a ratio to the data's rate: 22050 on 44100 data gives 0.5. A freq of 0 goes back to
    // the data's own rate.
    alSourcef(source_, AL_PITCH, freq_ == 0 ? 1.0f : static_cast<float>(freq_) / static_cast<float>(rate_));
  }
  if (volume != -1) volume_ = static_cast<DWORD>(volume);
  // The pan is kept and reported; 2D data plays straight to both speakers.
  if (pan != -101) pan_ = pan;
  ApplyGain();
  return true;
}

void Channel::GetAttributes(DWORD* freq, DWORD* volume, int* pan) const {
  if (freq) *freq = freq_ == 0 ? static_cast<DWORD>(rate_) : freq_;
  if (volume) *volume = volume_;
  if (pan) *pan = pan_;
}

void Channel::ApplyGain() {
  alSourcef(source_, AL_GAIN, static_cast<float>(volume_) / static_cast<float>(mixer_.maxVolume));
}

void Channel::Apply3D() {
  if (!Is3D()) return;
  const Factors& f = mixer_.factors;
  SourceVector(source_, AL_POSITION, position, f.distance);
  SourceVector(source_, AL_VELOCITY, velocity, f.distance);
  // A direction has no length to convert, hence the scale of 1.
  SourceVector(source_, AL_DIRECTION, orientation, 1.0f);
  alSourcef(source_, AL_ROLLOFF_FACTOR, f.rolloff);
  alSourcef(source_, AL_REFERENCE_DISTANCE, f.distance);
}

}  // namespace bass
