/*
 * Defines driver callback GUIDs, a process-wide user lock and a table of window rectangles. The
 * user lock is recursive, so a thread holding it may take it again, with one USER_Unlock for each
 * USER_Lock. The table has a separate lock of its own.
 */
#include "wine/ddraw.h"

#include <map>
#include <mutex>
#include <utility>

namespace wine {

const GUID GUID_D3DCallbacks2 = {0x0BA584E1, 0x70B6, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};
const GUID GUID_D3DCallbacks3 = {0xDDF41230, 0xEC0A, 0x11D0, {0xA9, 0xB6, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
const GUID GUID_WineGLD3DCallbacks = {0xC1E3F5C6, 0xEC82, 0x4B53, {0x94, 0xCA, 0xAE, 0x4F, 0x08, 0xE0, 0x46, 0x7C}};

namespace {

struct Host {
  std::recursive_mutex userLock;
  std::mutex lock;
  std::map<HWND, std::pair<RECT, RECT>> rectangles;
};

Host& H() {
  static Host host;
  return host;
}

}  // namespace

void USER_Lock() { H().userLock.lock(); }
void USER_Unlock() { H().userLock.unlock(); }

// Stores copies, replacing any earlier pair for the window. If either rectangle is null, the
// earlier pair stays.
void RecordWindowRectangles(HWND window, const RECT* windowRect, const RECT* clientRect) {
  if (windowRect == nullptr || clientRect == nullptr) return;
  std::lock_guard guard(H().lock);
  H().rectangles[window] = {*windowRect, *clientRect};
}

namespace testing {

bool WindowRectangles(HWND window, RECT* windowRect, RECT* clientRect) {
  std::lock_guard guard(H().lock);
  auto it = H().rectangles.find(window);
  // For an unknown window the output rectangles are left untouched.
  if (it == H().rectangles.end()) return false;
  *windowRect = it->second.first;
  *clientRect = it->second.second;
  return true;
}

void ResetDDraw() {
  std::lock_guard guard(H().lock);
  H().rectangles.clear();
}

}  // namespace testing

}  // namespace wine
