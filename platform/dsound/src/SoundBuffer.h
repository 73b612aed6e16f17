// One DirectSound buffer: a ring of PCM bytes that an OpenAL streaming source
// plays by queueing short copies of the bytes ahead of the play cursor.
#pragma once
#include <deque>
#include <vector>

#include "Device.h"

namespace dsound::detail {

class SoundBuffer final : public IDirectSoundBuffer {
 public:
  // Null (with `error` set) when OpenAL cannot make the source.
  static SoundBuffer* Create(Device* device, const DSBUFFERDESC& desc, HRESULT& error);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
  HRESULT GetStatus(DWORD* status) override;
  HRESULT GetVolume(LONG* volume) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2, DWORD* bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;

  // Takes back the copies played, queues the bytes ahead and restarts a
  // source that ran dry. Under the device lock, its context current.
  void Pump();

 private:
  SoundBuffer(Device* device, const DSBUFFERDESC& desc, ALuint source);
  ~SoundBuffer();
  DWORD CursorLocked();
  void StartLocked();
  void StopLocked();

  Device* device_;
  std::atomic<ULONG> refs_{1};
  std::vector<std::uint8_t> ring_;
  DWORD flags_;
  ALenum format_;
  ALsizei rate_;
  DWORD blockAlign_;
  DWORD chunkBytes_;      // one queued copy: about 10 ms
  DWORD lookaheadBytes_;  // queued ahead of the cursor: about 40 ms
  ALuint source_;
  std::vector<ALuint> spare_;    // OpenAL buffers not queued
  struct Queued {
    ALuint id;
    DWORD bytes;
  };
  std::deque<Queued> queued_;    // the queued copies, oldest first
  DWORD queuedBytes_ = 0;
  DWORD head_ = 0;       // ring offset of the oldest queued copy (the cursor's base)
  DWORD queueAt_ = 0;    // ring offset of the next copy to queue
  DWORD cursor_ = 0;     // the play cursor while stopped
  bool playing_ = false;
  bool looping_ = false;
  bool endQueued_ = false;  // the copy that ends the ring is queued
  LONG volume_ = 0;
};

}  // namespace dsound::detail
