// The driver's entry points as the host's gdi32 and user32 call them. The host
// exports each under the name without the PELLAR_ prefix.
#pragma once
#include "wine/clipboard.h"
#include "wine/kernel.h"
#include "win32/windef.h"

// The host's cursor record; the AND mask and the colour bits follow it in memory
// (and, at 8 bits per pixel, a table of RGBQUAD entries).
struct CURSORICONINFO {
  std::int16_t ptHotSpotX;
  std::int16_t ptHotSpotY;
  WORD nWidth;
  WORD nHeight;
  WORD nWidthBytes;
  BYTE bPlanes;
  BYTE bBitsPerPixel;
};

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// Library entry: attach (1) and detach (0); always TRUE.
BOOL PELLAR_Init(HINSTANCE instance, DWORD reason, LPVOID reserved);
void PELLAR_DisplayEmergencyExit();

// Keyboard.
WORD PELLAR_MapVirtualKey(UINT code, UINT type);
INT PELLAR_GetKeyNameText(LONG lParam, LPSTR buffer, INT size);
INT PELLAR_GetCharMessages(DWORD time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count);
INT PELLAR_ToUnicode(UINT vk, UINT scan, const BYTE* keyState, WCHAR* buffer, int size, UINT flags);
WORD PELLAR_VkKeyScan(CHAR c);
void PELLAR_InitKeyboard(BYTE* keyState);

// Input and system queries.
DWORD PELLAR_MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags);
INT PELLAR_GetSystemMetrics(INT index);
void PELLAR_Beep();
BOOL PELLAR_GetScreenSaveActive();
void PELLAR_SetScreenSaveActive(BOOL on);

// Mouse and cursor.
BOOL PELLAR_SetCursorPos(INT x, INT y);
BOOL PELLAR_ShowCursor(BOOL show);
void PELLAR_SetCursor(const CURSORICONINFO* cursor);

// Clipboard.
void PELLAR_AcquireClipboard();
void PELLAR_ReleaseClipboard();
void PELLAR_SetClipboardData(UINT format);
BOOL PELLAR_GetClipboardData(UINT format);
BOOL PELLAR_IsClipboardFormatAvailable(UINT format);
BOOL PELLAR_RegisterClipboardFormat(LPCSTR name);
BOOL PELLAR_IsSelectionOwner();
