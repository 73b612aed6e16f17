/*
 * Plays a ring of bytes, which the caller writes through Lock, by copying it chunk by chunk into a
 * short queue of OpenAL buffers. Pump does the copying and runs on each Device::Enter and from the
 * device's thread; it takes back played chunks, queues new ones and starts the source. In the
 * ring, head_ marks the oldest queued byte and queueAt_ the next byte to copy, while cursor_ holds
 * the position when nothing plays. Pump and the methods ending in Locked need the device's lock
 * held and its context current.
 */
#include "SoundBuffer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace dsound::detail {

SoundBuffer* SoundBuffer::Create(Device* device, const DSBUFFERDESC& desc, HRESULT& error) {
  auto lock = device->Enter();
  ContextScope scope(device->Context());
  // Clears an older error, so that the check below speaks of alGenSources alone.
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    error = DSERR_GENERIC;
    return nullptr;
  }
  // The ring is allocated while the constructor initialises its members, before it takes the
  // device reference or raises the live count, so only the source has to be undone.
  try {
    return new SoundBuffer(device, desc, source);
  } catch (const std::bad_alloc&) {
    alDeleteSources(1, &source);
    error = DSERR_OUTOFMEMORY;
    return nullptr;
  }
}

SoundBuffer::SoundBuffer(Device* device, const DSBUFFERDESC& desc, ALuint source)
    : device_(device), ring_(desc.dwBufferBytes, 0), flags_(desc.dwFlags), source_(source) {
  const WAVEFORMATEX& f = *desc.lpwfxFormat;
  const bool stereo = f.nChannels == 2;
  if (f.wBitsPerSample == 16)
    format_ = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  else
    format_ = stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
  rate_ = static_cast<ALsizei>(f.nSamplesPerSec);
  blockAlign_ = f.nBlockAlign;
  const DWORD size = desc.dwBufferBytes;
  chunkBytes_ = std::max<DWORD>(1, f.nSamplesPerSec / 100) * blockAlign_;
  // At most half the ring may be queued, so the part a caller refills is one
  // the source has not copied yet.
  const DWORD half = std::max(blockAlign_, size / 2 / blockAlign_ * blockAlign_);
  chunkBytes_ = std::min(chunkBytes_, half);
  // For 16-bit stereo at 44100 Hz a chunk is 441 * 4 = 1764 bytes (10 ms); with a ring of 32768
  // bytes the lookahead is four chunks, 7056 bytes.
  lookaheadBytes_ = std::min(4 * chunkBytes_, half);
  // Not positioned: the channels go straight to the speakers.
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
  if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  // The buffer holds a reference to its device, so the lock and context it uses outlive it even if
  // the caller releases the device first.
  device_->AddRef();
  ++LiveCount();
}

SoundBuffer::~SoundBuffer() { --LiveCount(); }

ULONG SoundBuffer::AddRef() { return ++refs_; }

ULONG SoundBuffer::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // Copied out because the member is gone after the delete. The device is released only after the
  // block, when the lock and the context scope have ended, since that may destroy both mutex and
  // context.
  Device* device = device_;
  {
    auto lock = device->Enter();
    ContextScope scope(device->Context());
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    // The source is deleted first: OpenAL refuses to delete buffers that are still attached to
    // one.
    for (const auto& q : queued_) spare_.push_back(q.id);
    if (!spare_.empty()) alDeleteBuffers(static_cast<ALsizei>(spare_.size()), spare_.data());
    device->Forget(this);
    delete this;
  }
  device->Release();
  return 0;
}

void SoundBuffer::Pump() {
  if (!playing_) return;
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  const DWORD size = static_cast<DWORD>(ring_.size());
  // Each played chunk moves head_ on by its own size, as the chunk at the end of the ring can be
  // shorter than the rest.
  for (; processed > 0 && !queued_.empty(); --processed) {
    ALuint id = 0;
    alSourceUnqueueBuffers(source_, 1, &id);
    spare_.push_back(id);
    head_ = (head_ + queued_.front().bytes) % size;
    queuedBytes_ -= queued_.front().bytes;
    queued_.pop_front();
  }
  if (!looping_ && endQueued_ && queued_.empty()) {
    // Played once to the end.
    playing_ = false;
    cursor_ = 0;
    return;
  }
  // A looping buffer is topped up without end; one that plays once stops queuing after the ring's
  // last byte and then drains.
  while (queuedBytes_ < lookaheadBytes_ && !(endQueued_ && !looping_)) {
    // A chunk never wraps. With a ring of 32768 bytes and chunks of 1764, starting from 0, the
    // nineteenth holds the last 1016 bytes and the next starts at 0.
    const DWORD n = std::min(chunkBytes_, size - queueAt_);
    ALuint id = 0;
    if (spare_.empty()) {
      alGetError();
      alGenBuffers(1, &id);
      // Without a new buffer the chunks already queued play on, and the next pump tries again.
      if (alGetError() != AL_NO_ERROR) break;
    } else {
      id = spare_.back();
      spare_.pop_back();
    }
    alBufferData(id, format_, ring_.data() + queueAt_, static_cast<ALsizei>(n), rate_);
    alSourceQueueBuffers(source_, 1, &id);
    queued_.push_back({id, n});
    queuedBytes_ += n;
    queueAt_ += n;
    if (queueAt_ == size) {
      queueAt_ = 0;
      if (!looping_) endQueued_ = true;
    }
  }
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // Covers the first start as well as a source that stopped because its queue ran dry.
  if (state != AL_PLAYING && !queued_.empty()) alSourcePlay(source_);
}

