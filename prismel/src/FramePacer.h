// Holds a window's frames to the display's rate. A present that waits for the
// vertical blank paces itself; where the blank is not waited for (a software
// GL, a virtual display, a driver that ignores the swap interval) the present
// returns at once, and the remainder of the refresh period is slept away to a
// deadline on the monotonic clock: one sleep per frame, never a spin.
#pragma once
#include <cstdint>

namespace prismel {

using Nanoseconds = std::int64_t;

// The time the pacer reads and the one way it waits.
class PaceClock {
 public:
  virtual ~PaceClock() = default;
  virtual Nanoseconds Now() = 0;
  // Returns at `deadline` (monotonic), not before.
  virtual void SleepUntil(Nanoseconds deadline) = 0;
};

// The process's monotonic clock and an absolute sleep on it.
PaceClock& MonotonicClock();

// One refresh of a display of `hertz`; a rate that is not known (0, or
// nonsense) counts as 60.
Nanoseconds RefreshPeriod(int hertz);

class FramePacer {
 public:
  explicit FramePacer(PaceClock& clock) : clock_(&clock) {}

  // Called as each present returns, with the display's refresh period. The
  // deadline, when one was slept to; 0 when the frame was not held back.
  Nanoseconds Presented(Nanoseconds period);

 private:
  PaceClock* clock_;
  Nanoseconds period_ = 0;
  Nanoseconds next_ = 0;  // when the next present is due; 0 before the first
};

}  // namespace prismel
