// Frame-rate recording switches (Command+F11). The recorder's samples and files
// are written by the overlay, which builds on these.
#include "pellar_private.h"

void FPS_startRecording(const char*) {
  PellarLock lock;
  pellaroptions.recording = 1;
  pellaroptions.markPeriod = 0;
}

void FPS_saveFramerateData() {
  PellarLock lock;
  pellaroptions.recording = 0;
}
