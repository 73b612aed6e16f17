// The scripted speaker mixer behind win32/mmmixer.h, for tests. It lives in
// memory only: setting its volume changes nothing outside the process.
#pragma once
#include "win32/mmmixer.h"

namespace headless::mixer {

// Which call a script makes fail.
enum class Step { kOpen, kCaps, kLineInfo, kLineControls, kGetDetails, kSetDetails };

struct Script {
  UINT deviceCount = 0;  // none by default: callers work without a mixer
  DWORD volume = 0;      // the speaker volume control's value
  DWORD minimum = 0;
  DWORD maximum = 65535;
  bool hasSpeakers = true;
  bool failing[6] = {};  // indexed by Step
};

// Back to no mixer; open handles are forgotten.
void Reset();
Script& Current();
void Fail(Step step, bool fail = true);
// Handles opened and not yet closed.
int OpenHandles();
// Successful mixerSetControlDetails calls since the last Reset.
int VolumeWrites();

}  // namespace headless::mixer
