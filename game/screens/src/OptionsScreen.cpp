/*
 * Edits the options in currentProfile, which must not be null while the page exists. Difficulty,
 * brightness and volumes go into the profile as soon as OnNotify hears of them, whereas the video
 * mode waits in the pending members until Apply has set it successfully. UpdateApply compares the
 * two sets of video values and shows the apply button only while they differ. The controls,
 * statistics and credits buttons open their pages through the slots in optionsPages. Closing the
 * page saves the profiles, unless the program is quitting.
 */
#include "game/screens/OptionsScreen.h"

#include <algorithm>
#include <array>

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {
namespace {

using KEngine::GuiLabel;
using KEngine::KString;
using KEngine::KUString;

bool InLevel() { return gameState != kNotInLevel; }

// Looked up on the first use and kept for the run.
const KUString& DifficultyName(std::int32_t difficulty) {
  static const std::array<KUString, 3> names = {KUString::GetLocal(KString("OP_DIFFICULTY_EASY")),
                                                KUString::GetLocal(KString("OP_DIFFICULTY_NORMAL")),
                                                KUString::GetLocal(KString("OP_DIFFICULTY_HARD"))};
  return names[static_cast<std::size_t>(std::clamp(difficulty, 0, 2))];
}

KEngine::TextStyle White(float a) { return KEngine::TextStyle{1.0f, 1.0f, 1.0f, a, 1.0f, 0}; }

}  // namespace

OptionsScreen::OptionsScreen(Screen* opener) : BackButtonScreen(opener, KUString::GetLocal(KString("MM_OPTIONS"))) {
  SetSize(kWidth, kHeight);
  Centre();
  SetFont(KEngine::GetFont(KString("Normal")));
  const char* labelKeys[4] = {"OP_DIFFICULTY", "OP_BRIGHTNESS", "OP_SFXVOL", "OP_MUSVOL"};
  const std::int32_t rows[4] = {10, 80, 110, 140};
  // The labels end at x 200, where the controls of the same rows begin, and are aligned right so
  // that each text stands next to its control.
  for (int i = 0; i < 4; ++i) {
    labels[i].SetParent(this);
    labels[i].SetAlignment(GuiLabel::kRight | GuiLabel::kMiddle);
    labels[i].SetPosition(0, rows[i]);
    labels[i].SetSize(200, 30);
    labels[i].SetTextStyle(true, White(1.0f));
    labels[i].SetText(KUString::GetLocal(KString(labelKeys[i])));
  }
  for (MenuButton* b : {&difficultyButton, &applyButton, &controlsButton, &statsButton, &creditsButton}) {
    b->SetParent(this);
    b->SetScale(1.0f);
  }
  difficultyButton.SetPosition(200, 10);
  difficultyButton.SetSize(200, 30);
  difficultyButton.SetCommandId(kDifficulty);
  EnsureSliderMaterial();
  struct SliderSpec {
    Slider& slider;
    std::int32_t y;
    std::uint32_t command;
    float value;
  };
  for (const SliderSpec& s : {SliderSpec{brightnessSlider, 80, kBrightness, currentProfile->brightness},
                              SliderSpec{effectsSlider, 110, kEffects, currentProfile->volumeFx},
                              SliderSpec{musicSlider, 140, kMusic, currentProfile->volumeMusic}}) {
    s.slider.SetParent(this);
    s.slider.SetPosition(200, s.y);
    s.slider.SetSize(200, 30);
    s.slider.SetCommandId(s.command);
    s.slider.SetValue(s.value);
  }
  struct PageSpec {
    MenuButton& button;
    const char* key;
    std::uint32_t command;
  };
  const std::array<PageSpec, 3> pages = {PageSpec{controlsButton, "OP_CONTROLS", kControls},
                                         PageSpec{statsButton, "OP_STATS", kStatistics},
                                         PageSpec{creditsButton, "OP_CREDITS", kCredits}};
  // The least width of the page buttons. The first loop measures all three texts and the second
  // places the buttons, because the common width is known only after the last text.
  std::int32_t b = 120;
  for (const PageSpec& p : pages) {
    p.button.SetFont(KEngine::GetFont(KString("Button")));
    p.button.SetText(KUString::GetLocal(KString(p.key)));
    p.button.SetOpaque(InLevel());
    p.button.SizeToText(30);
    p.button.SetCommandId(p.command);
    b = std::max(b, p.button.Width());
  }
  // Controls sits in the free row above Statistics, inside the dialog.
  const std::int32_t pageY[3] = {200, 245, 290};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].button.SetPosition((kWidth - b) / 2, pageY[i]);
    pages[i].button.SetSize(b, 30);
  }
  applyButton.SetOpaque(InLevel());
  applyButton.SetScale(1.0f);
  applyButton.SetText(KUString::GetLocal(KString("OP_APPLY")));
  applyButton.SetVisible(false);
  applyButton.SetEnabled(false);
  applyButton.SizeToText(30);
  applyButton.SetCommandId(kApply);
  // Both buttons take the width of the wider one, so they match when UpdateApply puts them side by
  // side.
  const std::int32_t a = std::max(applyButton.Width(), backButton.Width());
  applyButton.SetSize(a, 30);
  backButton.SetSize(a, 30);
  SetAlpha(0.0f);
  pendingWidth = currentProfile->width;
  pendingHeight = currentProfile->height;
  pendingDepth = currentProfile->colorDepth;
  // Full screen is what this page offers, whatever the profile holds. For a windowed profile the
  // values therefore differ from the start, and the apply button shows at once.
  pendingFullscreen = true;
  ShowValues();
  // Comes last because it needs the final button widths and, through UpdateApply, the pending
  // values set above.
  OnLayout();
}

