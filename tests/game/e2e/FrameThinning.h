// While a level is played, the render device draws only every n-th frame: the
// software renderer makes a scratch surface for every blended triangle, which
// under the sanitizers' allocator costs tens of milliseconds a frame. Menus,
// loading and the screens between levels are drawn every frame.
#pragma once
#include <cstdint>

namespace e2e {

// Four drawn frames a second of play.
inline constexpr std::int32_t kLevelDrawInterval = 15;

// Puts a device in front of the rig's (after GameRig::Start); it goes with
// the device at shutdown.
void DrawEveryNthLevelFrame(std::int32_t n);

}  // namespace e2e
