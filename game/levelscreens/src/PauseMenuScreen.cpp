/*
 * Builds the pause window and turns its buttons and the answers to its questions into one recorded
 * choice. Notifications from buttons and dialogs alike arrive in OnNotify, told apart by their
 * command ids. The destructor carries out the choice after letting the world run again, so a menu
 * closed in some other way simply resumes.
 */
#include "game/levelscreens/PauseMenuScreen.h"

#include "Overlay.h"
#include "game/core/GameState.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

PauseMenuScreen::PauseMenuScreen(Screen* opener) : FramedScreen(opener, true) {
  StartOverlay(kOverlayDim, kOverlayCover, 4.0f, 0);
  SetSize(260, 240);
  Centre();
  // The order must match the ids from kResume upwards, because button i gets kResume + i: the
  // third text, Options, gets 84659.
  static constexpr const char* kTexts[4] = {"MM_RESUME", "MM_RESTART", "MM_OPTIONS", "MM_QUIT"};
  KEngine::KFont* font = KEngine::GetFont(KEngine::KString("Button"));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    MenuButton& b = buttons[i];
    b.SetParent(this);
    b.SetFont(font);
    b.SetText(Local(kTexts[i]));
    b.SetCommandId(kResume + std::uint32_t(i));
    b.SetScale(1.0f);
    b.SizeToText(35);
    // The width is known only after SizeToText, so centring comes last. A button 100 wide sits at
    // x = 80; the four rows start at 50, 85, 120 and 155.
    b.SetPosition((260 - b.Width()) / 2, 50 + 35 * std::int32_t(i));
  }
  SetAlpha(0.0f);
  SetCursorVisible(true);
}

PauseMenuScreen::~PauseMenuScreen() {
  if (KEngine::quitRequested) return;
  StartOverlay(kOverlayDim, kOverlayUncover, 4.0f, 0);
  // The world is released for each choice, before the HUD is told to close.
  worldFrozen = false;
  KEngine::ResumeWorldSounds();
  SetCursorVisible(false);
  if (choice == kPauseQuit) {
    if (CurrentHud() != nullptr)
      if (auto& f = levelScreenHooks().closeHudToTopScores) f(EnterRunScore());
  } else if (choice == kPauseRestart) {
    if (auto& f = levelScreenHooks().closeHudToReload) f();
  }
}

void PauseMenuScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  auto ask = [this](const char* title, const char* text, std::uint32_t command) {
    auto* dialog = OpenScreen<MessageDialog>(this, Local(title), Local(text), MessageDialog::kYesNo);
    dialog->SetCommandId(command);
    // Makes this menu the dialog's listener, so the answer comes back through OnNotify under the
    // id given as command.
    dialog->SetListener(this);
  };
  switch (id) {
    case kResume:
      Close();
      return;
    case kRestart:
      ask("IG_CONFIRM_RESTART_TITLE", "IG_CONFIRM_RESTART_TEXT", kRestartAnswer);
      return;
    case kOptions:
      if (screenOpeners.options) screenOpeners.options(this);
      return;
    case kQuit:
      ask("IG_CONFIRM_QUIT_TITLE", "IG_CONFIRM_QUIT_TEXT", kQuitAnswer);
      return;
    case kRestartAnswer:
    case kQuitAnswer:
      // Code 0 is a refusal: the choice stays as it was and the menu stays open.
      if (code == 0) return;
      StartOverlay(kOverlayBlack, kOverlayCover, 4.0f, 1);
      // Set before Close, because the destructor reads it to decide where to go.
      choice = id == kRestartAnswer ? kPauseRestart : kPauseQuit;
      Close();
      return;
    default:
      FramedScreen::OnNotify(id, code);
  }
}

void PauseMenuScreen::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  // The buttons keep an alpha of their own, so they fade with the frame only if it is passed on.
  for (MenuButton& b : buttons) b.SetAlpha(a);
}

}  // namespace fennicks::game
