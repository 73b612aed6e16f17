// The device choice the control functions set for the next DirectSoundCreate8.
#pragma once
#include <AL/alc.h>

namespace dsound::detail {

enum class ChoiceKind { kDefault, kGiven, kLoopback, kNone };

struct Choice {
  ChoiceKind kind = ChoiceKind::kDefault;
  ALCdevice* device = nullptr;
  int rate = 44100;
};

Choice CurrentChoice();

}  // namespace dsound::detail
