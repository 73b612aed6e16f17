/*
 * Gathers keyboard, mouse and joystick changes into one counter table and hands each change on to
 * the linked listeners. Joystick polling and mouse messages both end in OnKeyDown and OnKeyUp,
 * which update the counter first and then write to the listeners' rings. Init fills the joystick
 * records that Poll compares against; Poll then closes the set of presses gathered since the last
 * poll, which FrameKey reads until the next one.
 */
#include "kengine/input/KInput.h"

#include <algorithm>
#include <cstring>
#include "kengine/core/Log.h"
#include "windows.h"

namespace KEngine {

KInput input;

namespace {

constexpr std::uint32_t kJoyButtonsMax = 32;

// Direction bits of a hat angle in hundredths of a degree: bit 0 up, 1 right,
// 2 down, 3 left; centred and in-between angles give none.
std::uint32_t HatBits(DWORD angle) {
  switch (angle) {
    case 0: return 1;
    // Diagonals carry two bits: 4500 is up and right, 1 + 2 = 3.
    case 4500: return 3;
    case 9000: return 2;
    case 13500: return 6;
    case 18000: return 4;
    case 22500: return 12;
    case 27000: return 8;
    case 31500: return 9;
    default: return 0;
  }
}

std::uint32_t StickBits(const JoystickRecord& j, const JOYINFOEX& info) {
  // The centre is taken as half the range, not the middle between the ends.
  const std::int64_t halfX = (std::int64_t{j.xMax} - j.xMin) / 2;
  const std::int64_t halfY = (std::int64_t{j.yMax} - j.yMin) / 2;
  // The dead zone is a quarter of the half range. For a range of 0 to 65535 the half is 32767 and
  // the zone 8191, so left starts below 24576 and right above 40958.
  const std::int64_t deadX = halfX / 4, deadY = halfY / 4;
  const std::int64_t dx = std::int64_t{info.dwXpos} - halfX;
  const std::int64_t dy = std::int64_t{info.dwYpos} - halfY;
  return (dx < -deadX ? 1u : 0u) | (dx > deadX ? 2u : 0u) | (dy < -deadY ? 4u : 0u) | (dy > deadY ? 8u : 0u);
}

}  // namespace

// A listener that goes away leaves its list.
KeyListener::~KeyListener() { KList<KeyListener, &KeyListener::link>::Unlink(this); }
CharListener::~CharListener() { KList<CharListener, &CharListener::link>::Unlink(this); }
PointerListener::~PointerListener() { KList<PointerListener, &PointerListener::link>::Unlink(this); }

KInput::KInput() = default;
// The lists unhook every listener still in them.
KInput::~KInput() = default;

void KInput::Init() {
  joystickCount = joyGetNumDevs();
  joysticks.Clear();
  if (joystickCount == 0) {
    Log("KInput::Init(): Joystick not found.\n");
  } else {
    joysticks.SetSize(joystickCount);
    // Set-up stops at the first joystick that cannot be used; the records after
    // it keep no id and never answer a poll.
    for (std::uint32_t id = 0; id < joystickCount; ++id) {
      JoystickRecord& j = joysticks[id];
      j.id = id;
      JOYINFO pos{};
      if (joyGetPos(id, &pos) == JOYERR_UNPLUGGED) {
        j.unplugged = 1;
        Log("KInput::Init(): Joystick %i unplugged.\n", static_cast<int>(id));
        break;
      }
      JOYCAPSA caps{};
      if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) {
        j.unplugged = 1;
        break;
      }
      // One byte longer than the copy and zeroed, so a name that fills the whole field still ends.
      char name[MAXPNAMELEN + 1]{};
      std::memcpy(name, caps.szPname, MAXPNAMELEN);  // not always terminated
      j.name = name;
      j.buttons = caps.wNumButtons;
      j.hasHat = (caps.wCaps & JOYCAPS_HASPOV) ? 1 : 0;
      j.xMin = static_cast<std::int32_t>(caps.wXmin);
      j.xMax = static_cast<std::int32_t>(caps.wXmax);
      j.yMin = static_cast<std::int32_t>(caps.wYmin);
      j.yMax = static_cast<std::int32_t>(caps.wYmax);
    }
  }
  ClearKeys();
}

