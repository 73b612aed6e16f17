// The window layer's SDL2 back-end, under SDL's offscreen video driver: a
// top-level window is an SDL window that follows its record, and SDL events
// pushed into SDL's queue come out as the messages Windows would send.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include "win32/backend.h"
#include "win32/headless.h"
#include "win32/signalquit.h"
#include "windows.h"

extern "C" SDL_Window* Win32SdlWindowOf(void* window);

namespace {

// What the back-end hands SDL's message box, taken in place of the box while
// `takeBoxes` is set; otherwise SDL's own box runs.
struct SdlBox {
  std::string title, message;
  std::string ownerTitle;  // the window that owns it, empty for none
  bool foreignOwner = false;
};
bool takeBoxes = false;
std::vector<SdlBox> sdlBoxes;

}  // namespace

// Defined in the program, it comes before SDL's own for the back-end's call.
extern "C" int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message, SDL_Window* window) {
  if (takeBoxes) {
    sdlBoxes.push_back({title, message, window != nullptr ? SDL_GetWindowTitle(window) : "",
                        window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FOREIGN) != 0});
    return 0;
  }
  using Show = int (*)(Uint32, const char*, const char*, SDL_Window*);
  static const auto sdl = reinterpret_cast<Show>(dlsym(RTLD_NEXT, "SDL_ShowSimpleMessageBox"));
  return sdl(flags, title, message, window);
}

