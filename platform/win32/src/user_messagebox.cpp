// MessageBoxA: the back-end shows the box where a display exists; otherwise
// (and when it cannot) the box is recorded for whoever drives the program.
#include <mutex>
#include <vector>

#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"

namespace headless {
namespace {

std::mutex boxesLock;

std::vector<MessageBoxRecord>& Boxes() {
  static std::vector<MessageBoxRecord> boxes;
  return boxes;
}

}  // namespace

namespace detail {
void ResetMessageBoxes() {
  std::lock_guard<std::mutex> hold(boxesLock);
  Boxes().clear();
}
}  // namespace detail

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> hold(boxesLock);
  return Boxes();
}

}  // namespace headless

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const char* shownText = text != nullptr ? text : "";
  // Windows' default caption.
  const char* shownCaption = caption != nullptr ? caption : "Error";
  if (win32::Backend* b = win32::ActiveBackend(); b != nullptr && b->ShowMessageBox(owner, shownCaption, shownText, type))
    return IDOK;
  std::lock_guard<std::mutex> hold(headless::boxesLock);
  headless::Boxes().push_back({shownCaption, shownText, type});
  return IDOK;
}
