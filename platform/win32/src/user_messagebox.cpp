// MessageBoxA: the back-end shows the box where a display exists; otherwise
// (and when it cannot) the box is recorded for whoever drives the program.
#include <mutex>
#include <string>
#include <vector>

#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"

namespace headless {
namespace {

std::mutex boxesLock;
std::string failure;

std::vector<MessageBoxRecord>& Boxes() {
  static std::vector<MessageBoxRecord> boxes;
  return boxes;
}

}  // namespace

namespace detail {
void ResetMessageBoxes() {
  std::lock_guard<std::mutex> hold(boxesLock);
  Boxes().clear();
  failure.clear();
}
}  // namespace detail

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> hold(boxesLock);
  return Boxes();
}

}  // namespace headless

namespace win32 {

std::string MessageBoxFailure() {
  std::lock_guard<std::mutex> hold(headless::boxesLock);
  return headless::failure;
}

std::uint64_t HostWindowId(HWND window) {
  Backend* b = ActiveBackend();
  return b == nullptr || window == nullptr ? 0 : b->HostWindowId(window);
}

}  // namespace win32

namespace {

// Headless the record is the box: it counts as shown. A back-end that cannot
// show one answers 0, as Windows does, and keeps its reason.
int ShowBox(HWND owner, std::uint64_t hostOwner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* shownText = text != nullptr ? text : "";
  // Windows' default caption.
  const char* shownCaption = caption != nullptr ? caption : "Error";
  std::string why;
  win32::Backend* b = win32::ActiveBackend();
  if (b != nullptr && b->ShowMessageBox(owner, hostOwner, shownCaption, shownText, type, why)) return IDOK;
  std::lock_guard<std::mutex> hold(headless::boxesLock);
  headless::Boxes().push_back({shownCaption, shownText, type});
  if (b == nullptr) return IDOK;
  headless::failure = why.empty() ? "no reason given" : why;
  return 0;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return ShowBox(owner, 0, text, caption, type); }

namespace win32 {

int MessageBoxOverHostWindow(std::uint64_t hostOwner, const char* text, const char* caption, UINT type) {
  return ShowBox(nullptr, hostOwner, text, caption, type);
}

}  // namespace win32