namespace {

// Chosen before the first window call makes the choice.
const bool environment = [] {
  setenv("FENNICKS_VIDEO", "sdl", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // a run under Xvfb asks for x11
  return true;
}();

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({message, wParam, lParam});
  return message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

class Win32Sdl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(win32::ActiveBackend(), nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "SdlTestClass";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "SdlTestClass", "Game", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 20, 326, 265,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    sdl = Win32SdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    Drain();
    seen.clear();
  }
  void TearDown() override {
    DestroyWindow(window);
    UnregisterClassA("SdlTestClass", nullptr);
  }
  // Takes and dispatches everything waiting, as the main loop does.
  void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  std::vector<Seen> Of(UINT message) const {
    std::vector<Seen> out;
    for (auto& s : seen)
      if (s.message == message) out.push_back(s);
    return out;
  }
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  Uint32 Id() const { return SDL_GetWindowID(sdl); }

  HWND window = nullptr;
  SDL_Window* sdl = nullptr;
};

TEST_F(Win32Sdl, WindowFollowsItsRecord) {
  // The client area of the 326 x 265 captioned window (frame 3, caption 19): 320 x 240.
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Game");
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  SetWindowTextA(window, "Fennicks");
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Fennicks");
  SetWindowPos(window, nullptr, 0, 0, 646, 505, SWP_NOMOVE | SWP_NOZORDER);
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ShowWindow(window, SW_HIDE);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

// The program's text is in the system code page, SDL's in UTF-8.
struct Text {
  const char* what;
  const char* codePage;
  const char* utf8;
};
const Text kTexts[] = {
    // Fe-en-en-i-ka-es.
    {"Cyrillic", "\xD4\xE5\xED\xED\xE8\xEA\xF1", "\xD0\xA4\xD0\xB5\xD0\xBD\xD0\xBD\xD0\xB8\xD0\xBA\xD1\x81"},
    {"the euro and numero signs", "\x88 \xB9", "\xE2\x82\xAC \xE2\x84\x96"},
    // A host name with a letter the code page lacks, in its escaped form.
    {"an escaped host letter", "M\x98" "c3\x98" "bcnchen", "M\xC3\xBCnchen"},
};

// A title given at creation or set later reaches SDL (and so the desktop) as
// UTF-8; the program reads back the text it set.
TEST_F(Win32Sdl, TitlesReachSdlAsUtf8) {
  for (const Text& t : kTexts) {
    SCOPED_TRACE(t.what);
    ASSERT_TRUE(SetWindowTextA(window, t.codePage));
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), t.utf8);
    char back[64] = "";
    EXPECT_EQ(GetWindowTextA(window, back, sizeof back), int(std::strlen(t.codePage)));
    EXPECT_STREQ(back, t.codePage);
    HWND made = CreateWindowExA(0, "SdlTestClass", t.codePage, WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(Win32SdlWindowOf(made), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(Win32SdlWindowOf(made)), t.utf8);
    DestroyWindow(made);
  }
}

// A box over another program's window, named by the X id that HostWindowId
// gave there, is owned by that window; an id that names no window (stale, out
// of X's range, never made) gives a box of its own, and the program lives on:
// SDL's X error handler would end it on a request about a missing window.
TEST_F(Win32Sdl, TheStartupBoxIsOwnedByAHostWindowOnlyWhileItIsThere) {
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "X window ids need the x11 driver";
  const std::uint64_t shown = win32::HostWindowId(window);
  ASSERT_NE(shown, 0u);
  HWND made = CreateWindowExA(0, "SdlTestClass", "Gone", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
  const std::uint64_t stale = win32::HostWindowId(made);
  ASSERT_NE(stale, 0u);
  DestroyWindow(made);
  const struct {
    const char* what;
    std::uint64_t id;
    bool owned;
  } cases[] = {
      {"a window on the display", shown, true},
      {"none", 0, false},
      {"a window since destroyed", stale, false},
      {"beyond X's ids, a window's id in its low bits", (std::uint64_t(1) << 32) | shown, false},
      {"never made", 0x1FFFFFFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    takeBoxes = true;
    sdlBoxes.clear();
    EXPECT_EQ(win32::MessageBoxOverHostWindow(c.id, "The text", "The caption", MB_OK | MB_ICONERROR), IDOK);
    takeBoxes = false;
    ASSERT_EQ(sdlBoxes.size(), 1u);
    EXPECT_EQ(sdlBoxes[0].message, "The text");
    EXPECT_EQ(sdlBoxes[0].ownerTitle, c.owned ? "Game" : "");
    EXPECT_EQ(sdlBoxes[0].foreignOwner, c.owned);
  }
  // A window of the program's own owns its box as before.
  takeBoxes = true;
  sdlBoxes.clear();
  EXPECT_EQ(MessageBoxA(window, "The text", "The caption", MB_OK), IDOK);
  takeBoxes = false;
  ASSERT_EQ(sdlBoxes.size(), 1u);
  EXPECT_EQ(sdlBoxes[0].ownerTitle, "Game");
  EXPECT_FALSE(sdlBoxes[0].foreignOwner);
}

// A box's caption and text reach SDL as UTF-8; a box without a caption has
// Windows' default one.
TEST_F(Win32Sdl, BoxTextReachesSdlAsUtf8) {
  takeBoxes = true;
  sdlBoxes.clear();
  for (const Text& t : kTexts) EXPECT_EQ(MessageBoxA(window, t.codePage, t.codePage, MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(window, kTexts[0].codePage, nullptr, MB_OK), IDOK);
  takeBoxes = false;
  ASSERT_EQ(sdlBoxes.size(), std::size(kTexts) + 1);
  for (std::size_t i = 0; i < std::size(kTexts); ++i) {
    SCOPED_TRACE(kTexts[i].what);
    EXPECT_EQ(sdlBoxes[i].title, kTexts[i].utf8);
    EXPECT_EQ(sdlBoxes[i].message, kTexts[i].utf8);
  }
  EXPECT_EQ(sdlBoxes.back().title, "Error");
  EXPECT_EQ(sdlBoxes.back().message, kTexts[0].utf8);
}

TEST_F(Win32Sdl, KeysAndTextBecomeKeyAndCharacterMessages) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key = {SDL_KEYDOWN, 0, Id(), SDL_PRESSED, 0, 0, 0, {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0}};
  Push(e);
  e.key.repeat = 1;
  Push(e);
  e.key.keysym = {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0};
  e.key.repeat = 0;
  Push(e);
  e.key.keysym = {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0};
  Push(e);
  e.type = e.key.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.keysym = {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0};
  Push(e);
  e.type = e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym = {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 0};
  Push(e);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = Id();
  SDL_strlcpy(t.text.text, "a\xC3\xA9\xF0\x9F\x98\x80", sizeof t.text.text);  // a, e-acute, U+1F600
  Push(t);
  Drain();
  const auto downs = Of(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ(downs[0].wParam, WPARAM('A'));
  EXPECT_EQ((downs[0].lParam >> 30) & 1, 0);
  EXPECT_EQ(downs[1].wParam, WPARAM('A'));  // the system's repeat
  EXPECT_EQ((downs[1].lParam >> 30) & 1, 1);
  EXPECT_EQ(downs[2].wParam, WPARAM(0x25));  // VK_LEFT
  EXPECT_EQ(downs[3].wParam, WPARAM(0x08));
  const auto ups = Of(WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, WPARAM('A'));
  ASSERT_EQ(Of(WM_SYSKEYDOWN).size(), 1u);
  EXPECT_EQ(Of(WM_SYSKEYDOWN)[0].wParam, WPARAM(0x12));
  // Backspace types its control character; the key-downs type nothing more.
  std::vector<WPARAM> chars;
  for (auto& c : Of(WM_CHAR)) chars.push_back(c.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{0x08, 'a', 0xE9, 0xD83D, 0xDE00}));
}

TEST_F(Win32Sdl, MouseBecomesMoveButtonAndWheelMessages) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = Id();
  e.motion.x = 12;
  e.motion.y = 34;
  Push(e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button = {SDL_MOUSEBUTTONDOWN, 0, Id(), 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 5, 6};
  Push(e);
  e.type = e.button.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  Push(e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = Id();
  e.wheel.y = -2;
  Push(e);
  Drain();
  ASSERT_EQ(Of(WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(Of(WM_MOUSEMOVE)[0].lParam), 12);
  EXPECT_EQ(GET_Y_LPARAM(Of(WM_MOUSEMOVE)[0].lParam), 34);
  ASSERT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(Of(WM_LBUTTONDOWN)[0].lParam), 5);
  EXPECT_EQ(Of(WM_RBUTTONUP).size(), 1u);
  ASSERT_EQ(Of(WM_MOUSEWHEEL).size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Of(WM_MOUSEWHEEL)[0].wParam), -240);
}

TEST_F(Win32Sdl, WindowEventsBecomeActivationAndClose) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = Id();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(e);
  Drain();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  ASSERT_FALSE(Of(WM_ACTIVATE).empty());
  EXPECT_EQ(LOWORD(Of(WM_ACTIVATE).back().wParam), WA_INACTIVE);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(e);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Push(e);
  Drain();
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(LOWORD(Of(WM_ACTIVATE).back().wParam), WA_ACTIVE);
  EXPECT_EQ(Of(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(IsWindow(window));  // closing is the program's decision
}

// Whether a window is minimised is the machine's to say: a window manager may
// refuse, or there may be none (SDL's offscreen driver minimises nothing, as
// an X server without one does not). A program that minimises itself on
// losing the focus and then waits for a restore must find its window still
// on the screen, or it would wait for ever.
TEST_F(Win32Sdl, AMinimiseThatTheMachineDoesNotCarryOutLeavesTheWindowOnTheScreen) {
  for (const int command : {SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_SHOWMINIMIZED}) {
    SCOPED_TRACE(command);
    seen.clear();
    ShowWindow(window, command);
    Drain();
    EXPECT_FALSE(IsIconic(window));
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED);
    for (const Seen& s : Of(WM_SIZE)) EXPECT_NE(s.wParam, WPARAM(SIZE_MINIMIZED));
    for (const Seen& s : Of(WM_ACTIVATE)) EXPECT_EQ(HIWORD(s.wParam), 0) << "told it is minimised";
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
  }
}

// The record follows what the machine reports: minimised by the window
// manager, then back on the screen by each of the events that say so. Back on
// the screen, the window is to be drawn: a WM_PAINT waits in the queue, so
// that a program waiting for a message while minimised wakes for it.
TEST_F(Win32Sdl, TheMinimisedStateFollowsTheWindowEvents) {
  const struct {
    const char* name;
    Uint8 event;
    bool activates;
  } backs[] = {
      {"restored", SDL_WINDOWEVENT_RESTORED, true},
      {"shown", SDL_WINDOWEVENT_SHOWN, false},
      {"exposed", SDL_WINDOWEVENT_EXPOSED, false},
      {"given the focus", SDL_WINDOWEVENT_FOCUS_GAINED, true},
  };
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = Id();
  for (const auto& back : backs) {
    SCOPED_TRACE(back.name);
    SetActiveWindow(window);
    Drain();
    seen.clear();
    // An unmapped window hears that it is hidden, then minimised.
    e.window.event = SDL_WINDOWEVENT_HIDDEN;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    Push(e);
    Drain();
    EXPECT_TRUE(IsIconic(window));
    ASSERT_EQ(Of(WM_SIZE).size(), 1u);
    EXPECT_EQ(Of(WM_SIZE)[0].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    ASSERT_EQ(Of(WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(Of(WM_ACTIVATE)[0].wParam, MAKEWPARAM(WA_INACTIVE, 1));
    // Losing the focus as well changes nothing more.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    Drain();
    EXPECT_TRUE(IsIconic(window));

    seen.clear();
    e.window.event = back.event;
    Push(e);
    MSG paint{};
    EXPECT_TRUE(PeekMessageA(&paint, window, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing wakes a waiting program";
    Drain();
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(Of(WM_PAINT).size(), 1u);
    ASSERT_EQ(Of(WM_SIZE).size(), 1u);
    EXPECT_EQ(Of(WM_SIZE)[0].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(Of(WM_SIZE)[0].lParam, MAKELPARAM(320, 240));
    EXPECT_EQ(GetActiveWindow(), back.activates ? window : nullptr);
    for (const Seen& s : Of(WM_ACTIVATE)) EXPECT_EQ(s.wParam, MAKEWPARAM(WA_ACTIVE, 0));
    // Drawn on again while on the screen: nothing more to wake.
    seen.clear();
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    Push(e);
    Drain();
    EXPECT_TRUE(Of(WM_PAINT).empty());
  }
}

TEST_F(Win32Sdl, WaitingTakesTheNextEventAndNoControllerMeansNoJoystick) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = Id();
  Push(e);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_EQ(joyGetNumDevs(), 0u);
  JOYINFOEX info{};
  info.dwSize = sizeof info;
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
}

// A controller's name is host text (UTF-8): it reaches the system's record in
// the code page, Cyrillic as its letters and other characters as their
// escaped bytes, and a name too long for the record's 31 characters ends
// before the first character that would not fit whole.
TEST_F(Win32Sdl, AControllersNameReachesItsRecordInTheCodePage) {
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      // "Джойстик 日本": 8 letters, a space, 18 characters of escapes (27).
      {"\xD0\x94\xD0\xB6\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA \xE6\x97\xA5\xE6\x9C\xAC",
       "\xC4\xE6\xEE\xE9\xF1\xF2\xE8\xEA \x98" "e6\x98" "97\x98" "a5\x98" "e6\x98" "9c\x98" "ac"},
      // One more 日 would make 36: it is left out whole.
      {"\xD0\x94\xD0\xB6\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB8\xD0\xBA \xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5",
       "\xC4\xE6\xEE\xE9\xF1\xF2\xE8\xEA \x98" "e6\x98" "97\x98" "a5\x98" "e6\x98" "9c\x98" "ac"},
      // 28 letters, then "é" (6 in escapes) does not fit in the last 3.
      {"Pad with a name of 28 letter\xC3\xA9s", "Pad with a name of 28 letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = c.name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_EQ(joyGetNumDevs(), 1u) << "the virtual controller was not taken as a controller";
    JOYCAPSA caps{};
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname)), c.expected);
    EXPECT_LT(strnlen(caps.szPname, sizeof caps.szPname), sizeof caps.szPname) << "not terminated";
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    EXPECT_EQ(joyGetNumDevs(), 0u);
  }
}

// A stop signal while the program waits on the machine for its next event
// (a minimised game does): the quit message ends the wait. Should it not, an
// event sent after ten seconds does, and the message taken is not the quit.
TEST_F(Win32Sdl, AQuitPostedFromASignalHandlerEndsAWaitOnTheMachine) {
  struct sigaction action = {}, old = {};
  action.sa_handler = [](int) { win32::PostQuitMessageFromSignal(4); };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  std::atomic<bool> woken{false};
  const Uint32 id = Id();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGUSR1);
    for (int i = 0; i < 100 && !woken; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (woken) return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    SDL_PushEvent(&e);
  });
  EXPECT_TRUE(WaitMessage());
  woken = true;
  stopper.join();
  MSG m;
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 4u);
  sigaction(SIGUSR1, &old, nullptr);
}

// With no display to reach, SDL shows no box: MessageBoxA says so as Windows
// does, with 0, keeps the box for whoever drives the program, and keeps SDL's
// reason for the program to report.
TEST_F(Win32Sdl, ABoxThatCannotBeShownAnswersZeroAndKeepsTheReason) {
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(MessageBoxA(window, "The text", "The caption", MB_OK | MB_ICONERROR), 0);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  const std::string why = win32::MessageBoxFailure();
  EXPECT_EQ(why.rfind("SDL: ", 0), 0u) << why;
  EXPECT_GT(why.size(), std::string("SDL: ").size()) << "the reason is SDL's own text";
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "The caption");
  EXPECT_EQ(boxes[0].text, "The text");
}

}  // namespace

