/*
 * Feeds SDL events to the driver and checks what comes out on the host side: keyboard and mouse
 * input, character messages, window calls and changes of video state. Most tests deliver an event,
 * then read the recorded host calls, and fetch characters with the event's time as the tag. That
 * call log grows until ClearCalls empties it, so a test with several phases clears it between
 * them. The shortcuts also keep state in globals, such as the copy, paste and cut latches and
 * toggle_armed, so the order of presses and releases within a test matters.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "PellarFixture.h"

namespace {

using pellar_test::Deliver;
using pellar_test::KeyEvent;
using wine::testing::HostCall;

constexpr UINT WM_CHAR = 0x102;

// The two fields the key tests compare. In flags, 1 marks an extended key and 2 a release, so the
// release of an arrow key carries 3.
struct Key {
  WORD vk;
  DWORD flags;
};

// Keeps the order in which the keys were sent and skips mouse input. It does not empty the log, so
// keys from earlier deliveries show up again unless ClearCalls ran in between.
std::vector<Key> Keys() {
  std::vector<Key> keys;
  for (const wine::INPUT& in : wine::testing::Inputs()) {
    if (in.type == wine::INPUT_KEYBOARD_DRIVER) keys.push_back({in.ki.wVk, in.ki.dwFlags});
  }
  return keys;
}

// Comparing whole vectors of Key in EXPECT_EQ needs this operator, and PrintTo below makes a
// mismatch readable.
bool operator==(const Key& a, const Key& b) { return a.vk == b.vk && a.flags == b.flags; }
void PrintTo(const Key& k, std::ostream* os) { *os << "{vk " << k.vk << ", flags " << k.flags << "}"; }

// Returns at most eight characters for one tag and drops the message numbers. Fetching takes the
// characters out of the queue, so a second call with the same tag finds nothing.
std::u16string Chars(DWORD tag) {
  UINT messages[8];
  WCHAR chars[8];
  UINT count = 0;
  PELLAR_GetCharMessages(tag, messages, chars, 8, &count);
  return std::u16string(chars, count);
}

class InputTest : public pellar_test::WindowedDriverTest {};

TEST_F(InputTest, KeysGoOutAsDriverInputWithTheirCharacters) {
  Deliver(KeyEvent(true, 0x00, SDLK_a));
  Deliver(KeyEvent(false, 0x00, SDLK_a));
  Deliver(KeyEvent(true, 0x7E, SDLK_UP));
  Deliver(KeyEvent(false, 0x7E, SDLK_UP));
  EXPECT_EQ(Keys(), (std::vector<Key>{{0x41, 0}, {0x41, 2}, {0x26, 1}, {0x26, 3}}));
  auto inputs = wine::testing::Inputs();
  // 0x1E is the PC scan code of the A key, not the Mac key code 0x00 that came in. The time of
  // 1000 doubles as the tag for fetching its character.
  EXPECT_EQ(inputs[0].ki.wScan, 0x1E);
  EXPECT_EQ(inputs[0].ki.time, 1000u);
  EXPECT_EQ(Chars(1000), u"a");
  // An unmapped key goes out with VK 255.
  wine::testing::ClearCalls();
  Deliver(KeyEvent(true, 0x0A, SDLK_WORLD_0));
  EXPECT_EQ(Keys(), (std::vector<Key>{{255, 0}}));
}

TEST_F(InputTest, AltTabAndAltReturnNeverReachTheGame) {
  // The third modifier value adds Num Lock, which must not stop the combination from being
  // recognised.
  for (SDLMod mod : {KMOD_LALT, KMOD_RALT, SDLMod(KMOD_LALT | KMOD_NUM)}) {
    Deliver(KeyEvent(true, 0x30, SDLK_TAB, mod));
    Deliver(KeyEvent(false, 0x30, SDLK_TAB, mod));
    Deliver(KeyEvent(true, 0x24, SDLK_RETURN, mod));
    Deliver(KeyEvent(false, 0x24, SDLK_RETURN, mod));
  }
  // The log holds every kind of recorded host call, so this rules out more than key input: nothing
  // at all may go out for these presses and releases.
  EXPECT_TRUE(wine::testing::Calls().empty());
  EXPECT_EQ(Chars(1000), u"");
}

TEST_F(InputTest, CommandClipboardShortcutsBecomeControlSequences) {
  Deliver(KeyEvent(true, 0x08, SDLK_c, KMOD_LMETA));
  // Control (0x11) goes down before C (0x43), so the game sees Ctrl+C. The character is 3, the
  // control code of C as the third letter.
  EXPECT_EQ(Keys(), (std::vector<Key>{{0x11, 0}, {0x43, 0}}));
  UINT messages[2];
  WCHAR chars[2];
  UINT count = 0;
  EXPECT_EQ(PELLAR_GetCharMessages(1000, messages, chars, 2, &count), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(messages[0], WM_CHAR);
  EXPECT_EQ(chars[0], 3);
  wine::testing::ClearCalls();
  // Command is already up when C is released, so the modifiers alone would make this a plain key.
  // The copySent latch remembers the press and sends both releases, C first and then Control;
  // without it the game would be left with Control held down.
  Deliver(KeyEvent(false, 0x08, SDLK_c, KMOD_NONE));
  EXPECT_EQ(Keys(), (std::vector<Key>{{0x43, 2}, {0x11, 2}}));
  EXPECT_EQ(copySent, 0);

  // Command+Shift+C is an ordinary key; Command+Z sends no key at all.
  wine::testing::ClearCalls();
  Deliver(KeyEvent(true, 0x08, SDLK_c, SDLMod(KMOD_LMETA | KMOD_LSHIFT)));
  Deliver(KeyEvent(true, 0x06, SDLK_z, KMOD_RMETA));
  EXPECT_EQ(Keys(), (std::vector<Key>{{0x43, 0}}));
  // V and X: their own latches and control characters.
  wine::testing::ClearCalls();
  Deliver(KeyEvent(true, 0x09, SDLK_v, KMOD_RMETA));
  Deliver(KeyEvent(true, 0x07, SDLK_x, SDLMod(KMOD_LMETA | KMOD_NUM)));
  EXPECT_EQ(Keys(), (std::vector<Key>{{0x11, 0}, {0x56, 0}, {0x11, 0}, {0x58, 0}}));
  // No release was delivered for V or X, so both latches are still set and add up to 2.
  EXPECT_EQ(pasteSent + cutSent, 2);
}

TEST_F(InputTest, MouseMotionKeepsOnlyTheNewestPositionScaledToTheScreen) {
  // The ten positions are queued before the driver takes any, so a single wait call meets them
  // together and can fold them into one input. The last one is the bottom right corner of the 640
  // x 480 screen.
  for (int i = 0; i < 10; ++i) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Uint16>(10 * i);
    e.motion.y = static_cast<Uint16>(i == 9 ? 479 : 5 * i);
    if (i == 9) e.motion.x = 639;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
  }
  PELLAR_MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
  auto inputs = wine::testing::Inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].type, wine::INPUT_MOUSE_DRIVER);
  // 0x8000 marks absolute coordinates and 0x0001 a move.
  EXPECT_EQ(inputs[0].mi.dwFlags, 0x8001u);
  // 639 * 65537 / 640 = 65434.6 and 479 * 65537 / 480 = 65400.5: just below 65536.
  EXPECT_EQ(inputs[0].mi.dx, 65434);
  EXPECT_EQ(inputs[0].mi.dy, 65400);
}

TEST_F(InputTest, ButtonsAndWheel) {
  // Each flags value is 0x8000 for absolute coordinates plus the button's own bit. SDL numbers the
  // middle button 2 and the right one 3. Buttons 4 and 5 are the wheel, sent as 0x0800 with one
  // notch of 120 up or down in data.
  struct {
    Uint8 type, button;
    DWORD flags, data;
  } const cases[] = {
      {SDL_MOUSEBUTTONDOWN, 1, 0x8002, 0}, {SDL_MOUSEBUTTONUP, 1, 0x8004, 0},
      {SDL_MOUSEBUTTONDOWN, 2, 0x8020, 0}, {SDL_MOUSEBUTTONUP, 2, 0x8040, 0},
      {SDL_MOUSEBUTTONDOWN, 3, 0x8008, 0}, {SDL_MOUSEBUTTONUP, 3, 0x8010, 0},
      {SDL_MOUSEBUTTONDOWN, 4, 0x8800, 120}, {SDL_MOUSEBUTTONDOWN, 5, 0x8800, static_cast<DWORD>(-120)},
  };
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.button.button = c.button;
    e.button.x = 320;
    e.button.y = 240;
    Deliver(e);
  }
  for (Uint8 button : {4, 5}) {  // wheel buttons: only their down events count
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = button;
    Deliver(e);
  }
  auto inputs = wine::testing::Inputs();
  // Equal sizes also prove that the two wheel releases added no input.
  ASSERT_EQ(inputs.size(), std::size(cases));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(inputs[i].mi.dwFlags, cases[i].flags) << i;
    EXPECT_EQ(inputs[i].mi.mouseData, cases[i].data) << i;
    EXPECT_EQ(inputs[i].mi.dx, 32768);  // (320 * 65536 + 639) / 640
    EXPECT_EQ(inputs[i].mi.dy, 32768);
  }
}

// With is_3d_allowed at 0 a key, a click and even a quit request are dropped, while Command+C
// still sends its two key presses. Setting the flag back to 1 lets the same quit event through.
TEST_F(InputTest, WithTheViewHiddenOnlyShortcutsAct) {
  is_3d_allowed = 0;
  Deliver(KeyEvent(true, 0x00, SDLK_a));
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = 1;
  Deliver(click);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Deliver(quit);
  EXPECT_TRUE(wine::testing::Calls().empty());
  Deliver(KeyEvent(true, 0x08, SDLK_c, KMOD_LMETA));
  EXPECT_EQ(Keys().size(), 2u);
  is_3d_allowed = 1;
  wine::testing::ClearCalls();
  Deliver(quit);
  auto calls = wine::testing::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, HostCall::Kind::PostQuit);
}

TEST_F(InputTest, CommandReturnTogglesOncePerPressAndWaitsOutAFade) {
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  EXPECT_EQ(pellaroptions.Fullscreen, 0);
  // Three refused reservations and one that succeeds make the four requests counted below: the
  // toggle retries rather than giving up.
  mac::testing::FailFadeReservations(3);  // a fade is running: three refusals first
  Deliver(KeyEvent(true, 0x24, SDLK_RETURN, KMOD_LMETA));
  EXPECT_EQ(pellaroptions.Fullscreen, 1);
  EXPECT_EQ(mac::testing::FadeReservationsRequested(), 4);
  EXPECT_EQ(toggle_armed, 0);
  Deliver(KeyEvent(true, 0x24, SDLK_RETURN, KMOD_LMETA));  // auto-repeat: no second toggle
  EXPECT_EQ(pellaroptions.Fullscreen, 1);
  // The release arms the toggle again, so the next press switches back to windowed.
  Deliver(KeyEvent(false, 0x24, SDLK_RETURN, KMOD_LMETA));
  Deliver(KeyEvent(true, 0x24, SDLK_RETURN, KMOD_LMETA));
  EXPECT_EQ(pellaroptions.Fullscreen, 0);
  EXPECT_TRUE(Keys().empty() || Keys().back().flags & 2);  // only the key-up went out
}

TEST_F(InputTest, CommandTabMinimisesFromFullscreenAndActivationRestores) {
  // The option has to be set before PELLAR_SetVideoMode, which puts the test in fullscreen for
  // Command+Tab to leave.
  pellaroptions.Fullscreen = 1;
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  Deliver(KeyEvent(true, 0x30, SDLK_TAB, KMOD_RMETA));
  EXPECT_TRUE(isMinimized);
  EXPECT_EQ(is_3d_allowed, 0);
  EXPECT_EQ(mac::testing::ApplicationHides(), 1);
  SDL_Event active{};
  active.type = SDL_ACTIVEEVENT;
  active.active.gain = 1;
  active.active.state = SDL_APPACTIVE;
  Deliver(active);
  EXPECT_FALSE(isMinimized);
  EXPECT_EQ(is_3d_allowed, 1);
  EXPECT_TRUE(doRecreateCursorImage);
}

TEST_F(InputTest, ExposeShowsTheForegroundWindowAndAsksForTheCursor) {
  HWND window = wine::testing::CreateWindowRecord(nullptr, wine::GetCurrentThreadId());
  wine::testing::SetForegroundWindow(window);
  SDL_Event e{};
  e.type = SDL_VIDEOEXPOSE;
  Deliver(e);
  auto calls = wine::testing::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, HostCall::Kind::ShowWindow);
  EXPECT_EQ(calls[0].window, window);
  // 5 is SW_SHOW.
  EXPECT_EQ(calls[0].code, 5);
  EXPECT_TRUE(doRecreateCursorImage);
}

TEST_F(InputTest, DeviceNoticesGoToTheFirstTopLevelWindowOfTheThread) {
  // Three windows are made on this thread: the expected one, a child of it and a second top-level
  // one. The notices must pass over the last two.
  HWND top = wine::testing::CreateWindowRecord(nullptr, wine::GetCurrentThreadId());
  wine::testing::CreateWindowRecord(top, wine::GetCurrentThreadId());
  wine::testing::CreateWindowRecord(nullptr, wine::GetCurrentThreadId());
  for (Uint32 code : {0x6465762Bu, 0x6465762Du}) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    e.user.code = static_cast<int>(code);
    Deliver(e);
  }
  auto calls = wine::testing::Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The record starts with its size, 32, and device type 5, a device interface, as little-endian
  // 32-bit values; the remaining bytes are zero.
  const std::vector<BYTE> record = {32, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(calls[i].window, top);
    EXPECT_EQ(calls[i].message, wine::WM_DEVICECHANGE);
    EXPECT_EQ(calls[i].record, record);
  }
  EXPECT_EQ(calls[0].wparam, wine::DBT_DEVICEARRIVAL);
  EXPECT_EQ(calls[1].wparam, wine::DBT_DEVICEREMOVECOMPLETE);
}

TEST_F(InputTest, OnlyTheGuiThreadTakesEvents) {
  SDL_Event e = KeyEvent(true, 0x00, SDLK_a);
  ASSERT_EQ(SDL_PushEvent(&e), 0);
  HANDLE handles[2] = {};
  DWORD result = 0;
  // The wait runs on another thread and must go straight to the host without touching the SDL
  // queue. The join makes result readable here.
  std::thread([&] { result = PELLAR_MsgWaitForMultipleObjectsEx(2, handles, 50, 0xFF, 3); }).join();
  EXPECT_EQ(result, wine::WAIT_TIMEOUT);
  auto calls = wine::testing::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, HostCall::Kind::Wait);
  EXPECT_EQ(calls[0].code, 3);  // wait all and alertable from the flags
  EXPECT_EQ(calls[0].timeout, 50u);
  // The same wait on the GUI thread finds the key still queued and returns the handle count, 2,
  // which is how this kind of wait reports input rather than a signalled handle.
  EXPECT_EQ(PELLAR_MsgWaitForMultipleObjectsEx(2, handles, 50, 0xFF, 0), 2u);  // input arrived
  EXPECT_EQ(Keys().size(), 1u);
  EXPECT_EQ(PELLAR_GetSystemMetrics(0), 640);
  EXPECT_EQ(PELLAR_GetSystemMetrics(1), 480);
  EXPECT_EQ(PELLAR_GetSystemMetrics(2), 0);
}

TEST_F(InputTest, CommandF11StartsAndSavesARecordingWhenAllowed) {
  // The record file goes to the working folder: a fresh one, removed after.
  char pattern[] = "/tmp/pellar-input-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // Key 292 is F11 in SDL. The shortcut acts on its release, and with RecordFPS unset nothing
  // starts.
  Deliver(KeyEvent(false, 0x67, SDLKey(292), KMOD_LMETA));
  EXPECT_EQ(pellaroptions.recording, 0);
  pellaroptions.RecordFPS = 1;
  Deliver(KeyEvent(false, 0x67, SDLKey(292), KMOD_LMETA));
  EXPECT_EQ(pellaroptions.recording, 1);
  Deliver(KeyEvent(false, 0x00, SDLK_a, KMOD_RMETA));
  EXPECT_EQ(pellaroptions.markPeriod, 1);
  Deliver(KeyEvent(false, 0x67, SDLKey(292), KMOD_LMETA));
  EXPECT_EQ(pellaroptions.recording, 0);
  EXPECT_EQ(std::remove((dir + "/fps00.txt").c_str()), 0);  // the recording was written
  // Leave the folder first; rmdir then succeeds only because the recording was already removed.
  EXPECT_EQ(chdir(here), 0);
  rmdir(dir.c_str());
}

}  // namespace
