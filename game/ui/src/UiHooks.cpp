/*
 * Turns relative mouse events into absolute positions and button changes on the shared input
 * object.
 */
#include "game/ui/UiHooks.h"

#include <limits>

#include "kengine/input/KInput.h"

namespace fennicks::game {
namespace {

std::int32_t AddClamped(std::int32_t a, std::int32_t b) {
  // Added in 64 bits because the 32-bit sum could overflow; 2147483647 + 1 stays 2147483647.
  const std::int64_t s = std::int64_t(a) + b;
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return std::int32_t(s);
}

}  // namespace

void MouseEventToInput(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  using KEngine::input;
  // Moved first, so buttons in the same event act at the new position.
  if (flags & kMouseMove) input.SetMousePosition(AddClamped(input.mouseX, dx), AddClamped(input.mouseY, dy));
  if (flags & kMouseLeftDown) input.OnKeyDown(KEngine::kKeyMouseLeft);
  if (flags & kMouseLeftUp) input.OnKeyUp(KEngine::kKeyMouseLeft);
}

}  // namespace fennicks::game
