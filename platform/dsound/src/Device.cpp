/*
 * Opens the OpenAL device and context that the current choice asks for and keeps the sound buffers
 * made on it fed. The work is done in PumpLocked under mutex_: on a loopback device it renders the
 * frames the clock has made due, otherwise it only refills the buffers. Buffer calls come in
 * through Enter, which locks and pumps first, and a device that is not loopback also has a thread
 * that pumps between calls. The last Release deletes the device, which ends that thread before it
 * destroys the context.
 */
#include "Device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Choice.h"
#include "SoundBuffer.h"
#include "win32/mmsystem.h"

namespace dsound::detail {

Device*& LoopbackDevice() {
  static Device* device = nullptr;
  return device;
}

std::atomic<int>& LiveCount() {
  static std::atomic<int> count{0};
  return count;
}

ContextScope::ContextScope(ALCcontext* context) {
  // Another OpenAL user on another thread keeps its own current context.
  threadLocal_ = alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") == ALC_TRUE;
  // The answer is kept in a member so that the destructor puts the previous context back by the
  // same route it was read.
  if (threadLocal_) {
    previous_ = alcGetThreadContext();
    alcSetThreadContext(context);
  } else {
    previous_ = alcGetCurrentContext();
    alcMakeContextCurrent(context);
  }
}

ContextScope::~ContextScope() {
  if (threadLocal_)
    alcSetThreadContext(previous_);
  else
    alcMakeContextCurrent(previous_);
}

Device* Device::Create() {
  const Choice choice = CurrentChoice();
  ALCdevice* device = nullptr;
  Kind kind = Kind::kOwnedOutput;
  std::vector<ALCint> attributes;
  switch (choice.kind) {
    case ChoiceKind::kNone:
      return nullptr;
    case ChoiceKind::kDefault:
      device = alcOpenDevice(nullptr);
      break;
    case ChoiceKind::kGiven:
      kind = Kind::kGiven;
      device = choice.device;
      break;
    case ChoiceKind::kLoopback:
      if (LoopbackDevice() != nullptr) return nullptr;  // one at a time: tests read its frames
      if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return nullptr;
      kind = Kind::kLoopback;
      device = alcLoopbackOpenDeviceSOFT(nullptr);
      // Float frames, no limiter and no HRTF: what is rendered is exactly the
      // sum of the sources, so tests can compare samples.
      attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                    ALC_FREQUENCY, choice.rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
      break;
  }
  if (device == nullptr) return nullptr;
  ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
  if (context == nullptr) {
    // A given device stays open on failure because its caller closes it; the other kinds were
    // opened above.
    if (kind != Kind::kGiven) alcCloseDevice(device);
    return nullptr;
  }
  return new Device(kind, device, context, choice.rate);
}

Device::Device(Kind kind, ALCdevice* device, ALCcontext* context, int rate)
    : kind_(kind), device_(device), context_(context), rate_(rate) {
  ++LiveCount();
  if (kind_ == Kind::kLoopback) {
    LoopbackDevice() = this;
    openedAt_ = timeGetTime();
  } else {
    // Started in the constructor body, when all members exist: the loop uses wake_ and stopping_,
    // which are declared after streamer_.
    streamer_ = std::thread([this] { StreamLoop(); });
  }
}

Device::~Device() {
  if (streamer_.joinable()) {
    {
      // The lock is dropped before the join, since the thread needs mutex_ to leave its wait and
      // see stopping_; joining with it held would hang.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    streamer_.join();
  }
  if (LoopbackDevice() == this) LoopbackDevice() = nullptr;
  if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  if (kind_ != Kind::kGiven) alcCloseDevice(device_);
  --LiveCount();
}

// Between calls a real device keeps playing: the buffers are refilled about
// every 10 ms, well inside the 40 ms each keeps queued.
void Device::StreamLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    PumpLocked();
    wake_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
  // The count goes into a local because the object may already be gone when it is returned.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Device::SetCooperativeLevel(HWND, DWORD level) {
  return level >= DSSCL_NORMAL && level <= 3 ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT Device::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (desc == nullptr || desc->dwSize != sizeof(DSBUFFERDESC) || outer != nullptr) return DSERR_INVALIDPARAM;
  // Only secondary buffers: the caller names its format.
  const WAVEFORMATEX* f = desc->lpwfxFormat;
  if (f == nullptr) return DSERR_INVALIDPARAM;
  const bool bitsOk = f->wBitsPerSample == 8 || f->wBitsPerSample == 16;
  // The derived fields must agree with the basic ones: 16-bit stereo at 44100 Hz needs a block of
  // 2 * 16 / 8 = 4 bytes and 176400 bytes per second.
  if (f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) || !bitsOk ||
      f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 || f->nSamplesPerSec < 100 ||
      f->nSamplesPerSec > 200000 || f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign)
    return DSERR_BADFORMAT;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
      desc->dwBufferBytes % f->nBlockAlign != 0)
    return DSERR_INVALIDPARAM;
  HRESULT error = DS_OK;
  // SoundBuffer::Create takes mutex_ itself through Enter and the mutex is not recursive, so it is
  // locked here only afterwards.
  SoundBuffer* made = SoundBuffer::Create(this, *desc, error);
  if (made == nullptr) return error;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(made);
  }
  *buffer = made;
  return DS_OK;
}

// The lock moves out to the caller and lasts as long as the returned object. Entering again on the
// same thread meanwhile would deadlock.
std::unique_lock<std::mutex> Device::Enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  PumpLocked();
  return lock;
}

void Device::Forget(SoundBuffer* buffer) { std::erase(buffers_, buffer); }

void Device::PumpLocked() {
  ContextScope scope(context_);
  if (kind_ == Kind::kLoopback) {
    // Subtracting as DWORD stays right when the clock wraps: opened at 0xFFFFFFF0 and read at 0x10
    // gives 32 ms.
    const std::uint64_t elapsedMs = static_cast<DWORD>(timeGetTime() - openedAt_);
    // Counted from the opening rather than from the last pump, so rounding does not add up: 250 ms
    // at 44100 Hz is 11025 frames, rendered as 25 slices of 441.
    const std::uint64_t due = elapsedMs * static_cast<std::uint64_t>(rate_) / 1000;
    const std::uint64_t slice = std::max(1, rate_ / 100);
    // Slices of 10 ms with a refill before each, so a long step of the clock
    // never runs a source dry.
    while (renderedFrames_ < due) {
      for (SoundBuffer* b : buffers_) b->Pump();
      const std::uint64_t n = std::min(slice, due - renderedFrames_);
      const std::size_t at = rendered_.size();
      rendered_.resize(at + n * 2);
      alcRenderSamplesSOFT(device_, rendered_.data() + at, static_cast<ALCsizei>(n));
      renderedFrames_ += n;
    }
  }
  for (SoundBuffer* b : buffers_) b->Pump();
}

// Pumps first, so the frames due up to now are included. renderedFrames_ is not reset, so the next
// call carries on where this one ended.
std::vector<float> Device::TakeRendered() {
  std::lock_guard<std::mutex> lock(mutex_);
  PumpLocked();
  return std::exchange(rendered_, {});
}

}  // namespace dsound::detail
