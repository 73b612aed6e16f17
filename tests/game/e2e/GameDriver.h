// Plays the running application like a player: key and mouse messages posted
// to its window, frames at a fixed 1/60 s with the test clock moving along,
// and waits on what the game shows (a screen open and shown, a game state)
// with a frame limit. A wait that runs out fails the test, naming the screens
// that are open instead.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "GameRig.h"
#include "game/ui/Screen.h"
#include "kengine/gui/GuiItem.h"
#include "windows.h"

namespace e2e {

class GameDriver {
 public:
  static constexpr float kDt = 1.0f / 60.0f;
  // Enough for any fade, load or hand-over the game makes between two inputs.
  static constexpr int kWaitFrames = 600;

  explicit GameDriver(gametest::GameRig& rig) : rig_(rig) {}

  // Frames at kDt; the test clock advances 1000/60 ms a frame on average.
  void Step(int frames = 1);
  std::int64_t FramesRun() const { return frames_; }

  template <class T>
  static T* Find() {
    for (fennicks::game::Screen* s = fennicks::game::OpenScreenList.Head(); s;
         s = fennicks::game::ScreenList::Next(s))
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  // "MainMenuScreen (hidden), OptionsScreen (shown)", oldest first.
  static std::string OpenScreens();

  // Steps until `done` holds, at most `limit` frames (checked before each);
  // false, with a failure naming `what` and the open screens, when it never does.
  bool WaitUntil(const std::function<bool()>& done, std::string_view what, int limit = kWaitFrames);
  // The screen of type T once it is open and fully shown; null (and a failure) otherwise.
  template <class T>
  T* WaitShown(std::string_view name, int limit = kWaitFrames) {
    T* found = nullptr;
    WaitUntil(
        [&] {
          found = Find<T>();
          return found != nullptr && found->State() == fennicks::game::kShown;
        },
        std::string(name) + " shown", limit);
    return found != nullptr && found->State() == fennicks::game::kShown ? found : nullptr;
  }
  template <class T>
  bool WaitGone(std::string_view name, int limit = kWaitFrames) {
    return WaitUntil([] { return Find<T>() == nullptr; }, std::string(name) + " closed", limit);
  }
  // Until no screen is fading.
  bool Settle(int limit = kWaitFrames);

  void Post(UINT message, WPARAM w, LPARAM l = 0);
  void KeyDown(WPARAM key);
  void KeyUp(WPARAM key);
  // Down for one frame, then up for one.
  void Key(WPARAM key);
  void Type(std::u16string_view text);
  // The pointer to a point of the item (its own GUI units), in window pixels.
  void MoveTo(const KEngine::GuiItem& item, float x, float y);
  void ClickAt(const KEngine::GuiItem& item, float x, float y);
  // A left click at the item's centre.
  void Click(const KEngine::GuiItem& item);
  // The pointer to the middle of the window, where the rocket's steering
  // holds it (so that it gives no push when a rocket level starts).
  void CentrePointer();

 private:
  LPARAM WindowPoint(const KEngine::GuiItem& item, float x, float y) const;

  gametest::GameRig& rig_;
  std::int64_t frames_ = 0;
  LPARAM pointer_ = 0;
};

}  // namespace e2e
