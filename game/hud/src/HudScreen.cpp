/*
 * Runs the in-game HUD from its opening to the choice of the next screen. Update copies the hero's
 * script values into the session, moves the displayed numbers and fades towards them, and leaves
 * the results for Draw. Input either steers the hero, dismisses a modal tip, or freezes the world.
 * The HudCloseTo functions store a request and close the HUD; its destructor unloads the level,
 * saves the profiles and opens the requested screen. The shared state is gameSession, worldFrozen
 * and the one currentHud pointer.
 */
#include "game/hud/HudScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "HeroView.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/hud/HudOpeners.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/player/Player.h"
#include "game/player/PlayerHooks.h"
#include "game/player/PlayerRocket.h"
#include "game/player/StoryScript.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"
#include "kengine/sound/Sound.h"
#include "kengine/sprite/Sprite.h"
#include "windows.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

constexpr KEngine::TextStyle WhiteStyle(float scale) { return {1.0f, 1.0f, 1.0f, 1.0f, scale, 0}; }

constexpr std::uint32_t kKeyPause = 0x13;
constexpr std::uint32_t kKeyTab = 0x09;
constexpr std::uint32_t kKeyEscape = 0x1B;
constexpr std::uint32_t kKeyCompleteLevel = 0x43;  // "C", under -debug
// The character steered by relative mouse movement in OnMouseButtons instead of by AimWithMouse.
constexpr std::int32_t kRocket = 4;

// Starts as the opposite of the first value seen, so the first frame sets the pointer flags.
bool lastPausedSeen = false;
bool lastPaused = false;

// Decimal digits and the minus sign are ASCII, so widening each char gives valid UTF-16.
KUString Number(std::int32_t v) {
  const std::string s = std::to_string(v);
  return KUString(std::u16string(s.begin(), s.end()));
}

// Formatted "%i" and sized to its text.
void ShowNumber(HudLabel& label, std::int32_t value, std::int32_t height) {
  label.SetText(Number(value));
  // The text must be set and measured before its width is read; rounding up keeps a fraction of a
  // pixel from being lost.
  label.MeasureText();
  label.SetSize(std::int32_t(std::ceil(label.TextWidth())) + label.MarginWidth(), height);
}

void SetJoystickPointer(bool on) {
  // A fraction of a pixel left from the earlier mode must not move the pointer when the mode
  // changes.
  if (joystickPointerMove != on) pointerRemainder[0] = pointerRemainder[1] = 0.0f;
  joystickPointerMove = on;
  joystickPointerButtons = on;
}

// Starts the fade to black while the HUD closes; its destructor starts the matching uncover.
void CoverScreen() {
  overlaySpeed = 4.0f;
  overlayDirection = kOverlayCover;
  overlayLayer = 1;
  overlayKind = kOverlayBlack;
}

bool IsProfileKey(std::uint32_t key) {
  if (currentProfile == nullptr) return false;
  const PlayerProfile& p = *currentProfile;
  // Unbound entries hold kNoKey and are skipped, so they cannot match an event.
  for (std::int32_t k : {p.left1, p.left2, p.right1, p.right2, p.up1, p.up2, p.down1, p.down2, p.attack1, p.attack2,
                         p.jump1, p.jump2})
    if (k != kNoKey && std::uint32_t(k) == key) return true;
  return false;
}

// A position far off the screen (a hero far from the camera) stays a number.
LONG PixelOf(float v) { return std::isfinite(v) ? LONG(std::clamp(v, -1.0e6f, 1.0e6f)) : 0; }

float ViewWidth() { return camera.orthoWidth; }
float ViewHeight() { return camera.orthoHeight; }

}  // namespace

