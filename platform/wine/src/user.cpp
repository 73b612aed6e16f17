#include "wine/user.h"

#include <cstring>
#include <mutex>

namespace wine {

struct HWND__ {};

namespace {

struct Window {
  HWND handle;
  HWND parent;
  DWORD thread;
};

struct User {
  std::mutex lock;
  std::vector<testing::HostCall> calls;
  std::vector<Window> windows;
  HWND foreground = nullptr;
  std::uintptr_t nextWindow = 0x10000;
};

User& U() {
  static User user;
  return user;
}

HWND Desktop() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000)); }

}  // namespace

UINT SendInput(UINT count, INPUT* inputs, int size) {
  if (inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) return 0;
  for (UINT i = 0; i < count; ++i) {
    testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::Input, .input = inputs[i]});
  }
  return count;
}

HWND GetDesktopWindow() { return Desktop(); }

HWND GetForegroundWindow() {
  User& u = U();
  std::lock_guard guard(u.lock);
  return u.foreground;
}

HWND GetParent(HWND window) {
  User& u = U();
  std::lock_guard guard(u.lock);
  for (const Window& w : u.windows) {
    if (w.handle == window) return w.parent;
  }
  return nullptr;
}

BOOL ShowWindow(HWND window, int command) {
  testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::ShowWindow, .window = window, .code = command});
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM param) {
  std::vector<HWND> list;
  {
    User& u = U();
    std::lock_guard guard(u.lock);
    for (const Window& w : u.windows) {
      if (w.thread == threadId) list.push_back(w.handle);
    }
  }
  for (HWND w : list) {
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
    if (size >= sizeof size && size <= 4096) call.record.assign(record, record + size);
  }
  testing::RecordCall(std::move(call));
  return 0;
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

HWND CreateWindowRecord(HWND parent, DWORD threadId) {
  User& u = U();
  std::lock_guard guard(u.lock);
  HWND h = reinterpret_cast<HWND>(u.nextWindow += 0x10);
  u.windows.push_back(Window{h, parent, threadId});
  return h;
}

void SetForegroundWindow(HWND window) {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.foreground = window;
}

void ResetUser() {
  User& u = U();
  std::lock_guard guard(u.lock);
  u.calls.clear();
  u.windows.clear();
  u.foreground = nullptr;
}

}  // namespace testing

}  // namespace wine
