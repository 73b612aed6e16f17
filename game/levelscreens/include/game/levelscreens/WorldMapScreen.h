// The page between levels: the world map level shown full screen, one pin per
// open level and the path of waypoints to each. The mouse scrolls the map at
// the screen edges, names the level under it and, where the game allows it,
// picks one; Start (or Enter) closes the map towards the loading screen, Quit
// towards the top scores. The map level lives while the screen does; a map
// level that does not start is logged and the screen closes to its opener.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/levelscreens/WorldMapRules.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/LevelInfoFrame.h"
#include "game/ui/MenuWidgets.h"
#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

inline constexpr const char* kWorldMapFile = "Data\\Levels\\worldmap.lvl";

class WorldMapScreen : public FramedScreen {
 public:
  static constexpr std::uint32_t kStart = 1289345, kQuit = 1289346, kClearScoreAnswer = 1289347;
  static constexpr std::uint32_t kDebugOpenAllKey = 77;  // 'M', under -debug

  struct Pin {
    KEngine::KSpritePtr sprite;
    float baseScale = 1.0f;
    float pulse = 0.0f;
    float glow = 0.0f;
  };
  struct Waypoint {
    KEngine::KSpritePtr sprite;
    float alpha = 0.0f;
  };

  WorldMapScreen(Screen* opener, bool quickGame);
  ~WorldMapScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) override;
  void OnKey(const KEngine::KeyEvent& event) override;
  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  // Escape does not close the map.
  void Close() override {}
  void OnLayout() override {}
  void SetAlpha(float a) override;

  // Start (or the clear-score question first, when the choice would throw away
  // a run in progress).
  void StartSelectedLevel();

  const std::vector<Pin>& Pins() const { return pins; }
  const std::vector<std::vector<Waypoint>>& Waypoints() const { return waypoints; }
  std::int32_t Hovered() const { return hovered; }
  std::int32_t Selected() const { return selected; }
  bool QuickGame() const { return quickGame; }
  bool RevealPending() const { return revealPending; }
  bool LevelChosen() const { return levelChosen; }
  // True between the debug key and the rebuild at the next update.
  bool RebuildPending() const { return rebuildPending; }
  const LevelInfoFrame* InfoPanel() const { return infoPanel.get(); }
  float InfoPanelAlpha() const { return panelAlpha; }
  bool CanScroll(MapScroll d) const { return canScroll[std::size_t(d)]; }
  float ArrowGlow(MapScroll d) const { return arrowGlow[std::size_t(d)]; }
  MapScroll ScrollDirection() const { return scrollDirection; }
  float PulseClock() const { return pulseClock; }
  MenuButton& StartButton() { return startButton; }
  MenuButton& QuitButton() { return quitButton; }

 private:
  void LoadMap();
  void RefreshStartButton(bool force);
  void UpdateScroll(float dt, float mouseX, float mouseY);
  void UpdateReveal(float dt);
  void UpdatePins(float dt);
  void UpdateInfoPanel(float dt);
  void ShowLevelInfo(std::int32_t level, float mouseX, float mouseY);
  void ChooseLevel();
  void Rebuild();
  // The selected level's live pin, or null.
  KEngine::KSprite* SelectedPin() const;

  std::vector<Pin> pins;
  std::vector<std::vector<Waypoint>> waypoints;
  std::int32_t hovered = -1;
  std::int32_t selected = 0;
  MenuButton startButton;
  MenuButton quitButton;
  bool quickGame;
  bool revealPending;
  bool levelChosen = false;
  bool rebuildPending = false;
  bool rebuilding = false;
  bool mapFailed = false;  // the map level did not start: the screen closes at once
  std::unique_ptr<LevelInfoFrame> infoPanel;
  float panelAlpha = 0.0f;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> arrowMaterial;
  std::array<bool, 4> canScroll{};
  std::array<float, 4> arrowGlow{0.5f, 0.5f, 0.5f, 0.5f};
  MapScroll scrollDirection = kScrollNone;
  float pulseClock = 0.0f;
};

// Fills the world map's openers: the main menu's new game, continue and quick
// game, and the HUD's way back to the map. RegisterLevelScreens calls it.
void RegisterWorldMapScreen();

}  // namespace fennicks::game