HudScreen::HudScreen(Screen* opener) : Screen(opener, false) {
  character = gameSession.character;
  const bool quick = gameSession.quick || currentProfile == nullptr;
  // Outside quick games the counter starts at the profile's score, so it does not count up from
  // zero at every level.
  displayedScore = quick ? 0.0f : float(currentProfile->score);
  shownScore = std::int32_t(std::lround(displayedScore));

  gameState = kPlaying;
  PlayMusic(gameSession.level);
  worldFrozen = false;
  KEngine::ResumeWorldSounds();

  SetPosition(0, 0);
  SetSize(guiWidth, guiHeight);
  SetFont(KEngine::GetFont(KString("Normal")));

  backdropHidden = true;
  if (uiCursor) uiCursor->visible = false;
  // Only the first HUD registers itself, and the destructor clears the pointer only when it is its
  // own.
  if (currentHud == nullptr) currentHud = this;

  scoreLabel.SetParent(this);
  scoreLabel.SetFont(KEngine::GetFont(KString("Normal")));
  scoreLabel.SetTextStyle(true, WhiteStyle(1.0f));
  scoreLabel.SetAlignment(KEngine::GuiLabel::kLeft | KEngine::GuiLabel::kMiddle);
  livesLabel.SetParent(this);
  livesLabel.SetFont(KEngine::GetFont(KString("Big_Digits")));
  livesLabel.SetTextStyle(true, WhiteStyle(1.0f));
  livesLabel.SetAlignment(KEngine::GuiLabel::kLeft | KEngine::GuiLabel::kMiddle);
  for (SpriteAnimWidget& slot : slots) {
    slot.SetParent(this);
    slot.SetVisible(false);
  }
  pauseLabel.SetParent(this);
  pauseLabel.SetTextStyle(true, WhiteStyle(2.0f));
  pauseLabel.SetText(KUString::GetLocal(KString("IG_PAUSE")));
  pauseLabel.MeasureText();
  // The size must be known before OnLayout, which centres the label by it.
  pauseLabel.SetSize(std::int32_t(std::ceil(pauseLabel.TextWidth())) + pauseLabel.MarginWidth(), 100);
  pauseLabel.SetVisible(false);
  tipText.SetParent(this);
  tipText.SetTextStyle(true, WhiteStyle(0.7f));
  tipText.SetAlpha(0.0f);

  using KEngine::KMaterial;
  arrowMaterial = KMaterial::GetMaterial("Data\\Gfx\\Ui\\arrow.tga");
  panelMaterial = KMaterial::GetMaterial("Data\\Gfx\\Ui\\FrameInGame.tga");
  tipFrameMaterial = KMaterial::GetMaterial("Data\\Gfx\\Ui\\FrameHint.tga");
  hintPortraitMaterial = KMaterial::GetMaterial("Data\\Gfx\\Ui\\FrameHint_Ogden.tga");

  buttonFont = KEngine::GetFont(KString("Button"));
  tipPressKey = KUString::GetLocal(KString("IG_TIPMODAL_PRESSKEY"));
  OnLayout();
}

HudScreen::~HudScreen() {
  if (currentHud == this) currentHud = nullptr;
  helpSound.reset();
  // When the application is quitting, nothing below runs: no level is unloaded and no further
  // screen is opened.
  if (KEngine::quitRequested) return;

  SetJoystickPointer(true);
  if (uiCursor) uiCursor->visible = true;
  overlaySpeed = 4.0f;
  overlayDirection = kOverlayUncover;
  overlayLayer = 1;
  overlayKind = kOverlayBlack;

  gameState = kNotInLevel;
  backdropHidden = false;
  background = nullptr;
  // Comes before the switch below, so that a reload does not build its level while the old one
  // still exists.
  UnloadLevel();
  // Whatever way the level was left, its progress is kept.
  SaveProfiles();

  // The request was stored before Close was called. Any other value opens no further screen.
  switch (closeRequest) {
    case kReloadLevel:
      PlayMusic(-2);
      OpenScreen<LoadingScreen>(opener, gameSession.quick, gameSession.level, gameSession.character);
      break;
    case kToWorldMap:
      if (hudOpeners.worldMap) hudOpeners.worldMap(opener, gameSession.quick);
      break;
    case kToTopScores:
      PlayMusic(-1);
      if (hudOpeners.topScores) hudOpeners.topScores(opener, topScoresPlace);
      break;
  }
}

// One hidden ancestor is enough to make the HUD count as not shown, which Update treats as a
// pause.
bool HudScreen::ShownWithAncestors() const {
  for (const KEngine::GuiItem* i = this; i; i = i->Parent())
    if (!i->IsVisible()) return false;
  return true;
}

void HudScreen::OnLayout() {
  SetPosition(0, 0);
  SetSize(guiWidth, guiHeight);
  pauseLabel.SetPosition((guiWidth - pauseLabel.Width()) / 2, (guiHeight - pauseLabel.Height()) / 2);
  LayoutTipPanel(tipModal);
  LayoutScoreBar();
}

