// SDL events into Windows input on the GUI thread, the keyboard entries the host
// calls, and a few system queries.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/user.h"

// Drains SDL's event queue on the GUI thread and turns it into Windows input, device messages and
// window actions. PELLAR_MsgWaitForMultipleObjectsEx feeds PELLAR_ProcessEvent, which tries
// clipboard shortcuts first, then window, Command-key and user events, and last ordinary keys and
// mouse, which leave through send_keyboard_input and PELLAR_send_mouse_event. Key lookups share
// scancode_to_win_vk, so PELLAR_fill_scancode_table has to run before them. The armed and sent
// flags carry state from one key event to a later one.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// While 1, the next Command+Return may toggle fullscreen. Acting clears it and a later key release
// sets it, so a held, repeating key toggles once. minimize_armed does the same for Command+Tab.
std::int32_t toggle_armed = 1;
std::int32_t minimize_armed = 1;
// 1 from the moment the shortcut's key press was sent as Control input until its release has been
// sent. Paste and cut have their own latch.
std::int32_t copySent = 0;
std::int32_t pasteSent = 0;
std::int32_t cutSent = 0;

namespace {

constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_LSHIFT = 0xA0;
constexpr WORD VK_RSHIFT = 0xA1;
constexpr std::uint32_t WM_CHAR = 0x102;
constexpr Uint16 kNumLock = 0x1000;
constexpr Uint32 kDeviceArrival = 0x6465762B;  // 'dev+'
constexpr Uint32 kDeviceRemoval = 0x6465762D;  // 'dev-'
constexpr SDLKey kF11 = static_cast<SDLKey>(292);

// PC scan code (set 1; E0 keys at 0x80 + code) -> VK.
std::array<std::uint16_t, 256> scancode_to_win_vk;

struct KeyNameRecord {
  std::uint8_t scan;
  char name[32];
};

// Builds a table indexed by scan code. The records start zeroed, so a code without an entry has an
// empty name rather than a missing one.
std::array<KeyNameRecord, 256> MakeKeyNames() {
  std::array<KeyNameRecord, 256> records{};
  for (int i = 0; i < 256; ++i) records[i].scan = static_cast<std::uint8_t>(i);
  static constexpr struct {
    std::uint8_t scan;
    const char* name;
  } kNames[] = {
      {0x01, "Esc"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"}, {0x08, "7"},
      {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "-"}, {0x0D, "="}, {0x0E, "Backspace"}, {0x0F, "Tab"},
      {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"}, {0x15, "Y"}, {0x16, "U"}, {0x17, "I"},
      {0x18, "O"}, {0x19, "P"}, {0x1A, "["}, {0x1B, "]"}, {0x1C, "Enter"}, {0x1D, "Ctrl"}, {0x1E, "A"},
      {0x1F, "S"}, {0x20, "D"}, {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"},
      {0x27, ";"}, {0x28, "'"}, {0x29, "`"}, {0x2A, "Shift"}, {0x2B, "\\"}, {0x2C, "Z"}, {0x2D, "X"},
      {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, ","}, {0x34, "."}, {0x35, "/"},
      {0x36, "Right Shift"}, {0x37, "*"}, {0x38, "Alt"}, {0x39, "Space"}, {0x3A, "Caps Lock"}, {0x3B, "F1"},
      {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"},
      {0x43, "F9"}, {0x44, "F10"}, {0x45, "Num Lock"}, {0x46, "Scroll Lock"}, {0x47, "Num 7"}, {0x48, "Num 8"},
      {0x49, "Num 9"}, {0x4A, "-"}, {0x4B, "Num 4"}, {0x4C, "Num 5"}, {0x4D, "Num 6"}, {0x4E, "+"},
      {0x4F, "Num 1"}, {0x50, "Num 2"}, {0x51, "Num 3"}, {0x52, "Num 0"}, {0x53, "Num ."}, {0x56, "\\"},
      {0x57, "F11"}, {0x58, "F12"}, {0x7E, "F15"}, {0x90, "Prev Track"}, {0x99, "Next Track"},
      {0x9C, "Num Enter"}, {0x9D, "Right Ctrl"}, {0xA0, "Mute"}, {0xA1, "Calculator"}, {0xA2, "Play/Pause"},
      {0xA4, "Media Stop"}, {0xAE, "Volume -"}, {0xB0, "Volume +"}, {0xB2, "Web/Home"}, {0xB5, "Num /"},
      {0xB7, "Prnt Scrn"}, {0xB8, "Right Alt"}, {0xC5, "Pause"}, {0xC7, "Home"}, {0xC8, "Up"},
      {0xC9, "Page Up"}, {0xCB, "Left"}, {0xCD, "Right"}, {0xCF, "End"}, {0xD0, "Down"}, {0xD1, "Page Down"},
      {0xD2, "Help"}, {0xD3, "Delete"}, {0xDB, "Left Windows"}, {0xDC, "Right Windows"}, {0xDD, "Application"},
      {0xDE, "Power"}, {0xDF, "Sleep"}, {0xE3, "Wake"}, {0xE5, "Search"}, {0xE6, "Favorites"},
      {0xE7, "Refresh"}, {0xE8, "Web Stop"}, {0xE9, "Forward"}, {0xEA, "Back"}, {0xEB, "My Computer"},
      {0xEC, "Mail"}, {0xED, "Media"},
  };
  // Copies at most 31 bytes, which leaves the zeroed last byte as the terminator.
  for (const auto& n : kNames) std::strncpy(records[n.scan].name, n.name, sizeof records[n.scan].name - 1);
  return records;
}

const std::array<KeyNameRecord, 256> mapping = MakeKeyNames();

// The first scan code 0..254 whose VK is `vk`, or -1.
int ScanOfVK(UINT vk) {
  // When several codes share a key, the lowest wins. Unassigned slots hold 255, so that value
  // would match the first of them instead of a real key.
  for (int scan = 0; scan < 255; ++scan) {
    if (scancode_to_win_vk[scan] == vk) return scan;
  }
  return -1;
}

bool IsKeyEvent(const SDL_Event* e) { return e->type == SDL_KEYDOWN || e->type == SDL_KEYUP; }
// Num Lock is a lasting state and not a held key, so it is removed before the exact comparisons
// below.
Uint16 Modifiers(const SDL_Event* e) { return static_cast<Uint16>(e->key.keysym.mod & ~kNumLock); }
// True only for one Command key with no other modifier; Command+Shift, for example, does not
// count.
bool CommandAlone(const SDL_Event* e) { return Modifiers(e) == KMOD_LMETA || Modifiers(e) == KMOD_RMETA; }
bool AltAlone(const SDL_Event* e) { return Modifiers(e) == KMOD_LALT || Modifiers(e) == KMOD_RALT; }
DWORD ExtendedFlag(const SDL_Event* e) {
  return qvk_getKeyFlagState(kKeyExtended, e->key.keysym.scancode) ? wine::KEYEVENTF_EXTENDEDKEY : 0;
}

// Fullscreen toggle and minimise fail only while a display fade runs (up to
// 5 s): wait between tries instead of spinning.
void RetryUntilDone(BOOL (*operation)()) {
  while (!operation()) usleep(kRetrySleepMicroseconds);
}

// Tells one top-level window of the calling thread about the device. The context can live on the
// stack because the enumeration finishes before this returns.
void SignalDevice(WPARAM event) {
  struct Context {
    WPARAM event;
  } context{event};
  wine::EnumThreadWindows(
      wine::GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        // Returning TRUE moves on to the next window; the FALSE after sending ends the
        // enumeration, so a second top-level window gets no message.
        if (wine::GetParent(window) != nullptr) return TRUE;
        // The device-interface broadcast record: size, device type, reserved,
        // then the class GUID and the name, all zero.
        std::array<BYTE, 32> record{};
        const DWORD size = 32, type = wine::DBT_DEVTYP_DEVICEINTERFACE;
        std::memcpy(record.data(), &size, 4);
        std::memcpy(record.data() + 4, &type, 4);
        wine::SendMessageA(window, wine::WM_DEVICECHANGE, reinterpret_cast<Context*>(param)->event,
                           reinterpret_cast<LPARAM>(record.data()));
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&context));
}

}  // namespace

void PELLAR_fill_scancode_table() {
  // 255 marks a scan code without a key. It must be filled in before the rows, which overwrite
  // only the codes they name.
  scancode_to_win_vk.fill(255);
  static constexpr std::uint8_t kRows[][2] = {
      {0x01, 0x1B}, {0x0B, 0x30}, {0x0C, 0xBD}, {0x0D, 0xBB}, {0x0E, 0x08}, {0x0F, 0x09}, {0x10, 0x51},
      {0x11, 0x57}, {0x12, 0x45}, {0x13, 0x52}, {0x14, 0x54}, {0x15, 0x59}, {0x16, 0x55}, {0x17, 0x49},
      {0x18, 0x4F}, {0x19, 0x50}, {0x1A, 0xDB}, {0x1B, 0xDD}, {0x1C, 0x0D}, {0x1D, 0xA2}, {0x1E, 0x41},
      {0x1F, 0x53}, {0x20, 0x44}, {0x21, 0x46}, {0x22, 0x47}, {0x23, 0x48}, {0x24, 0x4A}, {0x25, 0x4B},
      {0x26, 0x4C}, {0x27, 0xBA}, {0x28, 0xDE}, {0x29, 0xC0}, {0x2A, 0xA0}, {0x2B, 0xDC}, {0x2C, 0x5A},
      {0x2D, 0x58}, {0x2E, 0x43}, {0x2F, 0x56}, {0x30, 0x42}, {0x31, 0x4E}, {0x32, 0x4D}, {0x33, 0xBC},
      {0x34, 0xBE}, {0x35, 0xBF}, {0x36, 0xA1}, {0x37, 0x6A}, {0x38, 0xA4}, {0x39, 0x20}, {0x3A, 0x14},
      {0x45, 0x90}, {0x46, 0x91}, {0x47, 0x67}, {0x48, 0x68}, {0x49, 0x69}, {0x4A, 0x6D}, {0x4B, 0x64},
      {0x4C, 0x65}, {0x4D, 0x66}, {0x4E, 0x6B}, {0x4F, 0x61}, {0x50, 0x62}, {0x51, 0x63}, {0x52, 0x60},
      {0x53, 0x6E}, {0x57, 0x7A}, {0x58, 0x7B}, {0x64, 0x7C}, {0x65, 0x7D}, {0x66, 0x7E}, {0x9C, 0x6C},
      {0x9D, 0xA3}, {0xB5, 0x6F}, {0xB7, 0x2C}, {0xB8, 0xA5}, {0xC5, 0x13}, {0xC7, 0x24}, {0xC8, 0x26},
      {0xC9, 0x21}, {0xCB, 0x25}, {0xCD, 0x27}, {0xCF, 0x23}, {0xD0, 0x28}, {0xD1, 0x22}, {0xD2, 0x2D},
      {0xD3, 0x2E}};
  for (const auto& row : kRows) scancode_to_win_vk[row[0]] = row[1];
  // Both runs are contiguous: 0x02 to 0x0A become 0x31 to 0x39, and 0x3B to 0x44 become 0x70 to
  // 0x79. The 0 key, F11 and F12 lie outside them and come from the rows.
  for (int i = 0; i < 9; ++i) scancode_to_win_vk[0x02 + i] = static_cast<std::uint16_t>(0x31 + i);  // 1..9
  for (int i = 0; i < 10; ++i) scancode_to_win_vk[0x3B + i] = static_cast<std::uint16_t>(0x70 + i);  // F1..F10
}

// The pointer leads into the constant name table, so callers must not free it. A code past the
// table gives an empty string.
const char* PELLAR_KeyName(std::uint32_t scan) { return scan < 256 ? mapping[scan].name : ""; }
// Out of range gives 0, but an unassigned code inside the table gives 255, so the two cases
// differ.
std::uint16_t PELLAR_ScancodeToWinVK(std::uint32_t scan) { return scan < 256 ? scancode_to_win_vk[scan] : 0; }

// Type 0 goes from key to scan code, 1 from scan code to key, and 2 from key to character. For the
// A key these give 0x41 to 0x1E, 0x1E to 0x41, and 0x41 to 'A'.
WORD PELLAR_MapVirtualKey(UINT code, UINT type) {
  switch (type) {
    case 0: {
      int scan = ScanOfVK(code);
      return scan < 0 ? 0 : static_cast<WORD>(scan);
    }
    case 1: return code <= 255 ? scancode_to_win_vk[code] : 0;
    case 2: {
      int scan = ScanOfVK(code);
      // The character is the first letter of the key's name. Masking with 0x7F folds an E0 key
      // onto its base key: 0x6F is found at 0xB5, which becomes 0x35, whose name is "/". An
      // unknown key uses record 0, whose empty name yields 0.
      return static_cast<BYTE>(mapping[scan < 0 ? 0 : (scan & 0x7F)].name[0]);
    }
    default: return 0;
  }
}

INT PELLAR_GetKeyNameText(LONG lParam, LPSTR buffer, INT size) {
  if (buffer == nullptr || size <= 0) return 0;  // no room even for the terminator
  // Bits 16 to 22 hold the scan code and bit 24 marks an E0 key. For 0x011C0000 that is 0x1C, then
  // 0x9C, which is "Num Enter".
  std::uint32_t scan = (static_cast<std::uint32_t>(lParam) >> 16) & 0x7F;
  if (lParam & (1 << 24)) scan |= 0x80;
  const char* name = mapping[scan].name;
  // Leaves a byte for the terminator: a size of 4 turns "Num Enter" into "Num" and returns 3, the
  // length without the terminator.
  std::size_t n = std::min(std::strlen(name), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
  return static_cast<INT>(n);
}

INT PELLAR_GetCharMessages(DWORD time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count) {
  return qvk_getCharMessages(time, messages, characters, capacity, count);
}

// Writes at most one character and no terminator, and returns how many it wrote. Keys without a
// printable character give 0.
INT PELLAR_ToUnicode(UINT vk, UINT, const BYTE* keyState, WCHAR* buffer, int size, UINT) {
  if (size <= 0 || buffer == nullptr) return 0;
  std::uint16_t keycode = qvk_winVKToMacScancode(vk);
  if (keycode > 127 || !qvk_isPrintableScancode(keycode)) return 0;
  bool shifted = false;
  // Without a key state the plain character is used. The high bit means held and the low bit means
  // toggled, so Caps Lock is tested differently from Shift and counts for letters only.
  if (keyState) {
    shifted = (keyState[VK_SHIFT] & 0x80) || (keyState[VK_LSHIFT] & 0x80) || (keyState[VK_RSHIFT] & 0x80) ||
              ((keyState[VK_CAPITAL] & 1) && qvk_isAlphaVK(vk));
  }
  // The tables hold UTF-16 characters already; passing them through the code page
  // would keep only their low byte.
  buffer[0] = qvk_getCharacterFromScancode(keycode, shifted ? 1 : 0);
  return 1;
}

WORD PELLAR_VkKeyScan(CHAR) { return 0; }

void PELLAR_InitKeyboard(BYTE* keyState) {
  // Sets only the toggle bit, so Caps Lock starts as switched on but not as held down.
  if (keyState && (qv_getKeyModifierState() & mac::alphaLock)) keyState[VK_CAPITAL] |= 1;
}

// Off the GUI thread, or with no event queued, this is a plain wait on the handles. The low two
// flag bits choose waiting for all handles and an alertable wait.
DWORD PELLAR_MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout, DWORD, DWORD flags) {
  if (PELLAR_IsGUIThread()) {
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
      do {
        PELLAR_ProcessEvent(&event);
      } while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0);
      // In the Windows call, a result equal to the handle count means that input arrived: with 2
      // handles it is 2. The handles themselves are not looked at on this path.
      return count;
    }
  }
  return wine::WaitForMultipleObjectsEx(count, handles, (flags & 1) != 0, timeout, (flags & 2) != 0);
}

INT PELLAR_GetSystemMetrics(INT index) {
  // Reports the requested mode, so callers see a new size before SDL has really set it.
  if (index == 0) return PELLAR_VidMode_width;
  if (index == 1) return PELLAR_VidMode_height;
  return 0;
}

void PELLAR_Beep() {}
BOOL PELLAR_GetScreenSaveActive() { return FALSE; }
void PELLAR_SetScreenSaveActive(BOOL) {}

void send_keyboard_input(WORD vk, WORD scan, DWORD flags, DWORD time) {
  wine::INPUT input{};
  input.type = wine::INPUT_KEYBOARD_DRIVER;
  input.ki = wine::KEYBDINPUT{vk, scan, flags, time, 0};
  wine::SendInput(1, &input, sizeof input);
}

void PELLAR_send_mouse_event(UINT_PTR extra, DWORD flags, LONG x, LONG y, DWORD data, DWORD time) {
  if (flags & wine::MOUSEEVENTF_ABSOLUTE) {
    const std::int64_t w = PELLAR_GetSystemMetrics(0), h = PELLAR_GetSystemMetrics(1);
    // The option reader refuses a zero size, but a display may report none
    // (SDL's dummy driver): then the position goes out unscaled.
    if (w > 0 && h > 0) {
      // Maps pixels to the 0 to 65535 range and rounds up, so that truncating on the way back
      // finds the same pixel. At width 800, x = 1 becomes 82, and 82 * 800 / 65536 is 1 again; 81
      // would fall to 0. The product needs 64 bits once x reaches 32768.
      x = static_cast<LONG>((static_cast<std::int64_t>(x) * 65536 + w - 1) / w);
      y = static_cast<LONG>((static_cast<std::int64_t>(y) * 65536 + h - 1) / h);
    }
  }
  wine::INPUT input{};
  input.type = wine::INPUT_MOUSE_DRIVER;
  input.mi = wine::MOUSEINPUT{x, y, data, flags, time, extra};
  wine::SendInput(1, &input, sizeof input);
}

// Replaces Command plus the symbol by Control plus `vk`. TRUE means that the event is used up and
// must not also go out as an ordinary key.
BOOL PELLAR_checkClipboardShortcuts(SDLKey symbol, WORD vk, const SDL_Event* event, DWORD time,
                                    std::int32_t* latch) {
  if (!IsKeyEvent(event) || event->key.keysym.sym != symbol) return FALSE;
  const DWORD extended = ExtendedFlag(event);
  if (event->type == SDL_KEYDOWN && CommandAlone(event)) {
    send_keyboard_input(VK_CONTROL, PELLAR_MapVirtualKey(VK_CONTROL, 0), extended, time);
    send_keyboard_input(vk, PELLAR_MapVirtualKey(vk, 0), extended, time);
    // Control with a letter is the letter's code less 0x40: C, 0x43, becomes character 3.
    qvk_queueSingleMessage(time, WM_CHAR, static_cast<std::uint16_t>(vk - 0x40));
    *latch = 1;
    return TRUE;
  }
  // Tests the latch and not Command, which the user may have let go first; otherwise Control would
  // stay down for the host.
  if (event->type == SDL_KEYUP && *latch) {
    // Releases in the reverse order of the presses: the letter first, then Control.
    send_keyboard_input(vk, PELLAR_MapVirtualKey(vk, 0), wine::KEYEVENTF_KEYUP | extended, time);
    send_keyboard_input(VK_CONTROL, PELLAR_MapVirtualKey(VK_CONTROL, 0), wine::KEYEVENTF_KEYUP | extended, time);
    *latch = 0;
    return TRUE;
  }
  return FALSE;
}

void PELLAR_SignalDeviceInsert(const SDL_Event*) { SignalDevice(wine::DBT_DEVICEARRIVAL); }
void PELLAR_SignalDeviceRemove(const SDL_Event*) { SignalDevice(wine::DBT_DEVICEREMOVECOMPLETE); }

void PELLAR_ProcessEvent(const SDL_Event* event) {
  const DWORD time = wine::GetTickCount();
  const bool key = IsKeyEvent(event);
  // Drops presses and releases alike. These releases return before the key-up case below, so they
  // do not rearm the toggles.
  if (key && (event->key.keysym.sym == SDLK_RETURN || event->key.keysym.sym == SDLK_TAB) && AltAlone(event)) return;
  // The chain stops at the first match. It runs before the minimised test further down, so a
  // latched shortcut can still send its release.
  if (PELLAR_checkClipboardShortcuts(SDLK_c, 0x43, event, time, &copySent) ||
      PELLAR_checkClipboardShortcuts(SDLK_v, 0x56, event, time, &pasteSent) ||
      PELLAR_checkClipboardShortcuts(SDLK_x, 0x58, event, time, &cutSent)) {
    return;
  }

  switch (event->type) {
    case SDL_ACTIVEEVENT:
      // Losing focus or visibility needs no action here; only a gain goes on.
      if (!event->active.gain) return;
      if (event->active.state & SDL_APPACTIVE) {
        // Becoming active again restores the screen only if it was minimised.
        if (isMinimized) PELLAR_RestoreToFullscreen();
        return;
      }
      if (!(event->active.state & SDL_APPINPUTFOCUS)) return;
      [[fallthrough]];
    case SDL_VIDEOEXPOSE:
      wine::ShowWindow(wine::GetForegroundWindow(), 5 /* SW_SHOW */);
      // SDL acts on the cursor only when its visible state changes, so it is switched on first to
      // make the hiding take effect again.
      if (event->type == SDL_VIDEOEXPOSE && PELLAR_GetShowCursor() == 0) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_ShowCursor(SDL_DISABLE);
      }
      PELLAR_RecreateCursorImage();
      return;
    case SDL_KEYDOWN:
      if (CommandAlone(event) && event->key.keysym.sym == SDLK_TAB) {
        if (minimize_armed) {
          RetryUntilDone(PELLAR_MinimizeFromFullscreen);
          minimize_armed = 0;
        }
        // Returns even when not armed, so key repeats of the shortcut are swallowed and never
        // reach the host. Command+Return below works alike.
        return;
      }
      if (CommandAlone(event) && event->key.keysym.sym == SDLK_RETURN) {
        if (toggle_armed) {
          RetryUntilDone(PELLAR_ToggleFullscreenMode);
          toggle_armed = 0;
        }
        return;
      }
      break;
    case SDL_KEYUP:
      // A release of any key that gets this far rearms both shortcuts, not only a release of Tab
      // or Return.
      toggle_armed = minimize_armed = 1;
      break;
    case SDL_USEREVENT: {
      const Uint32 code = static_cast<Uint32>(event->user.code);
      if (code == 1) {
        PELLAR_Restart3DView();
        return;
      }
      if (code == kDeviceArrival) {
        PELLAR_SignalDeviceInsert(event);
        return;
      }
      if (code == kDeviceRemoval) {
        PELLAR_SignalDeviceRemove(event);
        return;
      }
      // User events with other codes leave here and end in the default case of the second switch.
      break;
    }
    default: break;
  }

