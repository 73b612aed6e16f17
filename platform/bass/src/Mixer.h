// The mixer's state behind the library calls: the OpenAL Soft device and
// context, the handle tables and the 3D listener. One mutex guards all of it;
// the feeder thread of a real device takes it too.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bass/bass.h"

namespace bass {

class Channel;

struct Sample {
  DWORD flags = 0;
  DWORD max = 1;
  int rate = 0;
  int channels = 0;  // of the data as reported
  std::uint64_t frames = 0;
  ALuint buffer = 0;  // as it plays: stereo for 2D, mono for 3D
  std::vector<DWORD> channelHandles;
};

struct Listener {
  BASS_3DVECTOR position{0, 0, 0};
  BASS_3DVECTOR velocity{0, 0, 0};
  BASS_3DVECTOR front{0, 0, 1};
  BASS_3DVECTOR top{0, 1, 0};
};

struct Factors {
  float distance = 1.0f;  // metres per unit
  float rolloff = 1.0f;
  float doppler = 1.0f;
};

struct Mixer {
  bool Initialised() const { return context != nullptr; }
  DWORD NewHandle();
  Channel* FindChannel(DWORD handle);
  Sample* FindSample(DWORD handle);
  // Erases a channel and its handle; sample channels leave their sample's list.
  void EraseChannel(DWORD handle);
  void EraseSample(DWORD handle);
  // Feeds every stream and notes the channels that have ended.
  void ServiceAll();
  void Apply3D();
  void Shutdown();

  std::mutex mutex;
  DWORD maxVolume = 100;
  bool loopbackWanted = false;

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool has3D = false;
  bool paused = false;
  bool directChannels = false;
  int rate = 44100;
  DWORD volume = 0;
  Listener listener;
  Factors factors;
  DWORD lastHandle = 0;
  std::map<DWORD, std::unique_ptr<Sample>> samples;
  std::map<DWORD, std::unique_ptr<Channel>> channels;

  std::thread feeder;
  std::condition_variable wake;
  bool stopping = false;
};

Mixer& TheMixer();

// The calling thread's error code for BASS_ErrorGetCode.
void SetError(int code);
int GetError();

}  // namespace bass