void HudScreen::LayoutScoreBar() {
  scoreLabel.MeasureText();
  // The width grows in steps of 20, so the frame does not change with every digit. A text 150 wide
  // takes 116 to 136 to 156 and gives a bar 202 wide.
  std::int32_t inner = 116;
  while (float(inner) < scoreLabel.TextWidth()) inner += 20;
  scoreBar = {10, 10, inner + 46, 36};
  scoreLabel.SetPosition(51, 10);
  livesLabel.SetPosition(115, guiHeight - 75);
}

void HudScreen::PlaceTipText(std::int32_t y, bool modal) {
  const std::int32_t tw = tipText.Width(), th = tipText.Height();
  const std::int32_t x = tipPanel.x + (tipPanel.w - tw) / 2;
  // A modal tip keeps 30 pixels free at the bottom for the line asking for a key. In a panel 100
  // high a text of 40 starts at 15 when modal and at 30 otherwise.
  tipText.SetPosition(x, modal ? y + (tipPanel.h - 30 - th) / 2 : y + (tipPanel.h - th) / 2);
}

void HudScreen::LayoutTipPanel(bool modal) {
  std::int32_t w = tipText.Width(), h = tipText.Height();
  // The extra height makes room for the key prompt. A modal text of 400 by 50 gives a panel of 400
  // by 90.
  if (modal) h += 40;
  h = std::max(h, 60);
  w = std::max(w, 300);
  // The right side stays 120 pixels from the edge, so wider text grows to the left. UpdateTipPanel
  // recomputes y each time it runs, to follow the artefact panel.
  tipPanel = {guiWidth - 120 - w, guiHeight - h - 24, w, h};
  PlaceTipText(tipPanel.y, modal);
}

void HudScreen::SetTipText(const KUString& text) {
  tipText.SetText(text, float(guiWidth - 320), true);
  LayoutTipPanel(tipModal);
}

void HudScreen::SetState(std::int32_t s) {
  // Tests the old state, so it must stand before Screen::SetState. The speech and the tip belong
  // to the end of the fade-in and do not repeat when the HUD returns from another state.
  if (state == kFadeIn && s == kShown) {
    if (ClassPlayer* p = HeroPlayer()) p->PlaySpeechAtBegin();
    if (!gameSession.quick && gameSession.level == 0) {
      SetTipText(KUString::GetLocal(KString("IG_TIP_CONTROLS")));
      tipShown = tipModal = true;
      // SetTipText has already laid the panel out, but before tipModal was set; this second pass
      // adds the space for the key prompt.
      LayoutTipPanel(true);
    }
  }
  Screen::SetState(s);
}

void HudScreen::Update(float dt) {
  const bool paused = worldFrozen || !ShownWithAncestors();
  // The pointer mode is switched only when the pause state changes, not on each frame.
  if (!lastPausedSeen || paused != lastPaused) SetJoystickPointer(paused);
  lastPausedSeen = true;
  lastPaused = paused;

  // The order matters below: the score is updated before the labels that show it, and the artefact
  // panel before the tip panel that is lifted by its panelAlpha.
  timeAlive += dt;
  UpdateHealth(dt);
  UpdateScore(dt);
  if (!worldFrozen && ShownWithAncestors() && IsEnabled()) {
    // Play time and mouse aiming stop as soon as any ancestor is disabled, for instance under
    // another screen that disables its opener.
    bool enabledChain = true;
    for (const KEngine::GuiItem* i = this; i; i = i->Parent()) enabledChain &= i->IsEnabled();
    if (enabledChain) {
      if (gameSession.character != kRocket) AimWithMouse();
      gameSession.time += dt;
      if (currentProfile) currentProfile->totalTime += dt;
    }
  }
  UpdateArtefactPanel(dt);
  UpdateCinematicFade(dt);
  UpdateLabels();
  UpdateArrow(dt);
  // A modal tip also freezes the world, but it must not bring up the pause text.
  pauseLabel.SetVisible(!(tipShown && tipModal) && worldFrozen && state == kShown);
  UpdateMessage(dt);
  UpdateTipPanel(dt);
  Screen::Update(dt);
}

