// The key table, listener rings, action maps and joystick polling.
#include <gtest/gtest.h>
#include <vector>
#include "LogFile.h"
#include "kengine/core/Log.h"
#include "kengine/input/KActionMap.h"
#include "kengine/input/KInput.h"
#include "win32/headless.h"

using namespace KEngine;

namespace {

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    input.Init();
  }
  void TearDown() override { headless::Reset(); }

  static std::vector<KeyEvent> Drain(KeyListener& l) {
    std::vector<KeyEvent> out;
    KeyEvent e;
    while (l.Read(e)) out.push_back(e);
    return out;
  }
};

TEST_F(Input, RepeatCountsUpAndReleaseResets) {
  KeyListener l;
  input.keyListeners.PushBack(&l);
  input.OnKeyDown('A');
  input.OnKeyDown('A');
  input.OnKeyDown('A');
  EXPECT_EQ(input.keys['A'], 3);
  input.OnKeyUp('A');
  EXPECT_EQ(input.keys['A'], 0);
  input.OnKeyDown(kKeyCount);  // out of range: ignored
  EXPECT_EQ(Drain(l), (std::vector<KeyEvent>{{'A', 1}, {'A', 2}, {'A', 2}, {'A', 0}}));
  input.OnKeyDown('B');
  input.ClearKeys();  // no event
  EXPECT_EQ(input.keys['B'], 0);
  EXPECT_EQ(Drain(l).size(), 1u);
}

TEST_F(Input, FullRingKeepsTheOldestAndNeverLooksEmpty) {
  KeyListener l;
  input.keyListeners.PushBack(&l);
  for (std::uint32_t n : {64u, 70u}) {
    for (std::uint32_t i = 0; i < n; ++i) input.PostKeyEvent(i, 1);
    auto seen = Drain(l);
    ASSERT_EQ(seen.size(), 63u) << n;
    EXPECT_EQ(seen.front().key, 0u);
    EXPECT_EQ(seen.back().key, 62u);
  }
  // After draining there is room again, wherever the positions stand.
  input.PostKeyEvent(7, 0);
  EXPECT_EQ(Drain(l), (std::vector<KeyEvent>{{7, 0}}));
}

TEST_F(Input, CharactersReachOnlyListenersWhoseRangeHoldsThem) {
  CharListener digits, all;
  digits.lowest = '0';
  digits.highest = '9';
  input.charListeners.PushBack(&digits);
  input.charListeners.PushBack(&all);
  for (char16_t c : {u'5', u'x', u'\u0416'}) input.OnChar(c);
  std::u16string d, a;
  char16_t c;
  while (digits.Read(c)) d += c;
  while (all.Read(c)) a += c;
  EXPECT_EQ(d, u"5");
  EXPECT_EQ(a, u"5x\u0416");
}

TEST_F(Input, ListenerLeavesTheListWhenDestroyed) {
  {
    KeyListener l;
    input.keyListeners.PushBack(&l);
    EXPECT_EQ(input.keyListeners.Count(), 1u);
  }
  EXPECT_EQ(input.keyListeners.Count(), 0u);
  input.PostKeyEvent(1, 1);  // nothing left to write into
}