void KInput::Poll() {
  for (std::uint32_t index = 0; index < joysticks.Count(); ++index) {
    JoystickRecord& j = joysticks[index];
    if (j.unplugged) continue;
    JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNALL | JOY_USEDEADZONE;
    // A failed read leaves the last state untouched: held inputs stay down, and changes show up at
    // the next read that succeeds.
    if (joyGetPosEx(j.id, &info) != JOYERR_NOERROR) continue;
    const std::uint32_t base = index == 0 ? kKeyJoystick0 : kKeyJoystickOther;

    // The block has room for 32 buttons, the last at 261 + 8 + 31 = 300, just before the second
    // block; the shift below also needs b under 32.
    const std::uint32_t buttons = std::min(j.buttons, kJoyButtonsMax);
    for (std::uint32_t b = 0; b < buttons; ++b) {
      const std::uint32_t bit = 1u << b;
      // Only changed bits are passed on, so a button held on this joystick sends no repeats.
      if ((info.dwButtons ^ j.lastButtons) & bit) Press(base + kJoyButtonOffset + b, (info.dwButtons & bit) != 0);
    }
    const std::uint32_t stick = StickBits(j, info);
    for (std::uint32_t b = 0; b < 4; ++b)
      if ((stick ^ j.lastStick) & (1u << b)) Press(base + b, (stick & (1u << b)) != 0);
    const std::uint32_t hat = j.hasHat ? HatBits(info.dwPOV) : 0;
    for (std::uint32_t b = 0; b < 4; ++b)
      if ((hat ^ j.lastHat) & (1u << b)) Press(base + kJoyHatOffset + b, (hat & (1u << b)) != 0);

    j.lastButtons = info.dwButtons;
    j.lastStick = stick;
    j.lastHat = hat;
  }
  // Last, so that the joysticks' own presses belong to this frame.
  pressedInFrame_ = pressedSincePoll_;
  pressedSincePoll_.reset();
}

void KInput::OnKeyDown(std::uint32_t key) {
  if (key >= kKeyCount) return;
  // Repeats raise the counter further, but only the step from 0 to 1 is a press.
  if (++keys[key] == 1) pressedSincePoll_.set(key);
  PostKeyEvent(key, keys[key] == 1 ? KeyEvent::kPressed : KeyEvent::kRepeated);
  PostPointerEvent(key, true);
}

void KInput::OnKeyUp(std::uint32_t key) {
  if (key >= kKeyCount) return;
  // Zeroed, not decremented: a key that repeated up to 3 gets a single release. The bit in
  // pressedSincePoll_ stays, which is how a tap between two polls still reads as 1 for a frame.
  keys[key] = 0;
  PostKeyEvent(key, KeyEvent::kReleased);
  PostPointerEvent(key, false);
}

void KInput::OnMouseButton(std::uint32_t button, bool down, std::int32_t x, std::int32_t y) {
  if (button > kKeyMouseMiddle - kKeyMouseLeft) return;
  // Must come before the press, because PostPointerEvent takes the position from mouseX and
  // mouseY.
  SetMousePosition(x, y);
  Press(kKeyMouseLeft + button, down);
}

void KInput::PostPointerEvent(std::uint32_t key, bool down) {
  // Every key change comes through here; only codes 256 to 258 go on, as buttons 0 to 2.
  if (key < kKeyMouseLeft || key > kKeyMouseMiddle) return;
  const PointerEvent e{key - kKeyMouseLeft, down, mouseX, mouseY};
  for (PointerListener* l = pointerListeners.Head(); l; l = pointerListeners.Next(l)) l->Write(e);
}

void KInput::OnChar(char16_t c) {
  // Both bounds are inclusive. Each listener has its own ring, so a full one loses the character
  // without affecting the others.
  for (CharListener* l = charListeners.Head(); l; l = charListeners.Next(l))
    if (l->lowest <= c && c <= l->highest) l->Write(c);
}

void KInput::PostKeyEvent(std::uint32_t key, std::uint32_t kind) {
  for (KeyListener* l = keyListeners.Head(); l; l = keyListeners.Next(l)) l->Write(KeyEvent{key, kind});
}

void KInput::ClearKeys() {
  std::fill(std::begin(keys), std::end(keys), 0);
  // The press sets must go too, or a key pressed just before would still read 1 through FrameKey.
  pressedSincePoll_.reset();
  pressedInFrame_.reset();
}

}  // namespace KEngine
