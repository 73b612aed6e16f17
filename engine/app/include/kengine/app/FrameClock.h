// The main loop's frame clock: the time since the last pass from a wrapping
// millisecond clock, clamped, and smoothed over the last eight passes.
#pragma once
#include <array>
#include <cstdint>

namespace KEngine {

class FrameClock {
 public:
  static constexpr float kMaxStep = 0.1f;

  void Start(std::uint32_t now) { last_ = now; }
  // The value handed to the frame for a pass at `now` (milliseconds).
  float Step(std::uint32_t now);

 private:
  std::uint32_t last_ = 0;
  std::array<float, 7> history_{};  // the clamped steps of the seven passes before
};

}  // namespace KEngine
