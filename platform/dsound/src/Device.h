// The OpenAL side of the stand-in: one device object per IDirectSound8, with
// its own context, and the buffers made on it.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dsound.h"

namespace dsound::detail {

class SoundBuffer;

// Makes a context current for this thread for the scope (thread-local where
// OpenAL offers it, so another thread's context is left alone).
class ContextScope {
 public:
  explicit ContextScope(ALCcontext* context);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ALCcontext* previous_;
  bool threadLocal_;
};

class Device final : public IDirectSound8 {
 public:
  enum class Kind { kOwnedOutput, kGiven, kLoopback };

  // Null when OpenAL cannot open what the current choice names.
  static Device* Create();

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override;

  // Every call of a buffer runs under the device's lock, after a pump.
  std::unique_lock<std::mutex> Enter();
  ALCcontext* Context() const { return context_; }
  void Forget(SoundBuffer* buffer);  // under the lock
  // Renders the loopback frames due (pumping the buffers between slices) or,
  // on a real device, refills the buffers. Under the lock.
  void PumpLocked();
  std::vector<float> TakeRendered();

 private:
  Device(Kind kind, ALCdevice* device, ALCcontext* context, int rate);
  ~Device();
  void StreamLoop();

  Kind kind_;
  ALCdevice* device_;
  ALCcontext* context_;
  int rate_;
  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::vector<SoundBuffer*> buffers_;
  // Loopback: the clock at opening and the frames rendered since.
  DWORD openedAt_ = 0;
  std::uint64_t renderedFrames_ = 0;
  std::vector<float> rendered_;
  // Real output: the streaming thread.
  std::thread streamer_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

// The device the control functions of dsound/openal.h speak about: the open
// loopback device, if any.
Device*& LoopbackDevice();
std::atomic<int>& LiveCount();

}  // namespace dsound::detail
