// The world map's frame: scrolling, the path's reveal, the pins' glow and
// pulse, the level-info panel, the mouse and the drawing.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "Overlay.h"
#include "WorldMapClasses.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/levelscreens/WorldMapScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"
#include "kengine/core/KArray.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/world/EntityList.h"
#include "kengine/world/SceneTree.h"

namespace fennicks::game {

namespace {

bool SecondGameLocked(std::int32_t level) {
  // The range test comes before the index, so a level outside the list counts as not locked.
  const bool secondGameLevel = level >= 0 && std::size_t(level) < levelList.size() &&
                               levelList[std::size_t(level)].secondGame;
  return secondGameLevel && !currentProfile->secondGame;
}

// An empty lookup result is taken as "no such text".
bool HasText(const std::string& key) { return !KEngine::KUString::FindLocal(KEngine::KString(key.c_str())).IsEmpty(); }

// Moves a 0 to 1 value by one step and stops at the ends: 0.9 with a step of 0.2 upwards gives 1.
float Towards(float value, float step, bool up) { return std::clamp(value + (up ? step : -step), 0.0f, 1.0f); }

}  // namespace

// Runs one frame of the map. Scrolling comes before the entities so that they update against the
// camera and parallax origin of this frame; the base update comes last because it may delete the
// screen.
void WorldMapScreen::Update(float dt) {
  if (rebuildPending) {
    Rebuild();  // deletes this screen
    return;
  }
  if (mapFailed) {
    FramedScreen::Update(dt);  // closes it
    return;
  }
  // Scales the mouse to the GUI units that guiWidth and guiHeight are in, which the scroll zones
  // are measured by.
  const float mouseX = float(KEngine::input.mouseX) * uiRoot.ScaleX();
  const float mouseY = float(KEngine::input.mouseY) * uiRoot.ScaleY();
  UpdateScroll(dt, mouseX, mouseY);

  // The game frame updates entities only during play: the map's run here.
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    KEngine::KEntityPtr next = it;
    // The next entity is fetched before Update runs, so the walk does not depend on `e`
    // afterwards.
    KEngine::KEntityListType::Advance(next);
    e->Update(dt);
    it = next;
  }

  // The path waits to appear until the screen is fully shown; the button's text then follows the
  // selection.
  if (state == kShown) {
    UpdateReveal(dt);
    RefreshStartButton(false);
  }
  UpdatePins(dt);
  UpdateInfoPanel(dt);
  FramedScreen::Update(dt);  // may delete this screen: nothing may follow
}

void WorldMapScreen::UpdateScroll(float dt, float mouseX, float mouseY) {
  MapScroll dir = ScrollDirectionAt(mouseX, mouseY, guiWidth, guiHeight);
  // canScroll still holds the result of the previous clamp, so a direction that has reached its
  // end neither moves the camera nor lights its arrow.
  if (dir != kScrollNone && !canScroll[std::size_t(dir)]) dir = kScrollNone;
  scrollDirection = dir;
  // An arrow takes a quarter of a second to light up fully or go dark.
  for (std::size_t i = 0; i < arrowGlow.size(); ++i) arrowGlow[i] = Towards(arrowGlow[i], 4.0f * dt, std::int32_t(i) == dir);

  float x = camera.position.x, y = camera.position.y;
  switch (dir) {
    case kScrollLeft: x -= 300.0f * dt; break;
    case kScrollRight: x += 300.0f * dt; break;
    // World y grows upwards while mouse y grows downwards, so scrolling up adds to y.
    case kScrollUp: y += 150.0f * dt; break;
    case kScrollDown: y -= 150.0f * dt; break;
    default: break;
  }
  const MapView view = ClampMapView(x, y, camera.orthoWidth, camera.orthoHeight, worldMin.x, worldMin.y, worldMax.x,
                                    worldMax.y, guiHeight);
  camera.position.x = view.x;
  camera.position.y = view.y;
  // Kept for the next frame's direction test and for Draw, which shows arrows only where scrolling
  // is possible.
  std::copy(std::begin(view.canScroll), std::end(view.canScroll), canScroll.begin());
  KEngine::parallaxOrigin = camera.position;
}

// Fades in the selected level's waypoints one after another, in list order. Each takes half a
// second, so a path of four needs about two seconds.
void WorldMapScreen::UpdateReveal(float dt) {
  if (!revealPending) return;
  if (selected >= 0 && std::size_t(selected) < waypoints.size()) {
    for (Waypoint& w : waypoints[std::size_t(selected)]) {
      KEngine::KSprite* s = w.sprite.Alive();
      // Numbers without a sprite and waypoints already opaque are passed over.
      if (s == nullptr || w.alpha >= 1.0f) continue;
      w.alpha = std::min(w.alpha + 2.0f * dt, 1.0f);
      const float colour[4] = {1.0f, 1.0f, 1.0f, w.alpha};
      s->SetColor(colour);
      // Leaving after one waypoint is what keeps the later ones clear until their turn.
      return;
    }
  }
  // Reached when no waypoint is left to fade or no valid level is selected; the reveal does not
  // run again.
  revealPending = false;
}

