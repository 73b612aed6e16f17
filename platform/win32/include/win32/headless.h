// Control of the headless Win32 layer, for tests and drivers: the test clock,
// scripted joysticks, the screen and system settings, and what happens when
// the program waits for a message that nothing can send.
// Not part of the Windows interface; windows.h does not include it.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "win32/mmsystem.h"
#include "win32/windef.h"

namespace headless {

// Destroys every window and class, empties the queue and puts clock, joysticks
// and settings back to their defaults.
void Reset();

// Clock. By default timeGetTime follows the machine's monotonic clock; under the
// test clock it only moves through AdvanceClock and Sleep.
void UseTestClock(DWORD start);
void UseRealClock();
void AdvanceClock(DWORD milliseconds);
// Sleep calls made so far (milliseconds each), cleared by Reset.
std::vector<DWORD> Sleeps();
// timeBeginPeriod calls not yet matched by timeEndPeriod.
int TimerPeriodDepth();

// Called when GetMessageA or WaitMessage would block on an empty queue. A hook
// posts, sends or advances the clock as a user and the machine would. When the
// queue is still empty afterwards, nothing can ever arrive: WM_QUIT is queued so
// that the program ends instead of hanging.
void SetIdleHook(std::function<void()> hook);
// How many waits found nothing after the hook and ended in WM_QUIT.
int StarvedWaits();

// ShowCursor's display counter (0 after Reset, as Windows starts it with a mouse).
int CursorDisplayCount();

// Screen size reported by GetSystemMetrics (1024 x 768 by default).
void SetScreenSize(int width, int height);

// System settings kept by SystemParametersInfoA.
DWORD StickyKeysFlags();
void SetStickyKeysFlags(DWORD flags);
bool ScreenSaverActive();
bool IsClassRegistered(LPCSTR className);

// Message boxes asked for headless (or that the back-end could not show),
// oldest first, in the code page as the program passed them; cleared by Reset.
struct MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type = 0;
};
std::vector<MessageBoxRecord> MessageBoxes();

// Joysticks. joyGetNumDevs answers the count (0 by default); ids without a
// script, or scripted as unplugged, answer JOYERR_UNPLUGGED.
struct JoystickScript {
  bool plugged = true;
  JOYCAPSA caps{};
  MMRESULT capsResult = JOYERR_NOERROR;   // what joyGetDevCapsA answers
  MMRESULT posExResult = JOYERR_NOERROR;  // what joyGetPosEx answers
  JOYINFOEX state{};                      // positions, buttons and hat angle
};
void SetJoystickCount(UINT count);
JoystickScript& Joystick(UINT id);

}  // namespace headless
