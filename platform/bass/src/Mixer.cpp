/*
 * Keeps the single mixer's samples and channels in two tables that share one run of handles, and
 * applies the listener's settings. Channels and samples refer to each other by handle, so both
 * erase functions keep the two sides in step. Shutdown takes everything down in order of
 * dependence and resets the flags.
 */
#include "Mixer.h"

#include <AL/alext.h>

#include <new>

#include "Channel.h"

namespace bass {
namespace {

// One per thread, so a thread reads back only the errors it set itself.
thread_local int lastError = BASS_OK;

void ListenerVector(ALenum what, const BASS_3DVECTOR& v, float scale) {
  alListener3f(what, v.x * scale, v.y * scale, -v.z * scale);
}

}  // namespace

void SetError(int code) { lastError = code; }
int GetError() { return lastError; }

// Never destroyed: engine objects that outlive main's statics may still call in.
Mixer& TheMixer() {
  alignas(Mixer) static unsigned char storage[sizeof(Mixer)];
  static Mixer* mixer = ::new (storage) Mixer();
  return *mixer;
}

DWORD Mixer::NewHandle() {
  do {
    // Counts on past freed handles, and after wrapping skips 0 and those still in use.
    ++lastHandle;
  } while (lastHandle == 0 || samples.contains(lastHandle) || channels.contains(lastHandle));
  return lastHandle;
}

Channel* Mixer::FindChannel(DWORD handle) {
  auto it = channels.find(handle);
  return it == channels.end() ? nullptr : it->second.get();
}

Sample* Mixer::FindSample(DWORD handle) {
  auto it = samples.find(handle);
  return it == samples.end() ? nullptr : it->second.get();
}

void Mixer::EraseChannel(DWORD handle) {
  auto it = channels.find(handle);
  if (it == channels.end()) return;
  if (Sample* sample = FindSample(it->second->SampleHandle())) std::erase(sample->channelHandles, handle);
  channels.erase(it);
}

void Mixer::EraseSample(DWORD handle) {
  Sample* sample = FindSample(handle);
  if (sample == nullptr) return;
  // Walks a copy, because EraseChannel removes each handle from the original list. The channels go
  // first, as OpenAL will not delete a buffer still attached to a source.
  for (DWORD h : std::vector<DWORD>(sample->channelHandles)) EraseChannel(h);
  alDeleteBuffers(1, &sample->buffer);
  samples.erase(handle);
}

void Mixer::ServiceAll() {
  for (auto& [handle, channel] : channels) channel->Service();
}

void Mixer::Apply3D() {
  if (!has3D) return;
  ListenerVector(AL_POSITION, listener.position, factors.distance);
  ListenerVector(AL_VELOCITY, listener.velocity, factors.distance);
  const BASS_3DVECTOR& f = listener.front;
  const BASS_3DVECTOR& t = listener.top;
  // OpenAL takes front then top as six floats; they are directions, so only z is flipped.
  const ALfloat orientation[6] = {f.x, f.y, -f.z, t.x, t.y, -t.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alDopplerFactor(factors.doppler);
  for (auto& [handle, channel] : channels) channel->Apply3D();
}

void Mixer::Shutdown() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  // The lock is released before joining, since holding it would block a feeder waiting for the
  // mutex.
  if (feeder.joinable()) feeder.join();
  std::lock_guard lock(mutex);
  stopping = false;
  // Channel destructors make OpenAL calls, so they must run while the context is current, and
  // before the sample buffers are deleted.
  channels.clear();
  for (auto& [handle, sample] : samples) alDeleteBuffers(1, &sample->buffer);
  samples.clear();
  if (context) {
    // A context has to stop being current before it can be destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    context = nullptr;
  }
  if (device) {
    alcCloseDevice(device);
    device = nullptr;
  }
  loopback = false;
  has3D = false;
  paused = false;
}

}  // namespace bass