TEST_F(Input, ActionMapModes) {
  KActionMap map;
  lastError = 7;
  EXPECT_TRUE(map.Bind(1, KActionMap::kPressed, 'A'));
  EXPECT_EQ(lastError, 0);
  map.Bind(2, KActionMap::kReleased, 'A');
  map.Bind(4, KActionMap::kHeld, 'A');
  map.Bind(8, KActionMap::kHeld, 'B');
  map.Bind(8, KActionMap::kHeld, 'C');
  map.Bind(16, 9, 'A');          // unknown mode: never active
  map.Bind(32, KActionMap::kPressed, 400);  // beyond the table: reads 0
  struct Step {
    void (*act)();
    bool pressed, released, held, either;
  };
  const Step steps[] = {
      {[] { input.OnKeyDown('A'); input.OnKeyDown('B'); }, true, false, false, false},
      {[] {}, false, false, true, true},                       // held from the second update
      {[] { input.OnKeyDown('A'); }, true, false, true, true},  // a repeat fires mode 0 again
      {[] { input.OnKeyUp('A'); }, false, true, false, true},
      {[] { input.OnKeyUp('B'); }, false, false, false, false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    map.Update();
    EXPECT_EQ(map.IsActive(1), steps[i].pressed) << i;
    EXPECT_EQ(map.IsActive(2), steps[i].released) << i;
    EXPECT_EQ(map.IsActive(4), steps[i].held) << i;
    EXPECT_EQ(map.IsActive(8), steps[i].either) << i;
    EXPECT_FALSE(map.IsActive(16));
    EXPECT_FALSE(map.IsActive(32));
  }
  EXPECT_FALSE(map.IsActive(99));
  EXPECT_EQ(map.Actions().front().id, 32);  // newest at the head
  map.Clear();
  EXPECT_TRUE(map.Actions().empty());
  EXPECT_TRUE(map.Bindings().empty());
}

// What the frames after a press see, one Poll and one Update a frame, for
// presses of every length: a tap whose release came before the next frame is
// that frame's press; a press that one frame alone saw is held once, at the
// next; a longer press is held from its second frame to its last, and each
// repeat fires mode 0 again.
TEST_F(Input, EveryPressCountsInTheFramesThatFollowIt) {
  struct Frame {
    std::vector<int> keys;  // before the frame: +1 a key-down of A, -1 a key-up
    bool pressed, released, held;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } const cases[] = {
      {"a tap inside one frame", {{{+1, -1}, true, false, false}, {{}, false, true, true}, {{}, false, false, false}}},
      {"a press one frame saw", {{{+1}, true, false, false}, {{-1}, false, true, true}, {{}, false, false, false}}},
      {"a held press with a repeat",
       {{{+1}, true, false, false},
        {{}, false, false, true},
        {{+1}, true, false, true},
        {{-1}, false, true, false},
        {{}, false, false, false}}},
      {"a tap and a new press inside one frame", {{{+1, -1, +1}, true, false, false}, {{}, false, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input.ClearKeys();
    input.Poll();
    KActionMap map;
    map.Bind(1, KActionMap::kPressed, 'A');
    map.Bind(2, KActionMap::kReleased, 'A');
    map.Bind(4, KActionMap::kHeld, 'A');
    map.Update();
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      for (int k : c.frames[i].keys) k > 0 ? input.OnKeyDown('A') : input.OnKeyUp('A');
      input.Poll();
      map.Update();
      EXPECT_EQ(map.IsActive(1), c.frames[i].pressed) << "frame " << i;
      EXPECT_EQ(map.IsActive(2), c.frames[i].released) << "frame " << i;
      EXPECT_EQ(map.IsActive(4), c.frames[i].held) << "frame " << i;
    }
  }
}

// A tap is that frame's alone, and leaving the window forgets it.
TEST_F(Input, ATapIsReadInItsFrameOnly) {
  input.OnKeyDown('A');
  input.OnKeyUp('A');
  EXPECT_EQ(input.FrameKey('A'), 0);  // the frame before it is still running
  input.Poll();
  EXPECT_EQ(input.Key('A'), 0);
  EXPECT_EQ(input.FrameKey('A'), 1);
  input.Poll();
  EXPECT_EQ(input.FrameKey('A'), 0);
  input.OnKeyDown('A');
  input.OnKeyDown('A');
  input.Poll();
  EXPECT_EQ(input.FrameKey('A'), 2);  // a held key reads its counter
  input.OnKeyUp('A');
  input.OnKeyDown('B');
  input.OnKeyUp('B');
  input.ClearKeys();
  input.Poll();
  EXPECT_EQ(input.FrameKey('A'), 0);
  EXPECT_EQ(input.FrameKey('B'), 0);
  EXPECT_EQ(input.FrameKey(kKeyCount), 0);
}

headless::JoystickScript& Pad(UINT id, UINT buttons, bool hat) {
  auto& j = headless::Joystick(id);
  j.caps.wXmin = j.caps.wYmin = 0;
  j.caps.wXmax = j.caps.wYmax = 65535;
  j.caps.wNumButtons = buttons;
  j.caps.wCaps = hat ? JOYCAPS_HASPOV : 0;
  std::memcpy(j.caps.szPname, "Pad with a name of exactly 32 ch", 32);  // unterminated
  j.state.dwXpos = j.state.dwYpos = 32767;
  j.state.dwPOV = JOY_POVCENTERED;
  return j;
}

TEST_F(Input, JoystickStickHatAndButtonsBecomeKeys) {
  headless::SetJoystickCount(3);
  auto& j0 = Pad(0, 4, true);
  auto& j1 = Pad(1, 2, false);
  auto& j2 = Pad(2, 2, false);
  input.Init();
  ASSERT_EQ(input.joysticks.Count(), 3u);
  EXPECT_EQ(input.joysticks[0].name.View(), "Pad with a name of exactly 32 ch");
  EXPECT_EQ(input.joysticks[0].hasHat, 1u);
  KeyListener l;
  input.keyListeners.PushBack(&l);

  // Half range 32767, dead zone 8191: 20000 is left (dx -12767), 30000 is centred.
  j0.state.dwXpos = 20000;
  j0.state.dwYpos = 30000;
  j0.state.dwPOV = 4500;
  j0.state.dwButtons = 0b1001;
  j1.state.dwButtons = 0b10;
  j2.state.dwYpos = 65535;
  input.Poll();
  EXPECT_EQ(Drain(l), (std::vector<KeyEvent>{{269, 1}, {272, 1}, {261, 1}, {265, 1}, {266, 1},  // joystick 0
                                             {310, 1},                                           // joystick 1 button 2
                                             {304, 1}}));                                        // joystick 2 down
  input.Poll();  // nothing changed: holding never repeats
  EXPECT_TRUE(Drain(l).empty());

  j0.state.dwPOV = JOY_POVCENTERED;
  j0.state.dwXpos = 30000;
  input.Poll();
  EXPECT_EQ(Drain(l), (std::vector<KeyEvent>{{261, 0}, {265, 0}, {266, 0}}));
  EXPECT_EQ(input.keys[261], 0);

  j0.posExResult = JOYERR_UNPLUGGED;  // skipped for this poll
  j0.state.dwButtons = 0;
  input.Poll();
  EXPECT_TRUE(Drain(l).empty());
}

TEST_F(Input, HatAnglesMapToDirectionBits) {
  headless::SetJoystickCount(1);
  auto& j = Pad(0, 0, true);
  input.Init();
  // Expected hat bits (up, right, down, left) for each angle.
  const std::pair<DWORD, std::uint32_t> table[] = {
      {0, 1}, {4500, 3}, {9000, 2}, {13500, 6}, {18000, 4}, {22500, 12}, {27000, 8}, {31500, 9}, {100, 0}, {0xFFFF, 0}};
  for (auto [angle, bits] : table) {
    j.state.dwPOV = angle;
    input.Poll();
    for (std::uint32_t b = 0; b < 4; ++b)
      EXPECT_EQ(input.keys[265 + b] != 0, ((bits >> b) & 1) != 0) << angle << " bit " << b;
  }
}

TEST_F(Input, SetUpStopsAtTheFirstUnpluggedJoystick) {
  LogFile log("input");
  headless::SetJoystickCount(0);
  input.Init();
  headless::SetJoystickCount(3);
  Pad(0, 1, false);
  headless::Joystick(1).plugged = false;
  Pad(2, 1, false).state.dwButtons = 1;
  input.Init();
  ASSERT_EQ(input.joysticks.Count(), 3u);
  EXPECT_EQ(input.joysticks[1].unplugged, 1);
  EXPECT_EQ(input.joysticks[2].id, 0xFFFFFFFFu);  // never set up, never answers
  input.Poll();
  EXPECT_EQ(input.keys[309], 0);
  EXPECT_EQ(log.Text(), "KInput::Init(): Joystick not found.\nKInput::Init(): Joystick 1 unplugged.\n");
}

}  // namespace
