// The root page of the front end: six menu buttons in a column, Profiles and
// About at the bottom, a speech bubble with a hint of the favourite character,
// the logotypes of the settings, a welcome line and the version and legal
// lines. It stays open for the whole run; every other front-end page opens on
// top of it. Closing it asks the quit question instead.
#pragma once
#include <cstdint>
#include <vector>

#include "game/ui/MenuWidgets.h"
#include "game/ui/Screen.h"
#include "game/ui/TextBox.h"
#include "kengine/locale/KUString.h"

namespace fennicks::game {

class MainMenuScreen : public Screen {
 public:
  enum Command : std::uint32_t {
    kContinue = 123432,
    kNewGame = 123433,
    kQuickGame = 123434,
    kOptions = 123435,
    kTopScores = 123436,
    kAbout = 123437,
    kQuit = 123439,
    kProfiles = 123440,
    kSavedGameAnswer = 123441,
  };
  enum Item : std::int32_t { kItemContinue, kItemNewGame, kItemQuickGame, kItemOptions, kItemTopScores, kItemQuit };
  static constexpr int kItems = 6;

  MainMenuScreen();
  ~MainMenuScreen() override;

  void SetEnabled(bool enabled) override;
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void Close() override;
  void OnLayout() override;
  void SetAlpha(float a) override;

  MenuButton& Button(int item) { return column[item]; }
  MenuButton& AboutButton() { return about; }
  MenuButton& ProfilesButton() { return profiles; }
  const TextBox& HintBox() const { return hintBox; }
  std::int32_t HoveredItem() const { return hoveredItem; }
  float HintFade() const { return hintFade; }

 private:
  struct LogotypeImage {
    KEngine::KUnknownPtr<KEngine::RenderMaterial> material;
    std::int32_t x, y;
    bool invertAxisX, invertAxisY;
  };

  void LayOutColumn();
  void PlaceBottomButtons();
  void PlaceHintBox();
  void StartNewGame(bool clearProgress);

  MenuButton column[kItems];
  MenuButton about;
  MenuButton profiles;
  std::vector<LogotypeImage> logotypes;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> bubble;
  TextBox hintBox;
  KEngine::KUString hints[24];
  std::int32_t hoveredItem = -1;
  float hintFade = -0.5f;
};

}  // namespace fennicks::game