DWORD SoundBuffer::CursorLocked() {
  if (!playing_) return cursor_;
  ALint frames = 0;
  alGetSourcei(source_, AL_SAMPLE_OFFSET, &frames);
  // The sample offset counts from the start of the queue, which is head_ in the ring. With head_
  // at 31752 and 300 frames of 4 bytes played, 32952 wraps to 184 in a ring of 32768.
  const DWORD offset = std::min(static_cast<DWORD>(std::max(frames, 0)) * blockAlign_, queuedBytes_);
  return (head_ + offset) % static_cast<DWORD>(ring_.size());
}

void SoundBuffer::StartLocked() {
  head_ = queueAt_ = cursor_;
  endQueued_ = false;
  playing_ = true;
  Pump();
}

void SoundBuffer::StopLocked() {
  if (!playing_) return;
  // Read before the source stops and playing_ is cleared, because both would lose the live
  // position.
  cursor_ = CursorLocked();
  alSourceStop(source_);
  // Detaches the whole queue, played or not, so the buffer ids can be used again.
  alSourcei(source_, AL_BUFFER, 0);
  for (const auto& q : queued_) spare_.push_back(q.id);
  queued_.clear();
  queuedBytes_ = 0;
  playing_ = false;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  const DWORD cursor = CursorLocked();
  if (play) *play = cursor;
  // While playing, the write cursor is the first byte not yet copied to OpenAL; when stopped, both
  // cursors are the same.
  if (write) *write = playing_ ? queueAt_ : cursor;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  // Entering pumps, so a buffer that has just played to its end is already reported as stopped.
  auto lock = device_->Enter();
  *status = playing_ ? (DSBSTATUS_PLAYING | (looping_ ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume) {
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  auto lock = device_->Enter();
  *volume = volume_;
  return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  volume_ = volume;
  // Hundredths of a decibel to an amplitude factor; the floor is silence.
  const float gain = volume <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
  // A volume of -2000 is 20 dB down, 10 to the power -1, so a gain of 0.1.
  alSourcef(source_, AL_GAIN, gain);
  return DS_OK;
}

// The ring itself is handed out: bytes already queued to OpenAL (at most the
// 40 ms ahead of the cursor) keep what they held, as on a sound card.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2, DWORD* bytes2,
                          DWORD flags) {
  if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  const DWORD size = static_cast<DWORD>(ring_.size());
  if (flags & DSBLOCK_FROMWRITECURSOR) offset = playing_ ? queueAt_ : CursorLocked();
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A range past the end is split: 2000 bytes at offset 32000 of a 32768-byte ring give 768 there
  // and 1232 from the start. The next check refuses it if the caller takes no second part.
  const DWORD first = std::min(bytes, size - offset);
  if (first < bytes && (part2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
  *part1 = ring_.data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = ring_.data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

// Nothing is copied back, since the caller wrote into the ring itself; only the spans are checked.
// A null part passes with a count of 0, as when the range did not wrap.
HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  auto inside = [this](LPVOID p, DWORD n) {
    if (p == nullptr) return n == 0;
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (b < ring_.data() || b >= ring_.data() + ring_.size()) return false;
    return n <= static_cast<DWORD>(ring_.data() + ring_.size() - b);
  };
  return inside(part1, bytes1) && inside(part2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
  if (reserved != 0) return DSERR_INVALIDPARAM;
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  // On a buffer that already plays, only the looping flag changes; a stopped one resumes from
  // cursor_.
  if (!playing_) StartLocked();
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  StopLocked();
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  auto lock = device_->Enter();
  ContextScope scope(device_->Context());
  if (position >= ring_.size()) return DSERR_INVALIDPARAM;
  // Rounded down to a whole frame, so that channels and sample bytes stay aligned: 1003 becomes
  // 1000 with 4-byte frames.
  position -= position % blockAlign_;
  const bool was = playing_;
  StopLocked();
  // Set after StopLocked, which writes the old position into cursor_. Restarting then queues from
  // the new place, as the chunks copied ahead belong to the old one.
  cursor_ = position;
  if (was) StartLocked();
  return DS_OK;
}

}  // namespace dsound::detail