void HudScreen::UpdateHealth(float dt) {
  if (Hero() != nullptr) {
    const float maxHealth = HeroFloat("MaxHealth", 0.0f);
    // A missing or zero maximum counts as no health, which avoids dividing by zero.
    const float ratio = maxHealth > 0.0f ? HeroFloat("Health", 0.0f) / maxHealth : 0.0f;
    // Gains fill the bar at a steady half bar per second; losses close in on the new value quickly
    // at first, then more slowly. Without a hero the bar keeps its last length.
    if (displayedHealth <= ratio)
      displayedHealth = std::min(displayedHealth + 0.5f * dt, ratio);
    else
      displayedHealth += dt * (ratio - displayedHealth) * 5.0f;
  }
  if (displayedHealth <= 0.33f) {
    const float f = displayedHealth / 0.33f;
    // The pulse quickens as health falls: 0.5 beats per second at 0.33, 1.75 at 0.165 and 3 at
    // zero.
    warningPhase += dt * ((1.0f - f) * 3.0f + f * 0.5f);
    if (warningPhase > 1.0f) warningPhase -= 1.0f;
  } else {
    // Above the threshold the phase dies away to 0, where DrawLivesPanel shows the first bar
    // alone.
    warningPhase -= dt * warningPhase;
  }
}

void HudScreen::UpdateScore(float dt) {
  if (ClassPlayer* p = HeroPlayer()) {
    // Only the change since the last frame goes into the profile's running total. If the score
    // falls from 100 to 70, the difference of -30 wraps as an unsigned number, and adding it still
    // takes 30 off a 64-bit total.
    if (gameSession.score != p->score) {
      if (currentProfile)
        currentProfile->totalScore += std::uint64_t(std::int64_t(p->score) - std::int64_t(gameSession.score));
      gameSession.score = p->score;
    }
  }
  if (Hero() != nullptr) {
    // The present value serves as the fallback, so a hero without the variable leaves the session
    // unchanged.
    gameSession.lives = HeroInt("Lifes", gameSession.lives);
    gameSession.secretsFound = HeroInt("SecretsFound", gameSession.secretsFound);
  }
  float target = float(gameSession.score);
  if (!gameSession.quick && currentProfile) target += float(currentProfile->score);
  // Covers a share of 5 * dt of the remaining gap each frame; rounding lets the shown number reach
  // the target once the gap is below a half.
  displayedScore += dt * (target - displayedScore) * 5.0f;
  shownScore = std::int32_t(std::lround(displayedScore));
}

void HudScreen::UpdateLabels() {
  bool changed = false;
  if (shownScore != lastScore) {
    lastScore = shownScore;
    ShowNumber(scoreLabel, shownScore, 36);
    changed = true;
  }
  // A negative lastLives means that nothing has been shown yet, so the session supplies the
  // number. After that a missing hero leaves the last number standing.
  const std::int32_t lives = HeroInt("Lifes", lastLives < 0 ? gameSession.lives : lastLives);
  if (lives != lastLives) {
    lastLives = lives;
    ShowNumber(livesLabel, lives, 50);
    changed = true;
  }
  // Layout measures the text again, so it runs only when a number has changed.
  if (changed) LayoutScoreBar();
}

void HudScreen::UpdateArrow(float dt) {
  KEngine::KEntity* h = Hero();
  if (h == nullptr) {
    arrowOn = false;
    return;
  }
  float hx = 0.0f, hy = 0.0f;
  h->GetWorldPosition2D(hx, hy);
  if (HeroInt("bArtefactSelected", 0) == 0) {
    arrowOn = false;
    // With nothing selected the target rests on the hero, so that on the next selection the arrow
    // starts there and glides out to the artefact.
    arrowTarget[0] = hx;
    arrowTarget[1] = hy;
    return;
  }
  arrowOn = true;
  KEngine::KVec3 render;
  h->GetRenderPosition(render);
  // Offset of the drawn hero from the camera, which DrawArtefactArrow needs to turn hero
  // coordinates into view coordinates.
  heroOffset[0] = render.x - camera.position.x;
  heroOffset[1] = render.y - camera.position.y;
  const KEngine::KVec2 goal = HeroVec2("ArtefactPos");
  // Moves a share of 4 * dt of the way each frame, 10 percent at 0.025 seconds, so changing the
  // artefact swings the arrow round smoothly.
  arrowTarget[0] += (goal.x - arrowTarget[0]) * 4.0f * dt;
  arrowTarget[1] += (goal.y - arrowTarget[1]) * 4.0f * dt;
  arrowDirection[0] = arrowTarget[0] - hx;
  arrowDirection[1] = arrowTarget[1] - hy;
}

