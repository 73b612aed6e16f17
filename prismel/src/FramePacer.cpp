#include "FramePacer.h"

#include <cerrno>
#include <ctime>

namespace prismel {
namespace {

constexpr Nanoseconds kSecond = 1'000'000'000;

class Monotonic final : public PaceClock {
 public:
  Nanoseconds Now() override {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Nanoseconds(t.tv_sec) * kSecond + t.tv_nsec;
  }
  void SleepUntil(Nanoseconds deadline) override {
    const timespec at{time_t(deadline / kSecond), long(deadline % kSecond)};
    // A signal cuts the sleep short; the deadline stays where it was.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  }
};

}  // namespace

PaceClock& MonotonicClock() {
  static Monotonic clock;
  return clock;
}

Nanoseconds RefreshPeriod(int hertz) {
  // Beyond these a reported rate is not a display's.
  if (hertz < 20 || hertz > 1000) hertz = 60;
  return kSecond / hertz;
}

Nanoseconds FramePacer::Presented(Nanoseconds period) {
  const Nanoseconds now = clock_->Now();
  if (period != period_) next_ = 0;
  period_ = period;
  // The jitter of a present that waits for the blank itself.
  const Nanoseconds margin = period / 8;
  if (next_ == 0 || now >= next_ + period) {
    // The first frame, or one a whole refresh late: the beat starts afresh
    // from it, with no burst of frames to catch up.
    next_ = now + period;
    return 0;
  }
  if (now < next_ - margin) {
    // Well before its deadline: this present did not wait for the blank.
    const Nanoseconds deadline = next_;
    clock_->SleepUntil(deadline);
    next_ += period;
    return deadline;
  }
  // On the beat, the present waited for the blank: the beat follows the
  // display. A little late: the next deadline stays on the beat, so that a
  // frame the machine delayed costs no frame of the rate.
  next_ = now <= next_ + margin ? now + period : next_ + period;
  return 0;
}

}  // namespace prismel
