// WinMM as the engine calls it: the millisecond clock with its timer period, and
// the joystick interface. Headless: the clock can be driven by tests and the
// joysticks are scripted by tests (see win32/test.h).
#pragma once
#include "win32/windef.h"

using MMRESULT = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
// The three NOERROR names are all 0, so a plain test against zero works for clock and joystick
// results alike.
inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;
inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = 165;
inline constexpr MMRESULT JOYERR_NOCANDO = 166;
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;

inline constexpr UINT MAXPNAMELEN = 32;
inline constexpr UINT MAX_JOYSTICKOEMVXDNAME = 260;

// Capability bits of JOYCAPSA::wCaps
inline constexpr UINT JOYCAPS_HASZ = 0x0001;
inline constexpr UINT JOYCAPS_HASR = 0x0002;
inline constexpr UINT JOYCAPS_HASU = 0x0004;
inline constexpr UINT JOYCAPS_HASV = 0x0008;
inline constexpr UINT JOYCAPS_HASPOV = 0x0010;

// JOYINFOEX::dwFlags
inline constexpr DWORD JOY_RETURNX = 0x0001;
inline constexpr DWORD JOY_RETURNY = 0x0002;
inline constexpr DWORD JOY_RETURNZ = 0x0004;
inline constexpr DWORD JOY_RETURNR = 0x0008;
inline constexpr DWORD JOY_RETURNU = 0x0010;
inline constexpr DWORD JOY_RETURNV = 0x0020;
inline constexpr DWORD JOY_RETURNPOV = 0x0040;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x0080;
// The OR of the eight JOY_RETURN bits above, 0x01 through 0x80; JOY_USEDEADZONE lies outside it
// and has to be added separately.
inline constexpr DWORD JOY_RETURNALL = 0x00FF;
inline constexpr DWORD JOY_USEDEADZONE = 0x0800;
// A value of JOYINFOEX::dwPOV, not a flag for dwFlags, although it sits among them.
inline constexpr DWORD JOY_POVCENTERED = 0xFFFF;

struct JOYCAPSA {
  WORD wMid;
  WORD wPid;
  CHAR szPname[MAXPNAMELEN];
  UINT wXmin;
  UINT wXmax;
  UINT wYmin;
  UINT wYmax;
  UINT wZmin;
  UINT wZmax;
  UINT wNumButtons;
  UINT wPeriodMin;
  UINT wPeriodMax;
  UINT wRmin;
  UINT wRmax;
  UINT wUmin;
  UINT wUmax;
  UINT wVmin;
  UINT wVmax;
  UINT wCaps;
  UINT wMaxAxes;
  UINT wNumAxes;
  UINT wMaxButtons;
  CHAR szRegKey[MAXPNAMELEN];
  CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
// 4 bytes of ids, 32 of name, 19 UINTs (76), then 32 and 260 of text make 404; a changed type
// width or field stops the build here.
static_assert(sizeof(JOYCAPSA) == 404);

struct JOYINFO {
  UINT wXpos;
  UINT wYpos;
  UINT wZpos;
  UINT wButtons;
};

// As WinMM requires, the caller fills dwSize and dwFlags before joyGetPosEx.
struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos;
  DWORD dwYpos;
  DWORD dwZpos;
  DWORD dwRpos;
  DWORD dwUpos;
  DWORD dwVpos;
  DWORD dwButtons;
  DWORD dwButtonNumber;
  DWORD dwPOV;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
// Thirteen 4-byte fields; a DWORD of 8 bytes would give 104 and fail.
static_assert(sizeof(JOYINFOEX) == 52);

// A 32-bit millisecond clock that wraps after about 49.7 days.
DWORD timeGetTime();
// Each call needs a timeEndPeriod with the same period.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// A count of ids to try, not of sticks present: an id below it can still answer JOYERR_UNPLUGGED.
UINT joyGetNumDevs();
MMRESULT joyGetPos(UINT id, JOYINFO* info);
MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info);
// `size` is the byte size of `caps`, normally sizeof(JOYCAPSA).
MMRESULT joyGetDevCapsA(UINT_PTR id, JOYCAPSA* caps, UINT size);
