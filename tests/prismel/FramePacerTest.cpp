// The pacing of a window's presents, on a clock the test moves: where a
// present returns at once it sleeps, once a frame, to the next refresh
// deadline; where the present waits for the blank itself, or the frame was
// slow, it does not hold the frame back. The deadlines are the arithmetic of
// the refresh period, done by hand.
#include <gtest/gtest.h>

#include <vector>

#include "FramePacer.h"

using namespace prismel;

namespace {

constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds k60Hz = 16'666'666;  // 10^9 / 60, rounded down

// Time moves only when the test says so, or when the pacer sleeps; every
// read and every sleep is counted.
class StepClock final : public PaceClock {
 public:
  Nanoseconds Now() override {
    ++reads;
    return now;
  }
  void SleepUntil(Nanoseconds deadline) override {
    sleeps.push_back(deadline);
    if (deadline > now) now = deadline;
  }
  Nanoseconds now = 1'000 * kMs;
  int reads = 0;
  std::vector<Nanoseconds> sleeps;
};

TEST(FramePacer, RefreshPeriodIsTheDisplaysOrSixtyHertz) {
  struct Case {
    int hertz;
    Nanoseconds period;
  };
  const Case cases[] = {{60, k60Hz}, {75, 13'333'333}, {144, 6'944'444}, {50, 20 * kMs},
                        {0, k60Hz},  {-1, k60Hz},      {5, k60Hz},        {100000, k60Hz}};
  for (const Case& c : cases) EXPECT_EQ(RefreshPeriod(c.hertz), c.period) << c.hertz << " Hz";
}

// A present that does not wait for the blank, 3 ms of drawing a frame: from
// the second frame on each present is held to one period after the one
// before, by one sleep to that deadline and one read of the clock a frame.
TEST(FramePacer, APresentThatReturnsAtOnceSleepsToTheNextRefresh) {
  StepClock clock;
  FramePacer pacer(clock);
  const Nanoseconds start = clock.now;
  EXPECT_EQ(pacer.Presented(k60Hz), 0) << "the first frame has no deadline yet";
  for (int frame = 1; frame <= 10; ++frame) {
    clock.now += 3 * kMs;  // drawing and a present that returns at once
    const Nanoseconds deadline = start + frame * k60Hz;
    EXPECT_EQ(pacer.Presented(k60Hz), deadline) << "frame " << frame;
    EXPECT_EQ(clock.now, deadline);
  }
  ASSERT_EQ(clock.sleeps.size(), 10u);
  EXPECT_EQ(clock.reads, 11) << "the clock is read once a present: nothing spins on it";
}

// A present that waits for the blank returns a period after the one before,
// give or take its jitter, and is not held back: the beat follows it.
TEST(FramePacer, APresentThatWaitsForTheBlankIsNotHeldBack) {
  StepClock clock;
  FramePacer pacer(clock);
  pacer.Presented(k60Hz);
  for (const Nanoseconds jitter : {Nanoseconds(0), kMs, -kMs, 2 * kMs, -2 * kMs, 2 * kMs}) {
    clock.now += k60Hz + jitter;
    EXPECT_EQ(pacer.Presented(k60Hz), 0) << "jitter " << jitter;
  }
  EXPECT_TRUE(clock.sleeps.empty());
  // The beat followed the last present: a frame that returns at once now
  // sleeps to one period after it.
  const Nanoseconds last = clock.now;
  clock.now += kMs;
  EXPECT_EQ(pacer.Presented(k60Hz), last + k60Hz);
}

// A frame the machine delayed is not held, and the beat holds: the next
// deadline is where it would have been. A frame a whole refresh late or
// more starts the beat afresh from itself, without a burst to catch up.
TEST(FramePacer, ALateFrameIsNotHeldAndKeepsTheRate) {
  StepClock clock;
  FramePacer pacer(clock);
  const Nanoseconds start = clock.now;
  pacer.Presented(k60Hz);
  clock.now = start + k60Hz + 5 * kMs;  // five milliseconds late
  EXPECT_EQ(pacer.Presented(k60Hz), 0);
  clock.now += kMs;
  EXPECT_EQ(pacer.Presented(k60Hz), start + 2 * k60Hz) << "the beat of the first frame";
  clock.now += 50 * kMs;  // a slow frame
  EXPECT_EQ(pacer.Presented(k60Hz), 0);
  const Nanoseconds slow = clock.now;
  clock.now += 2 * kMs;
  EXPECT_EQ(pacer.Presented(k60Hz), slow + k60Hz) << "paced from the slow frame on";
  EXPECT_EQ(clock.sleeps.size(), 2u);
}

// A display of another rate (the window moved, the mode changed) paces at
// its own period from the next frame on.
TEST(FramePacer, ANewRefreshPeriodStartsAfresh) {
  StepClock clock;
  FramePacer pacer(clock);
  pacer.Presented(k60Hz);
  clock.now += kMs;
  pacer.Presented(k60Hz);
  const Nanoseconds k75Hz = RefreshPeriod(75);
  clock.now += kMs;
  EXPECT_EQ(pacer.Presented(k75Hz), 0);
  const Nanoseconds anchor = clock.now;
  clock.now += kMs;
  EXPECT_EQ(pacer.Presented(k75Hz), anchor + k75Hz);
}

// The real clock sleeps to its deadline and not before it.
TEST(FramePacer, TheMonotonicClockSleepsToItsDeadline) {
  PaceClock& clock = MonotonicClock();
  const Nanoseconds deadline = clock.Now() + 2 * kMs;
  clock.SleepUntil(deadline);
  EXPECT_GE(clock.Now(), deadline);
}

}  // namespace
