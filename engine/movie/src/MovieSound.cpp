/*
 * Prepares DirectSound output for movies around one function-local state that every function
 * reaches through Get(). OpenBuffer does the main work: it rewinds and silences a matching buffer,
 * or releases the old one, makes sure of the device and creates another. Playback is not started
 * here, and the device outlives buffer changes until ShutdownMovieSound lets both go.
 */
#include "MovieSound.h"

#include <algorithm>

#include "kengine/movie/MovieDecoder.h"
#include "kengine/movie/MoviePlayer.h"

namespace KEngine {
namespace movie_sound {
namespace {

// At program end the buffer is stopped and released and the device let go.
struct Owner {
  State state;
  // The state member is still alive while this body runs, so the shutdown can reach it through
  // Get().
  ~Owner() { ShutdownMovieSound(); }
};

void ReleaseBuffer(State& s) {
  if (s.buffer != nullptr) {
    s.buffer->Stop();
    s.buffer->Release();
    s.buffer = nullptr;
  }
  s.staging.clear();
  s.staging.shrink_to_fit();
  s.halfSize = 0;
  s.channels = 0;
  s.rate = 0;
  s.bytesPerSecond = 1;
}

}  // namespace

State& Get() {
  static Owner owner;
  return owner.state;
}

bool EnsureDevice() {
  State& s = Get();
  if (s.device != nullptr) return true;
  if (DirectSoundCreate8(nullptr, &s.device, nullptr) != DS_OK) {
    s.device = nullptr;
    return false;
  }
  if (s.device->SetCooperativeLevel(movieHost.mainWindow, DSSCL_PRIORITY) != DS_OK) {
    s.device->Release();
    s.device = nullptr;
    return false;
  }
  return true;
}

bool OpenBuffer(int channels, int rate) {
  State& s = Get();
  if (s.buffer != nullptr && !s.staging.empty() && s.halfSize != 0 && s.channels == channels && s.rate == rate) {
    s.buffer->Stop();
    s.buffer->SetCurrentPosition(0);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Locking from offset 0 over both halves does not wrap, so the first region covers the whole
    // buffer and the second needs no clearing.
    if (s.buffer->Lock(0, s.halfSize * 2, &p1, &n1, &p2, &n2, 0) == DS_OK) {
      std::fill_n(static_cast<std::uint8_t*>(p1), n1, 0);
      s.buffer->Unlock(p1, n1, p2, n2);
    }
    std::fill(s.staging.begin(), s.staging.end(), 0);
    return true;
  }
  // Released before the steps that can fail: after a false return no old buffer or format is left
  // in the state.
  ReleaseBuffer(s);
  if (!EnsureDevice()) return false;
  // The buffer takes 16-bit PCM of one or two channels at a sane rate.
  if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000) return false;
  // For 48000 Hz stereo: align 4, 192000 bytes per second, 384000 bytes in the buffer and 192000
  // in each half. At the upper limits the product 1000 * 768000 * 2 still fits in 32 bits.
  const WORD align = static_cast<WORD>(channels * 2);
  const DWORD bytesPerSecond = static_cast<DWORD>(rate) * align;
  WAVEFORMATEX format{WAVE_FORMAT_PCM, static_cast<WORD>(channels), static_cast<DWORD>(rate), bytesPerSecond,
                      align, 16, 0};
  // Two halves of 1000 ms each.
  const DWORD bufferBytes = 1000 * bytesPerSecond * 2 / 1000;
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC),
                    DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
                        DSBCAPS_LOCSOFTWARE,
                    bufferBytes,
                    0,
                    &format,
                    DS3DALG_NO_VIRTUALIZATION};
  IDirectSoundBuffer* buffer = nullptr;
  if (s.device->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return false;
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  buffer->SetVolume(DSBVOLUME_MAX);
  s.buffer = buffer;
  s.halfSize = bufferBytes / 2;
  s.staging.assign(s.halfSize, 0);
  s.channels = channels;
  s.rate = rate;
  s.bytesPerSecond = bytesPerSecond;
  return true;
}

}  // namespace movie_sound

void ShutdownMovieSound() {
  movie_sound::State& s = movie_sound::Get();
  movie_sound::ReleaseBuffer(s);
  if (s.device != nullptr) {
    s.device->Release();
    s.device = nullptr;
  }
}

}  // namespace KEngine
