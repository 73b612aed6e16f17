// A label that tells the width its margins add to its text, for sizing a
// label to what it shows.
#pragma once
#include <cstdint>

#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

class HudLabel : public KEngine::GuiLabel {
 public:
  std::int32_t MarginWidth() const { return leftMargin + rightMargin; }
};

}  // namespace fennicks::game
