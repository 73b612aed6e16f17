// What the UI root needs of the platform and of later modules, reached through
// replaceable functions so that nothing links backwards.
#pragma once
#include <cstdint>
#include <functional>

namespace KEngine {
class RenderCanvas;
}

namespace fennicks::game {

// mouse_event flags the joystick pointer sends.
inline constexpr std::uint32_t kMouseMove = 0x0001, kMouseLeftDown = 0x0002, kMouseLeftUp = 0x0004;

struct UiHooks {
  // Shows or hides the system pointer (ShowCursor). Default: nothing.
  std::function<void(bool show)> showSystemCursor;
  // Sends a synthetic mouse event (mouse_event): relative move in pixels and
  // left-button flags. Default: applied to the engine's input directly.
  std::function<void(std::uint32_t flags, std::int32_t dx, std::int32_t dy)> mouseEvent;
  // The debug overlay, drawn after everything else. Default: nothing.
  std::function<void(KEngine::RenderCanvas*)> drawDebugOverlay;
};

inline UiHooks uiHooks;

// The default of mouseEvent: moves KEngine::input's pointer and presses or
// releases its left button.
void MouseEventToInput(std::uint32_t flags, std::int32_t dx, std::int32_t dy);

}  // namespace fennicks::game