void WorldMapScreen::UpdatePins(float dt) {
  for (std::size_t i = 0; i < pins.size(); ++i) {
    Pin& p = pins[i];
    KEngine::KSprite* s = p.sprite.Alive();
    // Without a pin there is nothing to light or pulse.
    if (s == nullptr) continue;
    const auto level = std::int32_t(i);
    // Hovered and selected pins light up within a fifth of a second, the others fade as fast.
    p.glow = Towards(p.glow, 5.0f * dt, level == hovered || level == selected);
    // Overrides the line above, so a locked pin never grows under the mouse.
    if (SecondGameLocked(level)) p.glow = 0.0f;
    if (level == selected) {
      if (p.pulse < 1.0f) {
        p.pulse = std::min(p.pulse + 5.0f * dt, 1.0f);
        // Holding the clock at 0 during the ramp lets the wave below start at exactly 1, where the
        // ramp ends, without a jump. One clock is enough for all pins because only the selected
        // one uses it.
        pulseClock = 0.0f;
      } else {
        pulseClock += dt;
        // Swings between 1 and 2 once a second: 1 at clock 0, 2 at 0.5 and 1 again at 1.
        p.pulse = 1.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * pulseClock);
      }
    } else {
      p.pulse = std::max(p.pulse - 5.0f * dt, 0.0f);
    }
    // The stronger effect sets the size: a full glow gives 1.5 times the base scale, the peak of
    // the pulse twice. Working from baseScale keeps the factor from piling up frame after frame.
    s->SetScale((std::max(p.glow, p.pulse) * 0.5f + 1.0f) * p.baseScale);
  }
}

// Fades the panel in while a pin is hovered and out otherwise, a quarter of a second each way.
// Once invisible the panel is destroyed, which ShowLevelInfo and the first test here read as "no
// panel".
void WorldMapScreen::UpdateInfoPanel(float dt) {
  if (!infoPanel) return;
  if (hovered < 0) {
    panelAlpha -= 4.0f * dt;
    if (panelAlpha <= 0.0f) {
      panelAlpha = 0.0f;
      infoPanel.reset();
      return;
    }
  } else {
    panelAlpha = std::min(panelAlpha + 4.0f * dt, 1.0f);
  }
  infoPanel->SetAlpha(panelAlpha);
}

void WorldMapScreen::ShowLevelInfo(std::int32_t level, float mouseX, float mouseY) {
  // A new panel takes over the old one's alpha, so moving from pin to pin does not restart the
  // fade; without an old panel it starts at 0.
  const float kept = infoPanel ? panelAlpha : 0.0f;
  infoPanel.reset();
  panelAlpha = 0.0f;
  const std::int32_t W = guiWidth, H = guiHeight;
  const std::string index = std::to_string(level);
  std::string title = "LEVELTITLE_" + index;
  // Before the second game a level may have a title of its own; the general one is the fallback.
  // The key holds the zero-based level, so the first one looks for LEVELTITLE_FIRSTGAME_0.
  if (!currentProfile->secondGame && HasText("LEVELTITLE_FIRSTGAME_" + index)) title = "LEVELTITLE_FIRSTGAME_" + index;

  if (SecondGameLocked(level)) {
    // Without a text for locked levels there is no panel, and panelAlpha stays at 0.
    if (!HasText("LEVELINFO_LOCKEDLEVEL")) return;
    const LevelInfoLine locked{"LEVELINFO_LOCKEDLEVEL", ""};
    infoPanel = std::make_unique<LevelInfoFrame>(std::span(&locked, 1), W / 2, 0.7f, nullptr);
  } else {
    infoPanel = std::make_unique<LevelInfoFrame>(std::span<const LevelInfoLine>(), W / 2, 0.7f, title.c_str());
  }
  infoPanel->SetParent(this);
  panelAlpha = kept;
  infoPanel->SetAlpha(kept);
  const std::int32_t w = infoPanel->Width(), h = infoPanel->Height();
  // The panel normally stands on the right; with the mouse in that corner it moves left so as not
  // to cover the pin. With W 800, H 600 and a panel of 400 by 200, that means x above 350 and y
  // below 310.
  if (mouseX > float(W - w - 50) && mouseY < float(h + H / 10 + 50))
    infoPanel->SetPosition(10, H / 10 + 10);
  else
    infoPanel->SetPosition(W - W / 2 - 10, H / 10 + 10);
}

