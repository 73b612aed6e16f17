/*
 * Turns test actions into window messages and runs the game's frames by hand. Input is only queued
 * by Post; it takes effect in the next Step, which moves the clock, empties the message queue and
 * then runs one frame. The waits are built on Step too, so nothing in the game advances between
 * calls.
 */
#include "GameDriver.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "fennicks/app/GameApplication.h"
#include "game/ui/GameUiRoot.h"
#include "win32/headless.h"

namespace e2e {
namespace {

using fennicks::game::OpenScreenList;
using fennicks::game::Screen;
using fennicks::game::ScreenList;

std::string TypeName(const Screen& s) {
  const char* mangled = typeid(s).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence the free deleter; if it fails, the
  // mangled name is used.
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    &std::free);
  std::string name = status == 0 && plain ? plain.get() : mangled;
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

const char* StateName(std::int32_t state) {
  // Indexed by the screen's state number, so the order here must follow the state values.
  static const char* const names[] = {"fading in", "shown", "fading out", "hidden", "fading in again", "closing"};
  return state >= 0 && state < 6 ? names[state] : "?";
}

}  // namespace

void GameDriver::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Whole milliseconds that keep the clock on 1000/60 per frame over time.
    const auto ms = DWORD((frames_ + 1) * 1000 / 60 - frames_ * 1000 / 60);
    // Taking the difference of two rounded-down totals gives 16, 17 and 17 ms, exactly 50 ms every
    // three frames, so rounding never builds up.
    ++frames_;
    headless::AdvanceClock(ms);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    fennicks::game::gameApplication.Frame(kDt);
  }
}

std::string GameDriver::OpenScreens() {
  std::string list;
  for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s)) {
    if (!list.empty()) list += ", ";
    list += TypeName(*s) + " (" + StateName(s->State()) + ")";
  }
  return list.empty() ? "none" : list;
}

bool GameDriver::WaitUntil(const std::function<bool()>& done, std::string_view what, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    Step();
  }
  // One last check, since the final Step may have met the condition; a condition that holds at the
  // start costs no frame.
  if (done()) return true;
  ADD_FAILURE() << "waited " << limit << " frames for " << what << "; open screens: " << OpenScreens();
  return false;
}

bool GameDriver::Settle(int limit) {
  return WaitUntil(
      [] {
        for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
          if (s->State() != fennicks::game::kShown && s->State() != fennicks::game::kHidden) return false;
        return true;
      },
      "every screen to stop fading", limit);
}

void GameDriver::Post(UINT message, WPARAM w, LPARAM l) { PostMessageA(rig_.Window(), message, w, l); }

void GameDriver::KeyDown(WPARAM key) { Post(WM_KEYDOWN, key); }
void GameDriver::KeyUp(WPARAM key) { Post(WM_KEYUP, key); }

void GameDriver::Key(WPARAM key) {
  KeyDown(key);
  // The frame between the two messages lets the game see the key held; posted together, both would
  // be handled before the same frame.
  Step();
  KeyUp(key);
  Step();
}

void GameDriver::Type(std::u16string_view text) {
  // One message per UTF-16 unit, all delivered in order within the single Step below.
  for (char16_t c : text) Post(WM_CHAR, c);
  Step();
}

LPARAM GameDriver::WindowPoint(const KEngine::GuiItem& item, float x, float y) const {
  // Adds the offsets of the item and all its parents to reach root GUI units, then divides by the
  // root scale: x = 10 in an item at 100 under a parent at 20 is 130, or window pixel 260 at a
  // scale of 0.5.
  for (const KEngine::GuiItem* i = &item; i; i = i->Parent()) x += float(i->X()), y += float(i->Y());
  return MAKELPARAM(int(x / fennicks::game::uiRoot.ScaleX()), int(y / fennicks::game::uiRoot.ScaleY()));
}

void GameDriver::MoveTo(const KEngine::GuiItem& item, float x, float y) {
  pointer_ = WindowPoint(item, x, y);
  Post(WM_MOUSEMOVE, 0, pointer_);
  Step();
}

void GameDriver::ClickAt(const KEngine::GuiItem& item, float x, float y) {
  // The move gets its own frame, so the item is under the pointer before the button goes down.
  MoveTo(item, x, y);
  Post(WM_LBUTTONDOWN, 1, pointer_);  // the left button held
  Step();
  Post(WM_LBUTTONUP, 0, pointer_);
  Step();
}

void GameDriver::CentrePointer() {
  using fennicks::game::uiRoot;
  pointer_ = MAKELPARAM(int(float(fennicks::game::guiWidth / 2) / uiRoot.ScaleX()),
                        int(float(fennicks::game::guiHeight / 2) / uiRoot.ScaleY()));
  Post(WM_MOUSEMOVE, 0, pointer_);
  // The system cursor too, which the rocket's steering reads against the
  // middle of the window.
  RECT window;
  if (GetWindowRect(rig_.Window(), &window))
    SetCursorPos((window.left + window.right) / 2, (window.top + window.bottom) / 2);
  Step();
}

void GameDriver::Click(const KEngine::GuiItem& item) {
  ClickAt(item, float(item.Width()) / 2, float(item.Height()) / 2);
}

}  // namespace e2e
