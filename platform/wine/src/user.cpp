/*
 * Records what a program asks of the host's user32, so that tests can read the calls back.
 * SendInput, ShowWindow, SendMessageA and PostQuitMessage append to one list in User through
 * RecordCall, while window questions go on to the window tree behind window_store.h. The User
 * mutex is not recursive, so code holding it must not call RecordCall or Calls.
 */
#include "wine/user.h"

#include <cstring>
#include <mutex>

#include "window_store.h"

namespace wine {

// Handles are numbers cast to pointers to this empty type; the window tree uses them as map keys.
struct HWND__ {};

namespace {

struct User {
  std::mutex lock;
  std::vector<testing::HostCall> calls;
  HWND foreground = nullptr;
};

User& U() {
  static User user;
  return user;
}

}  // namespace

// A wrong structure size rejects the whole batch with 0; otherwise each input becomes its own
// record, in order.
UINT SendInput(UINT count, INPUT* inputs, int size) {
  if (inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) return 0;
  for (UINT i = 0; i < count; ++i) {
    testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::Input, .input = inputs[i]});
  }
  return count;
}

HWND GetDesktopWindow() { return windows::Desktop(); }

HWND GetForegroundWindow() {
  User& u = U();
  std::lock_guard guard(u.lock);
  return u.foreground;
}

HWND GetParent(HWND window) { return windows::ParentOf(window); }

BOOL ShowWindow(HWND window, int command) {
  testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::ShowWindow, .window = window, .code = command});
  return TRUE;
}

// Walks a copied list without holding the tree's lock, so the callback may create or destroy
// windows. Windows made meanwhile are not visited, and the first false answer ends the walk with
// FALSE.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM param) {
  for (HWND w : windows::OfThread(threadId)) {
    if (!callback(w, param)) return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  testing::HostCall call{.kind = testing::HostCall::Kind::SendMessage,
                         .window = window,
                         .message = message,
                         .wparam = wParam,
                         .lparam = lParam};
  if (message == WM_DEVICECHANGE && lParam != 0) {
    // The broadcast record starts with its size in bytes.
    const BYTE* record = reinterpret_cast<const BYTE*>(lParam);
    DWORD size;
    std::memcpy(&size, record, sizeof size);
    // The record is copied so that it stays readable after the sender's buffer is gone. A stated
    // size below 4 or above 4096 bytes leaves it empty.
    if (size >= sizeof size && size <= 4096) call.record.assign(record, record + size);
  }
  // Recorded before the procedure runs, so messages sent from inside it come later in the list.
  testing::RecordCall(std::move(call));
  bool answered = false;
  LRESULT result = windows::CallProc(window, message, wParam, lParam, &answered);
  return answered ? result : message == 0x0081 /* WM_NCCREATE */;
}

void PostQuitMessage(int code) {
  testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::PostQuit, .code = code});
}

namespace testing {

void RecordCall(HostCall call) {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.calls.push_back(std::move(call));
}

std::vector<HostCall> Calls() {
  User& u = U();
  std::lock_guard guard(u.lock);
  return u.calls;
}

std::vector<INPUT> Inputs() {
  std::vector<INPUT> out;
  // Calls takes the lock itself and returns a copy, so no lock is held here.
  for (const HostCall& c : Calls()) {
    if (c.kind == HostCall::Kind::Input) out.push_back(c.input);
  }
  return out;
}

void ClearCalls() {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.calls.clear();
}

HWND CreateWindowRecord(HWND parent, DWORD threadId) { return windows::Create(parent, threadId); }

void SetForegroundWindow(HWND window) {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.foreground = window;
}

void ResetUser() {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.calls.clear();
  u.foreground = nullptr;
  windows::Reset();
}

}  // namespace testing

}  // namespace wine
