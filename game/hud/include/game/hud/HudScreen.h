// The screen over a level being played: score bar, lives, portrait and
// health, the artefact panel and arrow, the pause label and one panel for
// tips and messages. Opening it starts play. It never closes by itself: other
// screens set its close request and close it, and its destructor alone leaves
// the level and opens what the request names.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "game/hud/HudLabel.h"
#include "game/level/MessageArgs.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/Quad.h"
#include "game/ui/Screen.h"
#include "game/ui/TextBox.h"
#include "kengine/gui/GuiLabel.h"
#include "kengine/locale/KUString.h"

namespace KEngine {
class KSound;
class KFont;
}  // namespace KEngine

namespace fennicks::game {

enum HudCloseRequest : std::int32_t { kReloadLevel = 0, kToWorldMap = 1, kToTopScores = 2 };

struct IntRect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// Sprite animation and tint of each artefact index the hero can collect.
struct ArtefactIcon {
  const char* animation;
  Colour tint;
};
inline constexpr std::int32_t kArtefactIconCount = 29;
// Null for an index outside the table.
const ArtefactIcon* FindArtefactIcon(std::int32_t index);

class HudScreen : public Screen {
 public:
  static constexpr std::int32_t kSlots = 10;
  static constexpr float kMessageSeconds = 5.0f;
  static constexpr float kArtefactPanelSeconds = 6.0f;

  explicit HudScreen(Screen* opener);
  ~HudScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) override;
  void OnKey(const KEngine::KeyEvent& event) override;
  void OnLayout() override;
  void SetState(std::int32_t s) override;

  void RefreshArtefacts();
  void SetTipText(const KEngine::KUString& text);
  void LayoutTipPanel(bool modal);
  void LayoutScoreBar();

  // The tip natives' side.
  void PlayHelpSound();
  void ShowTip(const KEngine::KUString& text, bool modal);
  void HideTip();
  void QueueMessage(const KEngine::KUString& text);

  HudCloseRequest closeRequest = kToWorldMap;
  std::int32_t topScoresPlace = -1;
  std::int32_t character = 0;  // portrait: 0-3 the characters, 4 the rocket
  float cinematicFade = 0.0f;

  // State read by the drawing and by tests.
  float timeAlive = 0.0f;
  float mouseAimMode = 100.0f;  // below 3: the mouse aims
  float mousePos[2] = {0.0f, 0.0f};
  float mouseMoved[2] = {0.0f, 0.0f};
  // The rocket's pointer was held at the window's centre last frame.
  bool pointerHeld = false;
  IntRect scoreBar;
  std::int32_t lastScore = -1;
  float displayedScore = 0.0f;
  std::int32_t shownScore = 0;
  std::int32_t lastLives = -1;
  float displayedHealth = 1.0f;
  float warningPhase = 0.0f;
  bool panelShown = false;
  float panelTime = 0.0f;
  float panelAlpha = 0.0f;
  bool arrowOn = false;
  float heroOffset[2] = {0.0f, 0.0f};
  float arrowTarget[2] = {0.0f, 0.0f};
  float arrowDirection[2] = {0.0f, 0.0f};
  KEngine::KUString message;
  bool messagePending = false;
  bool messageShowing = false;
  float messageTime = 0.0f;
  IntRect tipPanel;
  bool tipShown = false;
  bool tipModal = false;
  float tipAlpha = 0.0f;
  float tipTime = 0.0f;
  KEngine::KUString tipPressKey;

  HudLabel scoreLabel;
  HudLabel livesLabel;
  std::array<SpriteAnimWidget, kSlots> slots;
  std::array<bool, kSlots> slotFilled{};  // given an icon by RefreshArtefacts
  HudLabel pauseLabel;
  TextBox tipText;

  KEngine::KUnknownPtr<KEngine::RenderMaterial> panelMaterial;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> arrowMaterial;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> tipFrameMaterial;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> hintPortraitMaterial;
  std::unique_ptr<KEngine::KSound> helpSound;
  KEngine::KFont* buttonFont = nullptr;  // of the press-key line, looked up once

 private:
  void UpdateHealth(float dt);
  void UpdateScore(float dt);
  void UpdateLabels();
  void UpdateArrow(float dt);
  void UpdateArtefactPanel(float dt);
  void UpdateCinematicFade(float dt);
  void UpdateMessage(float dt);
  void UpdateTipPanel(float dt);
  void AimWithMouse();
  void PlaceTipText(std::int32_t y, bool modal);
  bool ShownWithAncestors() const;

  void DrawLivesPanel(KEngine::RenderCanvas* canvas);
  void DrawScoreBar(KEngine::RenderCanvas* canvas);
  void DrawArtefactArrow(KEngine::RenderCanvas* canvas);
  void DrawArtefactPanel(KEngine::RenderCanvas* canvas);
  void DrawCinematicBars(KEngine::RenderCanvas* canvas);
  void DrawTipPanel(KEngine::RenderCanvas* canvas);
};

// The HUD in use; null when none. Every HUD operation below acts on it and
// does nothing without it.
inline HudScreen* currentHud = nullptr;

// Saves the profiles and closes the HUD towards the world map.
void HudCloseToWorldMap();
// Closes the HUD so that the same level is loaded again.
void HudCloseToReload();
// Closes the HUD towards the top scores, highlighting `place`.
void HudCloseToTopScores(std::int32_t place);
void OpenLostLifeScreen(bool keyDelay);
void OpenEndOfLevelScreen();
void StartScoreBarEffect();


// The localised text of the id, or the id itself widened when it has none.
KEngine::KUString LocalisedOrId(const char* textId);
// The text with the values put in, directive by directive; a directive that
// does not take its value (or has none) stays as written. No values: the text
// unchanged. At most kMessageMaxLength characters.
KEngine::KUString FormatMessage(const KEngine::KUString& text, std::span<const MessageValue> values);

// What the level scripts ask of the HUD; each does nothing without one.
void HudShowMessage(const char* textId, std::span<const MessageValue> values);
void HudShowModalTip(const char* textId);
void HudShowTip(const char* textId);
void HudHideTip();
void RestartLevel();
void HudRefreshArtefacts();

}  // namespace fennicks::game
