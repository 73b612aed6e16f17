// The millisecond clock, Sleep and the joysticks, real or driven by tests.
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"
#include "win32/mmsystem.h"
#include "win32/synchapi.h"

namespace headless::detail {
namespace {

// One shared record behind the clock, the sleeps and the scripted joysticks; ResetWinmm replaces
// it whole, so a field added here is reset with the rest.
struct WinmmState {
  bool testClock = false;
  DWORD now = 0;  // the test clock
  std::vector<DWORD> sleeps;
  // Calls of timeBeginPeriod not yet ended; the period itself is not kept, so begin(1) then end(5)
  // also returns to 0.
  int periodDepth = 0;
  UINT joystickCount = 0;
  std::map<UINT, JoystickScript> joysticks;
};

WinmmState& State() {
  static WinmmState state;
  return state;
}

// The script of a joystick that answers, or null with the reason in `error`.
const JoystickScript* Usable(UINT id, MMRESULT& error) {
  WinmmState& s = State();
  // The count bounds the ids before the map is asked: with a count of 2, id 2 gives JOYERR_PARMS
  // even if it has a script, and id 1 without one gives JOYERR_UNPLUGGED.
  if (id >= s.joystickCount) {
    error = JOYERR_PARMS;
    return nullptr;
  }
  auto it = s.joysticks.find(id);
  if (it == s.joysticks.end() || !it->second.plugged) {
    error = JOYERR_UNPLUGGED;
    return nullptr;
  }
  return &it->second;
}

}  // namespace

void ResetWinmm() { State() = WinmmState{}; }

}  // namespace headless::detail

using namespace headless::detail;

DWORD timeGetTime() {
  if (State().testClock) return State().now;
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, so the value returns to 0 after 4294967296 ms, about 49.7 days.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));  // wraps like the real one
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period == 0) return TIMERR_NOCANDO;
  ++State().periodDepth;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period == 0 || State().periodDepth == 0) return TIMERR_NOCANDO;
  --State().periodDepth;
  return TIMERR_NOERROR;
}

void Sleep(DWORD milliseconds) {
  WinmmState& s = State();
  // Noted under both clocks, zero lengths too. Under the test clock no time passes: Sleep(10) at
  // 100 returns at once with the clock at 110.
  s.sleeps.push_back(milliseconds);
  if (s.testClock)
    s.now += milliseconds;
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

UINT joyGetNumDevs() {
  if (win32::Backend* b = win32::ActiveBackend()) return b->JoystickCount();
  return State().joystickCount;
}

MMRESULT joyGetPos(UINT id, JOYINFO* info) {
  if (info == nullptr) return MMSYSERR_INVALPARAM;
  if (win32::Backend* b = win32::ActiveBackend()) {
    JOYINFOEX ex{};
    ex.dwSize = sizeof ex;
    const MMRESULT r = b->JoystickState(id, ex);
    // JOYINFO reports four buttons, so a state of 0x13 becomes 0x3. On an error the caller's
    // structure is left as it was.
    if (r == JOYERR_NOERROR) *info = JOYINFO{ex.dwXpos, ex.dwYpos, ex.dwZpos, ex.dwButtons & 0xF};
    return r;
  }
  MMRESULT error = JOYERR_NOERROR;
  const headless::JoystickScript* j = Usable(id, error);
  if (j == nullptr) return error;
  *info = JOYINFO{j->state.dwXpos, j->state.dwYpos, j->state.dwZpos, j->state.dwButtons & 0xF};
  return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info) {
  if (info == nullptr || info->dwSize != sizeof(JOYINFOEX)) return MMSYSERR_INVALPARAM;
  if (win32::Backend* b = win32::ActiveBackend()) return b->JoystickState(id, *info);
  MMRESULT error = JOYERR_NOERROR;
  const headless::JoystickScript* j = Usable(id, error);
  if (j == nullptr) return error;
  // A scripted failure for this call alone; joyGetPos does not look at it.
  if (j->posExResult != JOYERR_NOERROR) return j->posExResult;
  // The copy of the scripted state overwrites the whole structure, so the caller's own size and
  // flags are saved and put back.
  const DWORD size = info->dwSize;
  const DWORD flags = info->dwFlags;
  *info = j->state;
  info->dwSize = size;
  info->dwFlags = flags;
  return JOYERR_NOERROR;
}

MMRESULT joyGetDevCapsA(UINT_PTR id, JOYCAPSA* caps, UINT size) {
  if (caps == nullptr || size != sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
  // Checked before the id is narrowed to UINT, as 0x100000000 would otherwise become 0 and name
  // the first joystick.
  if (id > 0xFFFFFFFFu) return JOYERR_PARMS;
  if (win32::Backend* b = win32::ActiveBackend()) return b->JoystickCaps(static_cast<UINT>(id), *caps);
  MMRESULT error = JOYERR_NOERROR;
  const headless::JoystickScript* j = Usable(static_cast<UINT>(id), error);
  if (j == nullptr) return error;
  if (j->capsResult != JOYERR_NOERROR) return j->capsResult;
  std::memcpy(caps, &j->caps, sizeof(JOYCAPSA));
  return JOYERR_NOERROR;
}

namespace headless {

void UseTestClock(DWORD start) {
  State().testClock = true;
  State().now = start;
}

void UseRealClock() { State().testClock = false; }
void AdvanceClock(DWORD milliseconds) { State().now += milliseconds; }
std::vector<DWORD> Sleeps() { return State().sleeps; }
int TimerPeriodDepth() { return State().periodDepth; }
void SetJoystickCount(UINT count) { State().joystickCount = count; }
// Creates the script on first use but leaves the count alone: SetJoystickCount must also cover the
// id. The reference survives further additions, but not ResetWinmm.
JoystickScript& Joystick(UINT id) { return State().joysticks[id]; }

}  // namespace headless
