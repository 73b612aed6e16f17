// The scripted speaker mixer: one device with one speaker line and its volume
// control, kept in memory. See win32/headless_mixer.h.
#include <cstring>
#include <set>

#include "win32/headless_mixer.h"

namespace headless::mixer {
namespace {

constexpr DWORD kSpeakerLine = 0xFFFF0000u;
constexpr DWORD kVolumeControl = 1;

// Everything the mixer calls share. Reset replaces it as a whole, so handles opened before a reset
// are no longer open and numbering starts over.
struct State {
  Script script;
  std::set<HMIXER> open;
  // Counts up with each successful open and is not reused before a reset, so a closed handle stays
  // invalid.
  std::uintptr_t nextHandle = 0x4D00;
  int writes = 0;
};

// Built at the first call, so it does not depend on the order of static initialisation.
State& Get() {
  static State state;
  return state;
}

// The step's number is the index into the script's table of failures.
bool Failing(Step step) { return Get().script.failing[static_cast<int>(step)]; }

bool IsOpen(HMIXEROBJ object) { return Get().open.count(reinterpret_cast<HMIXER>(object)) != 0; }

// The single-value details of the volume control, or null when the record
// does not describe them.
MIXERCONTROLDETAILS_UNSIGNED* VolumeDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, MMRESULT& error) {
  // This preset error serves both the record check just below and the value check at the end. In
  // between, the handle is tested before the control, so a closed handle is reported even when the
  // control ID is wrong as well.
  error = MMSYSERR_INVALPARAM;
  if (details == nullptr || details->cbStruct != sizeof(MIXERCONTROLDETAILS)) return nullptr;
  if (!IsOpen(mixer)) {
    error = MMSYSERR_INVALHANDLE;
    return nullptr;
  }
  if (details->dwControlID != kVolumeControl || !Get().script.hasSpeakers) {
    error = MIXERR_INVALCONTROL;
    return nullptr;
  }
  // The line reports two channels, but the volume is one number, so only the form with a single
  // value for all channels is accepted.
  if (details->cChannels != 1 || details->cbDetails != sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
      details->paDetails == nullptr)
    return nullptr;
  error = MMSYSERR_NOERROR;
  return static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
}

}  // namespace

void Reset() { Get() = State{}; }
// Hands out the live script: a change through the reference affects the next mixer call. Reset
// assigns in place, so the reference stays valid and then shows the fresh script.
Script& Current() { return Get().script; }
void Fail(Step step, bool fail) { Get().script.failing[static_cast<int>(step)] = fail; }
int OpenHandles() { return static_cast<int>(Get().open.size()); }
int VolumeWrites() { return Get().writes; }

}  // namespace headless::mixer

using namespace headless::mixer;

UINT mixerGetNumDevs() { return Get().script.deviceCount; }

MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  // The caller's handle is already null here, so a failed open leaves no stale value in it. With
  // one device, only id 0 passes.
  if (id >= Get().script.deviceCount) return MMSYSERR_BADDEVICEID;
  if (Failing(Step::kOpen)) return MMSYSERR_ERROR;
  HMIXER handle = reinterpret_cast<HMIXER>(Get().nextHandle++);
  Get().open.insert(handle);
  *mixer = handle;
  return MMSYSERR_NOERROR;
}

// erase returns how many handles it removed, so closing the same handle twice fails the second
// time.
MMRESULT mixerClose(HMIXER mixer) { return Get().open.erase(mixer) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE; }

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size) {
  if (caps == nullptr || size != sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  // An open handle may stand for its device, as in WinMM.
  const bool byHandle = Get().open.count(reinterpret_cast<HMIXER>(id)) != 0;
  if (!byHandle && id >= Get().script.deviceCount) return MMSYSERR_BADDEVICEID;
  // A scripted failure comes after the argument checks, so a bad argument reports its own error
  // even while this step is set to fail.
  if (Failing(Step::kCaps)) return MMSYSERR_ERROR;
  std::memset(caps, 0, sizeof(*caps));
  // The copy stops one short of the array, and the memset above supplies the terminator.
  std::strncpy(caps->szPname, "Scripted mixer", MAXPNAMELEN - 1);
  caps->cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  if (line == nullptr || line->cbStruct != sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  if (!IsOpen(mixer)) return MMSYSERR_INVALHANDLE;
  // The low four bits select the kind of query; the other flag bits are ignored.
  if ((flags & 0xF) != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALPARAM;
  if (Failing(Step::kLineInfo)) return MMSYSERR_ERROR;
  if (line->dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS || !Get().script.hasSpeakers)
    return MIXERR_INVALLINE;
  line->dwDestination = 0;
  line->dwLineID = kSpeakerLine;
  line->cChannels = 2;
  line->cControls = 1;
  // The record is not cleared first, so fields not set here keep the caller's values. The name is
  // short enough for strncpy to write its terminator.
  std::strncpy(line->szShortName, "Speakers", sizeof(line->szShortName) - 1);
  std::strncpy(line->szName, "Speakers", sizeof(line->szName) - 1);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  if (controls == nullptr || controls->cbStruct != sizeof(MIXERLINECONTROLSA)) return MMSYSERR_INVALPARAM;
  if (!IsOpen(mixer)) return MMSYSERR_INVALHANDLE;
  // A query by type returns a single control, so the caller's array must hold exactly one record
  // of the expected size.
  if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls->cControls != 1 ||
      controls->cbmxctrl != sizeof(MIXERCONTROLA) || controls->pamxctrl == nullptr)
    return MMSYSERR_INVALPARAM;
  if (Failing(Step::kLineControls)) return MMSYSERR_ERROR;
  if (controls->dwLineID != kSpeakerLine || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
    return MIXERR_INVALCONTROL;
  MIXERCONTROLA& c = *controls->pamxctrl;
  std::memset(&c, 0, sizeof(c));
  c.cbStruct = sizeof(c);
  c.dwControlID = kVolumeControl;
  c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  std::strncpy(c.szName, "Volume", sizeof(c.szName) - 1);
  c.Bounds.dwMinimum = Get().script.minimum;
  c.Bounds.dwMaximum = Get().script.maximum;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  MMRESULT error = MMSYSERR_NOERROR;
  MIXERCONTROLDETAILS_UNSIGNED* value = VolumeDetails(mixer, details, error);
  if (value == nullptr) return error;
  // Tested after VolumeDetails, and before the caller's value is touched.
  if (Failing(Step::kGetDetails)) return MMSYSERR_ERROR;
  value->dwValue = Get().script.volume;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  MMRESULT error = MMSYSERR_NOERROR;
  MIXERCONTROLDETAILS_UNSIGNED* value = VolumeDetails(mixer, details, error);
  if (value == nullptr) return error;
  if (Failing(Step::kSetDetails)) return MMSYSERR_ERROR;
  Get().script.volume = value->dwValue;
  // Counts a write even when the volume is unchanged; a refused or failing call returns earlier
  // and alters neither.
  ++Get().writes;
  return MMSYSERR_NOERROR;
}