void HudScreen::UpdateCinematicFade(float dt) {
  // A full change takes half a second in either direction, and the clamps keep the fade within 0
  // to 1.
  if (StoryControl.suppressPlayerActions)
    cinematicFade = std::min(cinematicFade + 2.0f * dt, 1.0f);
  else
    cinematicFade = std::max(cinematicFade - 2.0f * dt, 0.0f);
}

void HudScreen::RefreshArtefacts() {
  const std::vector<std::int32_t> found = HeroIntArray("Artefacts");
  if (found.empty()) return;
  // The clock restarts only when the panel was closed; asking again while it is up refreshes the
  // icons without repeating the rise.
  if (!panelShown) panelTime = 0.0f;
  panelShown = true;
  // Walks all slots, not just the found ones, so icons left from an earlier list are cleared.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SpriteAnimWidget& slot = slots[i];
    const ArtefactIcon* icon = i < found.size() ? FindArtefactIcon(found[i]) : nullptr;
    slotFilled[i] = icon != nullptr;
    if (icon == nullptr) {
      // An index outside the icon table shows an empty slot.
      slot.SetVisible(false);
      continue;
    }
    slot.SetAnimation(icon->animation);
    slot.colour = icon->tint;
    slot.SetVisible(true);
  }
}

void HudScreen::UpdateArtefactPanel(float dt) {
  if (panelShown) {
    panelTime += dt;
    if (panelTime > kArtefactPanelSeconds) {
      panelShown = false;
      for (SpriteAnimWidget& slot : slots) slot.SetVisible(false);
    }
  }
  if (panelShown) {
    const float t = panelTime;
    // Rises in half a second, holds until 5.5 and then falls at the same rate: 0.5 at 0.25 seconds
    // and again at 5.75.
    const float a = t <= 0.5f ? 2.0f * t : t <= 5.5f ? 1.0f : 1.0f - 2.0f * (t - 5.5f);
    // The panel is never more opaque than the HUD itself, so it follows the screen's own fade.
    panelAlpha = std::min(a, alpha);
  } else {
    panelAlpha = 0.0f;
  }
  const std::int32_t n = std::clamp(gameSession.artefactsTotal, 0, kSlots);
  for (std::int32_t i = 0; i < n; ++i)
    slots[i].SetPosition(guiWidth - 70 - 100 * i, std::int32_t(float(guiHeight) - 120.0f * panelAlpha + 50.0f));
}

// Only one message waits at a time: a newer text replaces one that has not been shown yet.
void HudScreen::QueueMessage(const KUString& text) {
  message = text;
  messagePending = true;
}

void HudScreen::UpdateMessage(float dt) {
  // A frozen world also stops the message clock, so a message does not run out during a pause.
  if (worldFrozen) return;
  if (messageShowing) {
    messageTime += dt;
    if (messageTime > kMessageSeconds) {
      messageShowing = false;
      // While a modal tip holds the panel, only the player may close it.
      if (!tipModal) {
        tipShown = false;
        LayoutTipPanel(false);
      }
    } else if (messagePending && messageTime > 0.5f && messageTime < 4.5f) {
      // A waiting message moves the current one on to 4.5 seconds, but only after it has been up
      // for half a second. The upper bound of the test keeps the clock from being set back.
      messageTime = 4.5f;
    }
  }
  // When one message ends with another waiting, tipShown is set again within this call, so the
  // panel changes its text without fading out.
  if (!messageShowing && messagePending) {
    messageTime = 0.0f;
    messageShowing = true;
    messagePending = false;
    SetTipText(message);
    if (!tipModal) {
      tipShown = true;
      LayoutTipPanel(false);
    }
  }
}

