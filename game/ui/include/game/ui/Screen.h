// The screen base: every page of the interface is a direct child of the UI
// root with a fade state machine. A screen opened from another (its opener)
// fades in once the opener has faded out; closing, it fades out, lets the
// opener fade in again and deletes itself. Screens that hand over to a
// successor make it in their destructor, never while the program quits.
//
// A screen that stands over its opener only in passing (a message or a page
// of results over the level) gives way: a newer screen opened over the same
// opener replaces it, so that it never stays drawn over what follows. The
// replaced screen is superseded: it fades out and deletes itself without
// waking the opener or handing over to anything (its destructor checks
// Superseded()).
//
// Ownership: screens are made with OpenScreen and belong to the widget tree;
// each deletes itself at the end of its closing fade (or at shutdown), so no
// one else deletes a screen.
#pragma once
#include <cstdint>
#include <utility>

#include "kengine/core/KList.h"
#include "kengine/gui/GuiItem.h"

namespace fennicks::game {

enum ScreenState : std::int32_t {
  kFadeIn = 0,
  kShown = 1,
  kFadeOut = 2,
  kHidden = 3,
  kFadeInAgain = 4,
  kClosing = 5,
};

class Screen : public KEngine::GuiItem {
 public:
  static constexpr float kFadeRate = 4.0f;  // alpha per second: a fade takes 0.25 s

  Screen(Screen* opener, bool showsLogo);
  ~Screen() override;

  // The fade state machine, then the children.
  void Update(float dt) override;
  // Starts the closing fade; the screen deletes itself when it ends.
  virtual void Close();
  // The GUI coordinate size changed.
  virtual void OnLayout() {}
  // Fade level: enabled only at exactly 1, visible above 0.
  virtual void SetAlpha(float a);
  // Entering Shown takes the keyboard focus.
  virtual void SetState(std::int32_t s);

  // Places the screen from its size: beside the portrait in the menus, centred
  // during a level.
  void Centre();

  Screen* Opener() const { return opener; }
  float Alpha() const { return alpha; }
  std::int32_t State() const { return state; }
  float TopExtent() const { return topExtent; }
  bool ShowsLogo() const { return showsLogo; }
  // Replaced by a newer screen over the same opener.
  bool Superseded() const { return superseded; }

  KEngine::KListLink<Screen> screenLink;

 protected:
  Screen* opener = nullptr;  // not owned; cleared if it goes first
  float alpha = 0.0f;
  float topExtent = 0.0f;  // drawing above the rectangle (a title bar)
  std::int32_t state = kFadeIn;
  bool showsLogo = false;
  // Set by a screen that gives way to a newer one over the same opener.
  bool givesWay = false;

 private:
  friend void DeleteScreen(Screen* screen);
  // Closes the screen for good: no opener to fade in again, no hand-over.
  void Supersede();

  bool superseded = false;
};

using ScreenList = KEngine::KList<Screen, &Screen::screenLink>;
// Every live screen, oldest first. Owns nothing.
inline ScreenList OpenScreenList;

// Makes a screen; the widget tree owns it from then on.
template <class T, class... Args>
T* OpenScreen(Args&&... args) {
  return new T(std::forward<Args>(args)...);
}
// The one place a screen is deleted: the end of its fade, or shutdown.
void DeleteScreen(Screen* screen);

}  // namespace fennicks::game
