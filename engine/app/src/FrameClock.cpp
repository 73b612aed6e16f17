#include "kengine/app/FrameClock.h"

namespace KEngine {

float FrameClock::Step(std::uint32_t now) {
  // Unsigned subtraction is the signed difference plus 2^32 when negative: a
  // step across the clock's wrap-around stays positive.
  const std::uint32_t elapsed = now - last_;
  last_ = now;
  float dt = static_cast<float>(elapsed * 0.001);
  if (dt > kMaxStep) dt = kMaxStep;
  float sum = dt;
  for (float h : history_) sum += h;
  for (std::size_t i = history_.size() - 1; i > 0; --i) history_[i] = history_[i - 1];
  history_[0] = dt;
  return sum * 0.125f;
}

}  // namespace KEngine