// Finds the pin under the mouse, then handles the left button. A press on a playable pin only
// selects its level; starting it is left to the start button or Enter.
void WorldMapScreen::OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) {
  const std::int32_t W = guiWidth, H = guiHeight;
  const std::int32_t previous = hovered;
  hovered = -1;
  // The black bars, a tenth of the height at top and bottom, do not count as map: with H 600 only
  // y from 61 to 539 is searched.
  if (now.y > H / 10 && now.y < 9 * H / 10) {
    KEngine::KArray<KEngine::KSceneObjectPtr> hits;
    const KEngine::KViewport screen{0, 0, W, H};
    const std::uint32_t count =
        KEngine::ScenePick(levelRoot.get(), camera, screen, KEngine::KVec2{float(now.x), float(now.y)}, hits);
    for (std::uint32_t i = 0; i < count && hovered < 0; ++i) {
      auto* sprite = dynamic_cast<KEngine::KSprite*>(hits[i].Alive());
      if (sprite == nullptr || MarkerKindOf(*sprite) != MapMarkerKind::kPin) continue;
      const std::int32_t n = MarkerLevelNumber(*sprite) - 1;
      // Level numbers in the map start at 1, indexes at 0. The sprite must also be the one stored
      // for that level, so a rejected duplicate cannot be hovered.
      if (n >= 0 && std::size_t(n) < pins.size() && pins[std::size_t(n)].sprite.Alive() == sprite) hovered = n;
    }
  }
  // Only a change to another pin builds a panel. Leaving all pins keeps the old one for
  // UpdateInfoPanel to fade.
  if (hovered != previous && hovered >= 0) ShowLevelInfo(hovered, float(now.x), float(now.y));

  const bool playable = hovered >= 0 && (!SecondGameLocked(hovered));
  SetCursorActive(playable);

  using KEngine::guiState;
  // Compares both states so that a held button acts once, on the press.
  if (now.buttons[0] && !before.buttons[0]) {
    // In a normal game the map only shows the way until every level is done.
    const bool locked = !quickGame && currentProfile->levelsCompleted < std::int32_t(levelList.size());
    if (!locked) {
      // Takes the hover over from the previous item first, so that it gets its leave call before
      // the map captures the mouse.
      if (guiState.hovered != this) {
        if (guiState.hovered) guiState.hovered->OnMouseLeave();
        guiState.hovered = this;
        OnMouseEnter();
      }
      guiState.mouseCaptured = true;
      SetCursorPressed(playable);
      // A click beside the pins or on a locked one leaves the selection as it was.
      if (playable) selected = hovered;
    }
  } else if (!now.buttons[0] && before.buttons[0]) {
    if (guiState.hovered == this) guiState.mouseCaptured = false;
    SetCursorPressed(false);
  }
  FramedScreen::OnMouseButtons(before, now);
}

void WorldMapScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const std::int32_t W = guiWidth, H = guiHeight;
  static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  canvas->FillRect(float(x), float(y), float(W), float(H / 10), kBlack);
  canvas->FillRect(float(x), float(y + H - H / 10), float(W), float(H / 10 + 1), kBlack);

  struct Arrow {
    float x, y, u, du, v, dv;
  };
  for (std::size_t d = 0; d < canScroll.size(); ++d) {
    if (!canScroll[d]) continue;
    // An arrow grows from 64 to 96 units with its glow; subtracting half the size keeps it centred
    // while it grows.
    const float s = arrowGlow[d] * 32.0f + 64.0f, half = s / 2.0f;
    Arrow a{};
    switch (MapScroll(d)) {
      // One texture serves all four arrows: its right half is the sideways arrow, its left half
      // the vertical one. A negative extent mirrors it, so left runs u from 1 back to 0.5 and down
      // runs v from 1 to 0.
      case kScrollLeft: a = {32.0f - half, float(H / 2) - half, 1.0f, -0.5f, 0.0f, 1.0f}; break;
      case kScrollRight: a = {float(W) - 32.0f - half, float(H / 2) - half, 0.5f, 0.5f, 0.0f, 1.0f}; break;
      case kScrollUp: a = {float(W / 2) - half, float(H / 10 + 32) - half, 0.0f, 0.5f, 0.0f, 1.0f}; break;
      case kScrollDown: a = {float(W / 2) - half, float(9 * H / 10 - 32) - half, 0.0f, 0.5f, 1.0f, -1.0f}; break;
      default: break;
    }
    DrawQuad(canvas, arrowMaterial, kWhite, float(x) + a.x, float(y) + a.y, s, s, a.u, a.v, a.du, a.dv);
  }
  // Comes after the bars and arrows so that what the base draws lies over them.
  FramedScreen::Draw(x, y, canvas);
}

}  // namespace fennicks::game
