// The stand-in's own controls (dsound/openal.h) and DirectSoundCreate8.
#include "Choice.h"
#include "Device.h"
#include "dsound/openal.h"

namespace dsound {
namespace {

// The one choice behind all the Use functions. It stays in force until another of them replaces
// it, and being a local static it is ready on first use.
detail::Choice& Current() {
  static detail::Choice choice;
  return choice;
}

}  // namespace

void UseDefaultDevice() { Current() = detail::Choice{}; }

void UseDevice(ALCdevice* device) { Current() = detail::Choice{detail::ChoiceKind::kGiven, device, 44100}; }

// A refused call leaves the earlier choice in place. The rate must lie within 8000 to 192000.
bool UseLoopback(int rate) {
  if (rate < 8000 || rate > 192000) return false;
  if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return false;
  Current() = detail::Choice{detail::ChoiceKind::kLoopback, nullptr, rate};
  return true;
}

void UseNoDevice() { Current() = detail::Choice{detail::ChoiceKind::kNone, nullptr, 44100}; }

// Does nothing when no loopback device is open.
void Pump() {
  if (detail::Device* d = detail::LoopbackDevice()) d->Enter();
}

std::vector<float> TakeRendered() {
  detail::Device* d = detail::LoopbackDevice();
  return d != nullptr ? d->TakeRendered() : std::vector<float>{};
}

int LiveObjects() { return detail::LiveCount(); }

}  // namespace dsound

namespace dsound::detail {
// Returns a copy, so a later Use call cannot change a choice already taken.
Choice CurrentChoice() { return dsound::Current(); }
}  // namespace dsound::detail

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, void* outer) {
  // Checked first because the result pointer is cleared next; every later failure then leaves the
  // caller with null.
  if (sound == nullptr) return DSERR_INVALIDPARAM;
  *sound = nullptr;
  if (outer != nullptr) return DSERR_INVALIDPARAM;
  // Only the default playback device has a GUID-less name here.
  if (device != nullptr) return DSERR_NODRIVER;
  dsound::detail::Device* made = dsound::detail::Device::Create();
  if (made == nullptr) return DSERR_NODRIVER;
  *sound = made;
  return DS_OK;
}