void HudScreen::UpdateTipPanel(float dt) {
  if (!ShownWithAncestors()) return;
  if (tipShown) {
    tipAlpha = std::min(tipAlpha + 4.0f * dt, 1.0f);
    if (tipModal) {
      tipTime += dt;
      // The freeze is applied here and not where the tip is opened, and only once, so the world
      // sounds are paused a single time.
      if (!worldFrozen) {
        worldFrozen = true;
        KEngine::PauseWorldSounds();
      }
    }
  } else {
    tipAlpha -= 4.0f * dt;
    if (tipAlpha >= 0.0f) tipTime += dt;
    if (tipAlpha < 0.0f) {
      tipAlpha = 0.0f;
      // The world resumes only when the modal tip has faded out completely, a quarter of a second
      // after the key. Clearing tipModal here makes this happen once.
      if (tipModal) {
        tipModal = false;
        worldFrozen = false;
        KEngine::ResumeWorldSounds();
        // Mouse movement gathered during the tip must not count towards the switch from keys to
        // mouse aiming.
        if (mouseAimMode > 3.0f) mouseMoved[0] = mouseMoved[1] = 0.0f;
        SetFocus(true);
      }
    }
  }
  tipPanel.y = std::int32_t(float(guiHeight - tipPanel.h - 24) - 120.0f * panelAlpha);
  PlaceTipText(tipPanel.y, tipModal);
  tipText.SetAlpha(tipAlpha);
}

void HudScreen::OnKey(const KEngine::KeyEvent& event) {
  const bool pressed = event.kind == KEngine::KeyEvent::kPressed;
  if (PlayerDebugMode() && pressed && event.key == kKeyCompleteLevel) {
    CompleteLevel();
    return;
  }
  // A modal tip takes every key event; a press starts its fade-out and a release is dropped, so
  // neither reaches the game's key handling below.
  if (tipShown && tipModal) {
    if (pressed) tipShown = false;
    return;
  }
  if (event.key == kKeyEscape || event.key == kKeyPause || event.key == kKeyTab) {
    // Releases of these keys are consumed too, but have no effect.
    if (!pressed) return;
    if (event.key == kKeyEscape) {
      worldFrozen = true;
      KEngine::PauseWorldSounds();
      if (hudOpeners.pauseMenu) hudOpeners.pauseMenu(this);
    } else if (event.key == kKeyPause) {
      worldFrozen = !worldFrozen;
      if (worldFrozen)
        KEngine::PauseWorldSounds();
      else
        KEngine::ResumeWorldSounds();
    } else {
      RefreshArtefacts();
    }
    return;
  }
  const bool rocketButton = gameSession.character == kRocket &&
                            (event.key == KEngine::kKeyMouseLeft || event.key == KEngine::kKeyMouseRight);
  if (IsProfileKey(event.key) || rocketButton) {
    // Any value of 3 or more means key control: AimWithMouse hides the pointer and stops steering
    // until the mouse has moved far enough.
    mouseAimMode = 10.0f;
    return;
  }
  Screen::OnKey(event);
}

void HudScreen::OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) {
  if (gameSession.character == kRocket) {
    // The pointer is held at the centre of the window; what it moved since steers the rocket.
    // Where it was left while the HUD did not hold it (the menus, a pause) is no move:
    // the first frame of holding only brings it to the centre.
    RECT window{};
    POINT cursor{};
    if (ShownWithAncestors() && !worldFrozen && GetWindowRect(GetForegroundWindow(), &window) &&
        GetCursorPos(&cursor)) {
      // Halving the size instead of adding the edges gives the same centre and also holds for
      // windows at negative screen positions.
      const LONG cx = window.left + (window.right - window.left) / 2, cy = window.top + (window.bottom - window.top) / 2;
      if (pointerHeld) {
        const float vx = ViewWidth(), vy = ViewHeight();
        // Pixels are scaled to world units. The vertical difference is taken the other way round
        // because screen y grows downwards and world y upwards.
        rocketMouseImpulse.x += vx / float(guiWidth) * float(cursor.x - cx);
        rocketMouseImpulse.y += vy / float(guiHeight) * float(cy - cursor.y);
      }
      // Moving the pointer back each time makes the next distance from the centre a movement since
      // this call.
      SetCursorPos(cx, cy);
      pointerHeld = true;
    } else {
      // Forgets the hold, so that the next frame of play centres the pointer without steering the
      // rocket.
      pointerHeld = false;
    }
  } else {
    const bool differs = before.x != now.x || before.y != now.y || before.buttons[0] != now.buttons[0] ||
                         before.buttons[1] != now.buttons[1] || before.buttons[2] != now.buttons[2];
    if (differs) {
      // Below 3 the pointer's position is the aim itself. Under key control only the movement is
      // summed, for AimWithMouse to judge.
      if (mouseAimMode < 3.0f) {
        mouseAimMode = 0.0f;
        mousePos[0] = float(now.x);
        mousePos[1] = float(now.y);
      } else {
        mouseMoved[0] += float(now.x - before.x);
        mouseMoved[1] += float(now.y - before.y);
      }
    }
  }
  Screen::OnMouseButtons(before, now);
}

