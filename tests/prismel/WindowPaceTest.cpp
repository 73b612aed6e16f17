// Frames drawn into a window are paced to the display's rate. Under SDL's
// offscreen driver a present never waits for a vertical blank, so the device
// holds frames back itself: what it did is in the journal's "Present" calls
// (the refresh period it paced to, the deadline it slept to or 0). Headless
// frames are neither shown nor paced.
#include <SDL.h>

#include <vector>

#include "DrawFixture.h"
#include "WindowFixture.h"

using namespace KEngine;
using namespace prismel_test;

namespace {

using WindowPace = InWindow<DrawTest>;

// One refresh of the window's display: 60 Hz where SDL knows no rate.
double ExpectedPeriod() {
  SDL_DisplayMode mode{};
  const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20 && mode.refresh_rate <= 1000
                     ? mode.refresh_rate
                     : 60;
  return double(1'000'000'000 / hz);
}

TEST_F(WindowPace, PresentsThatReturnAtOnceAreHeldToTheRefreshDeadlines) {
  constexpr int kFrames = 12;
  for (int i = 0; i < kFrames; ++i) device->Render(nullptr, nullptr, nullptr, {}, nullptr);
  std::vector<const prismel::Call*> presents;
  for (const prismel::Call& c : journal().calls)
    if (c.op == "Present") presents.push_back(&c);
  ASSERT_EQ(presents.size(), std::size_t(kFrames)) << "every window frame is presented and paced";
  int held = 0;
  double lastDeadline = 0;
  for (const prismel::Call* p : presents) {
    ASSERT_EQ(p->args.size(), 2u);
    EXPECT_EQ(p->args[0], ExpectedPeriod());
    const double deadline = p->args[1];
    if (deadline == 0) {
      lastDeadline = 0;  // not held: a late frame starts the pacing afresh
      continue;
    }
    ++held;
    if (lastDeadline != 0) EXPECT_EQ(deadline - lastDeadline, p->args[0]) << "held frames are one refresh apart";
    lastDeadline = deadline;
  }
  // An empty frame takes far less than a refresh: all but a late one are held.
  EXPECT_GE(held, kFrames / 2) << "the presents ran at the renderer's speed";
}

TEST_F(DrawTest, HeadlessFramesAreNeitherShownNorPaced) {
  for (int i = 0; i < 5; ++i) device->Render(nullptr, nullptr, nullptr, {}, nullptr);
  EXPECT_EQ(journal().Count("Render"), 5u);
  EXPECT_EQ(journal().Count("Present"), 0u);
}

}  // namespace