namespace {

// The client area starts at (13, 42) on the screen (frame 3, caption 19).
TEST_F(Win32Sdl, SetCursorPosMovesThePointerInsideTheWindow) {
  ASSERT_TRUE(SetCursorPos(113, 92));
  Drain();
  const std::vector<Seen> moves = Of(WM_MOUSEMOVE);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 100);
  EXPECT_EQ(GET_Y_LPARAM(moves.back().lParam), 50);
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 113);
  EXPECT_EQ(p.y, 92);
  POINT client{100, 50};
  ASSERT_TRUE(ClientToScreen(window, &client));
  EXPECT_EQ(client.x, 113);
  EXPECT_EQ(client.y, 92);
}

}  // namespace

namespace {

// The offscreen driver keeps no frame: there the border is not seen, and the
// run under Xvfb (x11) checks it.
bool DriverHasFrames() { return std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen"; }

TEST_F(Win32Sdl, TheStyleDecidesTheFrameAndFullScreen) {
  const bool frames = DriverHasFrames();
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  const LONG windowed = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE)), windowed);
  if (frames) EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
  SetWindowLongA(window, GWL_STYLE, windowed);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
}

// Full screen covers the desktop while the client keeps the window's size (a
// pop-up has no frame: 326 x 265) and the frame is stretched over it: the
// pointer lands where it is drawn.
TEST_F(Win32Sdl, AFullScreenWindowScalesThePointerToItsClientArea) {
  SetWindowLongA(window, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
  Drain();
  seen.clear();
  int ww = 0, wh = 0;
  SDL_GetWindowSize(sdl, &ww, &wh);
  // Both the offscreen driver and the test's Xvfb have a 1024 x 768 desktop.
  ASSERT_EQ(ww, 1024);
  ASSERT_EQ(wh, 768);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = Id();
  e.motion.x = 512;
  e.motion.y = 767;
  Push(e);
  e = {};
  e.button = {SDL_MOUSEBUTTONDOWN, 0, Id(), 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 1023, 192};
  Push(e);
  Drain();
  const auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(LOWORD(moves[0].lParam), 163);  // 512 x 326 / 1024
  EXPECT_EQ(HIWORD(moves[0].lParam), 264);  // 767 x 265 / 768, rounded down
  const auto clicks = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(LOWORD(clicks[0].lParam), 325);  // 1023 x 326 / 1024
  EXPECT_EQ(HIWORD(clicks[0].lParam), 66);  // 192 x 265 / 768
  SetWindowLongA(window, GWL_STYLE, LONG(WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
}

// Going full screen, the window never leaves from under the pointer on its way
// to covering the desktop: a window manager that gives the focus to the window
// under the pointer would take the focus away, and a full-screen game
// minimises itself on that. The window is centred as the game places it
// (client 320 x 240 at (352, 273)), or a window manager has put it elsewhere
// than its record says, as twm does with a window that SDL made anew.
TEST_F(Win32Sdl, AFullScreenSwitchKeepsTheWindowUnderThePointer) {
  if (!DriverHasFrames()) GTEST_SKIP() << "the offscreen driver has no pointer; the run under Xvfb (x11) checks it";
  const struct {
    const char* name;
    bool movedByTheMachine;  // to the desktop's corner, its record still centred
    int x, y;                // the pointer on the screen, inside the window
  } cases[] = {
      {"in the middle of the window", false, 512, 393},
      {"near its top left corner", false, 357, 278},
      {"near its bottom right corner", false, 667, 508},
      {"in a window placed by the machine", true, 100, 100},
  };
  static int left = 0;
  const auto leaves = [](void* id, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_LEAVE &&
        e->window.windowID == Uint32(reinterpret_cast<std::uintptr_t>(id)))
      ++left;
    return 1;
  };
  const LONG windowed = GetWindowLongA(window, GWL_STYLE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowLongA(window, GWL_STYLE, windowed);
    SetWindowPos(window, nullptr, 349, 251, 326, 265, SWP_NOZORDER);
    if (c.movedByTheMachine) SDL_SetWindowPosition(sdl, 0, 0);
    Drain();
    SDL_WarpMouseGlobal(c.x, c.y);
    for (int i = 0; i < 100 && SDL_GetMouseFocus() != sdl; ++i) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(SDL_GetMouseFocus(), sdl) << "the pointer is not in the window to begin with";
    left = 0;
    void* const id = reinterpret_cast<void*>(std::uintptr_t(Id()));
    SDL_AddEventWatch(leaves, id);
    SetWindowLongA(window, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    for (int i = 0; i < 30; ++i) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SDL_DelEventWatch(leaves, id);
    EXPECT_EQ(left, 0) << "the pointer left the window on the way";
    EXPECT_EQ(SDL_GetMouseFocus(), sdl);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
  }
  SetWindowLongA(window, GWL_STYLE, windowed);
}

TEST_F(Win32Sdl, ShowCursorCountsAndTheMachinesPointerFollowsTheSign) {
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "still below zero";
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