void HudScreen::AimWithMouse() {
  ClassPlayer* p = HeroPlayer();
  const float W = float(guiWidth), H = float(guiHeight), vw = ViewWidth(), vh = ViewHeight();
  if (mouseAimMode < 3.0f) {
    if (p == nullptr) return;
    KEngine::KVec3 render;
    p->GetRenderPosition(render);
    const float ox = render.x - camera.position.x, oy = render.y - camera.position.y;
    // A hidden pointer means that key control has just ended. It reappears at the hero's place on
    // the screen plus the movement made so far, so the hero does not dash off to some old pointer
    // position.
    if (uiCursor && !uiCursor->visible) {
      mousePos[0] = W / vw * (ox + vw / 2.0f) + mouseMoved[0];
      mousePos[1] = H / vh * (vh / 2.0f - oy) + mouseMoved[1];
      mouseMoved[0] = mouseMoved[1] = 0.0f;
      POINT system{PixelOf(mousePos[0]), PixelOf(mousePos[1])};
      // The engine's input and the system cursor must both be moved, or the next mouse event would
      // report a jump.
      KEngine::input.SetMousePosition(system.x, system.y);
      if (ClientToScreen(GetForegroundWindow(), &system)) SetCursorPos(system.x, system.y);
      uiCursor->visible = true;
    }
    // The inverse of the mapping above, from canvas pixels to world units: pixel 0 is the view's
    // left edge and W its right edge, with y flipped.
    const float aim[2] = {camera.position.x + vw / W * mousePos[0] - vw / 2.0f,
                          camera.position.y + vh / 2.0f - vh / H * mousePos[1]};
    p->SteerTowards(aim);
    return;
  }
  // More than 50 pixels of movement in total returns control to the mouse from the next call on.
  // The sum is kept, as it becomes the pointer's offset from the hero.
  if (std::hypot(mouseMoved[0], mouseMoved[1]) > 50.0f) mouseAimMode = 0.0f;
  if (uiCursor) uiCursor->visible = false;
  // Clears the steering left by the last SteerTowards, so that mouse aiming does not work against
  // the keys.
  if (p) p->steerX = p->steerY = 0;
}

void HudCloseToWorldMap() {
  if (currentHud == nullptr) return;
  SaveProfiles();
  // Must be set before Close, because the destructor picks the next screen from it.
  currentHud->closeRequest = kToWorldMap;
  currentHud->Close();
  CoverScreen();
}

void HudCloseToReload() {
  if (currentHud == nullptr) return;
  currentHud->closeRequest = kReloadLevel;
  currentHud->Close();
  CoverScreen();
}

void HudCloseToTopScores(std::int32_t place) {
  if (currentHud == nullptr) return;
  currentHud->closeRequest = kToTopScores;
  // The destructor passes this place on to the top scores screen, so it too has to be stored
  // before Close.
  currentHud->topScoresPlace = place;
  currentHud->Close();
  CoverScreen();
}

void OpenLostLifeScreen(bool keyDelay) {
  // The HUD stays open as the opener of the new screen, unlike in the functions above that close
  // it.
  if (currentHud && hudOpeners.lostLife) hudOpeners.lostLife(currentHud, keyDelay);
}

void OpenEndOfLevelScreen() {
  if (currentHud == nullptr) return;
  // True only outside quick games, when the profile's level has reached the size of the level
  // list: with 20 levels, from level 20 on.
  const bool allDone =
      !gameSession.quick && currentProfile && currentProfile->level >= std::int32_t(levelList.size());
  if (hudOpeners.endOfLevel) hudOpeners.endOfLevel(currentHud, allDone);
}

}  // namespace fennicks::game
