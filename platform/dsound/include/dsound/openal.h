// Where the DirectSound stand-in plays: not part of the DirectSound interface.
// Each IDirectSound8 keeps its own OpenAL context on one device, so it can
// share that device with another user of OpenAL (each its own context).
#pragma once
#include <cstdint>
#include <vector>

#include <AL/alc.h>

namespace dsound {

// The next DirectSoundCreate8 opens OpenAL's default output device, the
// default. A streaming thread keeps it fed between calls.
void UseDefaultDevice();
// The next DirectSoundCreate8 makes its context on `device`, which the caller
// opened, renders and closes (after the last DirectSound object is gone).
void UseDevice(ALCdevice* device);
// The next DirectSoundCreate8 opens an OpenAL loopback device of stereo float
// frames at `rate`. It renders only as timeGetTime advances: each DirectSound
// call (or Pump) first renders every frame due since the device opened, so
// the play cursor moves on the clock a test drives. False when OpenAL has no
// loopback devices.
bool UseLoopback(int rate);
// No device at all: DirectSoundCreate8 fails as on a machine without sound.
void UseNoDevice();

// Renders what is due on the open loopback device.
void Pump();
// Interleaved stereo frames rendered so far by the loopback device, taken
// away; empty without one.
std::vector<float> TakeRendered();
// Live IDirectSound8 and IDirectSoundBuffer objects.
int LiveObjects();

}  // namespace dsound
