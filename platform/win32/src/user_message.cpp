// The thread's message queue. Posted messages wait in order; sent messages call
// the window procedure at once, so procedures re-enter each other as on Windows.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"
#include "win32/mmsystem.h"
#include "win32/signalquit.h"

namespace headless::detail {
namespace {

constexpr int kMaxStarvedWaits = 64;

struct MessageState {
  std::deque<MSG> queue;
  bool quitPending = false;
  int quitCode = 0;
  std::function<void()> idleHook;
  int starved = 0;
};

MessageState& State() {
  static MessageState state;
  return state;
}

// A quit posted by a signal handler, which may touch nothing but lock-free
// atomics: the queue takes it over whenever it is looked at.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> signalledQuit{false};
std::atomic<int> signalledQuitCode{0};

void TakeSignalledQuit() {
  if (!signalledQuit.exchange(false)) return;
  State().quitPending = true;
  State().quitCode = signalledQuitCode.load();
}

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && m.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

bool HasMessage() {
  TakeSignalledQuit();
  return !State().queue.empty() || State().quitPending;
}

// Waiting until `ready`: the idle hook plays the outside world. Nothing is
// there to wake a headless program, so a wait that stays unanswered ends it.
void WaitFor(const std::function<bool()>& ready) {
  MessageState& s = State();
  if (ready()) return;
  // A real window: the machine sends what we wait for.
  if (win32::Backend* b = win32::ActiveBackend()) {
    while (!ready()) b->Pump(true, 100);
    return;
  }
  if (s.idleHook) {
    auto hook = s.idleHook;  // the hook may replace itself
    hook();
  }
  if (ready()) return;
  ++s.starved;
  std::fprintf(stderr, "headless: waiting for a message that nothing can send; posting WM_QUIT\n");
  // A program that keeps waiting after its WM_QUIT would spin here for ever.
  if (s.starved > kMaxStarvedWaits) {
    std::fprintf(stderr, "headless: the program keeps waiting with nothing to wait for\n");
    std::abort();
  }
  s.quitPending = true;
}

MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, timeGetTime(), {0, 0}};
}

// The character a key gives on an unshifted US layout, 0 for none.
WPARAM CharacterOfKey(WPARAM vk) {
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  switch (vk) {
    case 0x08: case 0x09: case 0x0D: case 0x1B: case 0x20: return vk;
    default: return 0;
  }
}

}  // namespace

void ResetMessages() {
  State() = MessageState{};
  signalledQuit = false;
}

void DropMessagesFor(HWND window) {
  auto& q = State().queue;
  std::erase_if(q, [window](const MSG& m) { return m.hwnd == window; });
}

}  // namespace headless::detail

using namespace headless::detail;

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && FindWindowRecord(window) == nullptr) return FALSE;
  State().queue.push_back(Make(window, message, wParam, lParam));
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  State().quitPending = true;
  State().quitCode = exitCode;
}

// WM_QUIT comes after every other message and passes any filter.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) return FALSE;
  if (win32::Backend* b = win32::ActiveBackend()) b->Pump(false, 0);
  TakeSignalledQuit();
  auto& s = State();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (removeFlags & PM_REMOVE) {
      s.queue.erase(it);
      TrackMouseMessage(*msg);
    }
    return TRUE;
  }
  if (!s.quitPending) return FALSE;
  *msg = Make(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
  if (removeFlags & PM_REMOVE) s.quitPending = false;
  return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr || (window != nullptr && FindWindowRecord(window) == nullptr)) return -1;
  // Only a message this call may take ends the wait (WM_QUIT passes any filter).
  while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE))
    WaitFor([&] {
      MSG peek;
      return PeekMessageA(&peek, window, filterMin, filterMax, PM_NOREMOVE) != FALSE;
    });
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  WaitFor(HasMessage);
  return TRUE;
}

// Key-downs that give a character queue WM_CHAR right after themselves.
// With a back-end the characters come from the machine's text input instead.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || win32::ActiveBackend() != nullptr) return FALSE;
  const WPARAM ch = CharacterOfKey(msg->wParam);
  if (ch == 0) return FALSE;
  State().queue.push_front(Make(msg->hwnd, WM_CHAR, ch, msg->lParam));
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      NotifyChanged(window);
      return TRUE;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    default:
      return 0;
  }
}

void win32::PostQuitMessageFromSignal(int exitCode) {
  signalledQuitCode.store(exitCode);
  signalledQuit.store(true);
}

namespace headless {

void SetIdleHook(std::function<void()> hook) { State().idleHook = std::move(hook); }
int StarvedWaits() { return State().starved; }

}  // namespace headless