// The options changed here reach the disk when the page closes, not only at exit.
OptionsScreen::~OptionsScreen() {
  if (!KEngine::quitRequested) SaveProfiles();
}

// Places the back button for the current size, then lets UpdateApply move it aside if the apply
// button is needed.
void OptionsScreen::OnLayout() {
  backButton.SetPosition((Width() - backButton.Width()) / 2, Height() - 40);
  Centre();
  UpdateApply();
}

// Brightness can be changed only when the profile is in full screen, and difficulty only outside a
// level. It runs again after each change of difficulty or video mode to keep the widgets in line
// with the profile.
void OptionsScreen::ShowValues() {
  difficultyButton.SetText(DifficultyName(currentProfile->difficulty));
  brightnessSlider.SetEnabled(currentProfile->fullscreen);
  difficultyButton.SetEnabled(!InLevel());
}

void OptionsScreen::UpdateApply() {
  const PlayerProfile& p = *currentProfile;
  const bool pending = pendingFullscreen != p.fullscreen || pendingWidth != p.width || pendingHeight != p.height ||
                       pendingDepth != p.colorDepth;
  applyButton.SetVisible(pending);
  applyButton.SetEnabled(pending);
  const std::int32_t w = backButton.Width();
  if (pending) {
    // Each button is centred in its own half, with 10 left free at the outer edges. With a width
    // of 420 and buttons 100 wide, h is 200, so back starts at 60 and apply at 260, both 60 from
    // their edge.
    const std::int32_t h = (Width() - 20) / 2;
    backButton.SetPosition((h - w) / 2 + 10, Height() - 40);
    applyButton.SetPosition(Width() - (w + h) / 2 - 10, Height() - 40);
  } else {
    backButton.SetPosition((Width() - w) / 2, Height() - 40);
  }
}

void OptionsScreen::Apply() {
  // If the mode cannot be set, the profile keeps its old values and the apply button stays, so the
  // player can try again. After a success the values are equal and UpdateApply hides the button.
  if (!SetVideoMode(pendingWidth, pendingHeight, pendingFullscreen, pendingDepth)) return;
  currentProfile->fullscreen = pendingFullscreen;
  currentProfile->width = pendingWidth;
  currentProfile->height = pendingHeight;
  currentProfile->colorDepth = pendingDepth;
  UpdateApply();
  ShowValues();
}

void OptionsScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  PlayerProfile& p = *currentProfile;
  switch (id) {
    case kDifficulty:
      // Goes 0, 1, 2 and back to 0; a stored value above 2 also returns to 0.
      p.difficulty = p.difficulty >= 2 ? 0 : p.difficulty + 1;
      ShowValues();
      return;
    case kBrightness:
      // The limited value is both stored and applied, so the profile and the display agree.
      p.brightness = std::clamp(brightnessSlider.GetValue(), 0.0f, 1.0f);
      SetBrightness(p.brightness);
      return;
    case kEffects:
      p.volumeFx = effectsSlider.GetValue();
      // The second argument picks what the volume is for: 1 for effects here, 0 for music below.
      // Without a sound system the profile still keeps the value.
      if (KEngine::soundSystem != nullptr) KEngine::soundSystem->SetVolume(p.volumeFx, 1);
      return;
    case kMusic:
      p.volumeMusic = musicSlider.GetValue();
      if (KEngine::soundSystem != nullptr) KEngine::soundSystem->SetVolume(p.volumeMusic, 0);
      return;
    case kApply: Apply(); return;
    case kControls:
      if (optionsPages.controls) optionsPages.controls(this);
      return;
    case kStatistics:
      if (optionsPages.statistics) optionsPages.statistics(this);
      return;
    case kCredits:
      if (optionsPages.credits) optionsPages.credits(this);
      return;
    default: BackButtonScreen::OnNotify(id, code);
  }
}

// The base class sets the alpha member first; the children then take that value rather than the
// argument.
void OptionsScreen::SetAlpha(float a) {
  BackButtonScreen::SetAlpha(a);
  for (MenuButton* b : {&difficultyButton, &applyButton, &controlsButton, &statsButton, &creditsButton}) b->SetAlpha(alpha);
  for (Slider* s : {&brightnessSlider, &effectsSlider, &musicSlider}) s->SetAlpha(alpha);
  for (GuiLabel& l : labels) l.SetTextStyle(true, White(alpha));
}

}  // namespace fennicks::game
