// The dialog that creates a player profile: a name, a difficulty cycled by a
// button and a favourite character picked with two arrows, its description
// below. Opened by the intro when no profile exists (first run: its second
// button quits the game) and by the profiles screen.
#pragma once
#include <cstdint>

#include "game/core/Profiles.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/TextBox.h"
#include "kengine/gui/GuiEdit.h"

namespace fennicks::game {

// The name box: characters the profile name cannot hold are dropped; a pulsing
// frame is its background and a "|" its caret.
class ProfileNameEdit : public KEngine::GuiEdit {
 public:
  ProfileNameEdit();
  void OnChar(char16_t c) override;
  void SetSize(std::int32_t w, std::int32_t h) override;
  void DrawFrame(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void DrawCaret(float x, float y, float height, KEngine::RenderCanvas* canvas) override;
  void SetAlpha(float a);

  const PulsingFrame& Frame() const { return frame; }

 private:
  PulsingFrame frame;
  float barWidth = -1.0f;  // of "|", measured once
};

// A pulsing frame with the chosen character's name; never takes the focus.
class CharacterSelector : public PulsingFrame {
 public:
  CharacterSelector();
  bool IsActive() const override { return false; }
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void SetAlpha(float a);

  KEngine::KUString names[4];
  std::int32_t index = 0;
};

// An arrow image that grows under the pointer; mirrored for "previous".
class SelectorArrowButton : public MenuButton {
 public:
  SelectorArrowButton();
  bool IsActive() const override { return false; }
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  KEngine::KUnknownPtr<KEngine::RenderMaterial> arrow;
  bool mirrored = false;
};

class NewProfileScreen : public BackButtonScreen {
 public:
  enum Command : std::uint32_t { kOk = 0xF10, kName = 0xF11, kDifficulty = 0xF12, kPrevious = 0xF13, kNext = 0xF14 };

  NewProfileScreen(Screen* opener, bool firstRun);
  ~NewProfileScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  // Reports the created profile, or quits a first run that made none.
  void Close() override;
  void Update(float dt) override;
  void SetState(std::int32_t s) override;
  void SetAlpha(float a) override;

  // The name rule: not empty, not a profile's name already (letter case
  // aside), a letter of the system code page or "_" first, then letters,
  // digits or "_".
  bool ValidateName() const;

  ProfileNameEdit& NameEdit() { return nameEdit; }
  MenuButton& OkButton() { return okButton; }
  MenuButton& DifficultyButton() { return difficultyButton; }
  SelectorArrowButton& Arrow(int i) { return arrows[i]; }
  const CharacterSelector& Selector() const { return selector; }
  const TextBox& Notes(int i) const { return notes[i]; }
  std::int32_t Difficulty() const { return difficulty; }
  PlayerProfile* CreatedProfile() const { return createdProfile; }

 private:
  void ShowNotes();
  void Create();

  KEngine::GuiLabel nameLabel;
  ProfileNameEdit nameEdit;
  KEngine::GuiLabel difficultyLabel;
  MenuButton difficultyButton;
  KEngine::GuiLabel characterLabel;
  CharacterSelector selector;
  SelectorArrowButton arrows[2];
  TextBox notes[4];
  MenuButton okButton;
  PlayerProfile* createdProfile = nullptr;
  bool firstRun = false;
  std::int32_t difficulty = 1;
};

}  // namespace fennicks::game