  // While the game is minimised or its view hidden, keys, mouse and quit do not reach it.
  if (!is_3d_allowed) return;

  if (pellaroptions.RecordFPS && event->type == SDL_KEYUP &&
      (event->key.keysym.mod == KMOD_LMETA || event->key.keysym.mod == KMOD_RMETA)) {
    // Releasing Command+F11 saves a running recording or starts a new one; releasing another key
    // with Command marks a period. The event then goes on, but the Command test further down keeps
    // it from the host.
    if (event->key.keysym.sym == kF11) {
      if (pellaroptions.recording) {
        FPS_saveFramerateData();
      } else {
        FPS_resetFramerateData("fps%02d.txt");
      }
    } else {
      pellaroptions.markPeriod = 1;
    }
  }

  DWORD flags = 0, data = 0;
  LONG x = 0, y = 0;
  switch (event->type) {
    case SDL_KEYDOWN:
      // A character is queued for a press only, before the key itself is sent, and both carry the
      // same time.
      qvk_queueCharMessage(event->key.keysym.scancode, qv_getKeyModifierState(), time);
      [[fallthrough]];
    case SDL_KEYUP: {
      const WORD vk = qvk_macScancodeToWinVK(event->key.keysym.scancode);
      // A key with no Windows counterpart is dropped, and so are plain Command combinations, in
      // both directions.
      if (vk != 0 && !CommandAlone(event)) {
        send_keyboard_input(vk, PELLAR_MapVirtualKey(vk, 0),
                            ExtendedFlag(event) | (event->key.state != SDL_PRESSED ? wine::KEYEVENTF_KEYUP : 0),
                            time);
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      // Only the newest position counts.
      SDL_Event newest = *event, next;
      while (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) newest = next;
      // Marked absolute, so PELLAR_send_mouse_event scales the pixel position to the screen.
      flags = wine::MOUSEEVENTF_MOVE | wine::MOUSEEVENTF_ABSOLUTE;
      x = newest.motion.x;
      y = newest.motion.y;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      // The 0x8000 in these values is the absolute flag, joined with the button or wheel bit. SDL
      // reports the wheel as buttons 4 and 5, which become one notch of 120 up or down.
      switch (event->button.button) {
        case 2: flags = 0x8020; break;
        case 3: flags = 0x8008; break;
        case 4: flags = 0x8800; data = 120; break;
        case 5: flags = 0x8800; data = static_cast<DWORD>(-120); break;
        default: flags = 0x8002; break;
      }
      x = event->button.x;
      y = event->button.y;
      break;
    case SDL_MOUSEBUTTONUP:
      switch (event->button.button) {
        case 2: flags = 0x8040; break;
        case 3: flags = 0x8010; break;
        case 4:
        // A wheel step was already sent in full on the press, so its release has nothing to add.
        case 5: return;
        default: flags = 0x8004; break;
      }
      x = event->button.x;
      y = event->button.y;
      break;
    case SDL_QUIT: wine::PostQuitMessage(0); return;
    default: return;
  }
  // Only mouse events arrive here; the other cases have returned.
  PELLAR_send_mouse_event(0, flags, x, y, data, time);
}
