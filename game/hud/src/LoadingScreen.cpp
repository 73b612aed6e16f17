/*
 * Shows a level's title and character picture while the level loads, then waits for a key and
 * opens what comes next. The change from kFadeIn to kShown makes SetState fill gameSession and
 * call StartLevel, which returns only when loading is over. Meanwhile LoadProgress finds the
 * screen through activeLoadingScreen, updates it and runs a frame. A key or a failed load closes
 * the screen, and its destructor opens the HUD, the opening movie or, after a failure, the world
 * map. RegisterHudScreens connects this screen and the HUD functions to the level code.
 */
#include "game/hud/LoadingScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/HudOpeners.h"
#include "game/hud/HudScreen.h"
#include "game/level/Level.h"
#include "game/player/Player.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Quad.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"
#include "kengine/material/KMaterial.h"
#include "win32/mmsystem.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

constexpr std::int32_t kAlphaReference = 1;
constexpr std::size_t kLoadingTextRoom = 128;  // with three dots and the terminator

constexpr KEngine::TextStyle WhiteStyle(float scale) { return {1.0f, 1.0f, 1.0f, 1.0f, scale, 0}; }

constexpr const char* kSketches[kCharacterCount][2] = {
    {"mtlUiLoadingCharacter_01_Sketch", "mtlUiLoadingCharacter_01_Color"},
    {"mtlUiLoadingCharacter_02_Sketch", "mtlUiLoadingCharacter_02_Color"},
    {"mtlUiLoadingCharacter_03_Sketch", "mtlUiLoadingCharacter_03_Color"},
    {"mtlUiLoadingCharacter_04_Sketch", "mtlUiLoadingCharacter_04_Color"},
    {"mtlUiLoadingCharacter_05_Sketch", "mtlUiLoadingCharacter_05_Color"},
};

const LevelEntry* Entry(std::int32_t level) { return EffectiveLevelEntry(level); }

bool SecondGame() { return currentProfile && currentProfile->secondGame; }

// For level 3 the first game tries LEVELTITLE_FIRSTGAME_3 and falls back to LEVELTITLE_3 when that
// has no text. Having no profile counts as the first game.
KUString LevelTitle(std::int32_t level) {
  const std::string index = std::to_string(level);
  if (!SecondGame()) {
    const KUString& first = KUString::FindLocal(KString(("LEVELTITLE_FIRSTGAME_" + index).c_str()));
    if (!first.IsEmpty()) return first;
  }
  return KUString::GetLocal(KString(("LEVELTITLE_" + index).c_str()));
}

// A character outside the sketch table leaves the material unset, so callers rely on this test and
// need none of their own.
void SetAlphaReference(const KEngine::KUnknownPtr<KEngine::RenderMaterial>& m, float value) {
  if (m.IsAlive()) m->SetParameter(kAlphaReference, value);
}

KUString WithDots(const KUString& text, std::int32_t dots) {
  std::u16string s(text.View());
  s.append(std::size_t(dots), u'.');
  return KUString(s);
}

}  // namespace

LoadingScreen::LoadingScreen(Screen* opener, bool quick, std::int32_t levelIndex, std::int32_t who)
    : Screen(opener, false), quickGame(quick), level(levelIndex), character(who) {
  SetFont(KEngine::GetFont(KString("Title")));
  portraitHidden = true;
  const LevelEntry* entry = Entry(level);
  // A character of -1 asks for the level's own; it stays -1 when the level has no entry.
  if (character == -1) character = entry ? entry->character : -1;
  // The sketch table has one row per character: anything else draws none.
  if (character >= 0 && character < kCharacterCount) {
    sketch = KEngine::KMaterial::GetMaterial(kSketches[character][0]);
    colour = KEngine::KMaterial::GetMaterial(kSketches[character][1]);
  }
  if (uiCursor) uiCursor->visible = false;
  const std::int32_t W = guiWidth, H = guiHeight;
  SetPosition(0, 0);
  SetSize(W, H);
  // A screen created while another is active does not take its place, which is why the destructor
  // clears the pointer only if it is its own.
  if (activeLoadingScreen == nullptr) activeLoadingScreen = this;

  if (entry && !entry->info.empty()) {
    infoFrame = std::make_unique<LevelInfoFrame>(entry->info, 2 * W / 5, 0.7f, "LS_NEWOBSTACLES");
    infoFrame->SetParent(this);
    infoFrame->SetPosition(3 * W / 4 - infoFrame->Width() / 2, H / 2 - infoFrame->Height() / 2);
  }
  const float sketchW = sketch.IsAlive() ? float(sketch->GetWidth()) : 0.0f;
  const float sketchH = sketch.IsAlive() ? float(sketch->GetHeight()) : 0.0f;
  // With an info frame the picture is centred on a quarter of the width and the frame on three
  // quarters: 256 and 768 at a width of 1024. Without one the picture takes the middle.
  sketchLeft = float(infoFrame ? W / 4 : W / 2) - sketchW / 2.0f;
  sketchTop = (float(H) - sketchH) / 2.0f;

  using KEngine::GuiLabel;
  title.SetParent(this);
  title.SetFont(KEngine::GetFont(KString("Title")));
  title.SetTextStyle(true, WhiteStyle(1.0f));
  title.SetAlignment(GuiLabel::kCenter | GuiLabel::kMiddle);
  title.SetPosition(0, 0);
  title.SetSize(W, H / 6);
  title.SetText(LevelTitle(level));

  pressKey.SetParent(this);
  pressKey.SetPosition(0, H - 75);
  pressKey.SetSize(W, 50);
  pressKey.SetTextStyle(true, WhiteStyle(1.0f));
  pressKey.SetAlignment(GuiLabel::kCenter | GuiLabel::kMiddle);
  pressKey.SetExactPlacement(true);
  pressKey.SetText(KUString::GetLocal(KString("IG_PRESSKEY")));
  pressKey.SetVisible(false);

  loading.SetParent(this);
  loading.SetFont(KEngine::GetFont(KString("Title")));
  loading.SetTextStyle(true, WhiteStyle(1.0f));
  loading.SetAlignment(GuiLabel::kLeft | GuiLabel::kMiddle);
  const KUString& text = KUString::GetLocal(KString("LS_LOADING"));
  // Room for three dots and the terminator: a longer text is cut.
  loadingText = KUString(text.View().substr(0, kLoadingTextRoom - 4));
  loading.SetText(loadingText);
  // The width is measured without dots and that text is centred. The label is then stretched to
  // the right edge, so with left alignment the added dots fit and the words do not shift.
  loading.MeasureText();
  const std::int32_t width = std::int32_t(std::ceil(loading.TextWidth())) + loading.MarginWidth();
  loading.SetSize(width, 50);
  loading.SetPosition((W - width) / 2, H - 75);
  loading.SetSize(W - loading.X(), 50);

  // The same value that ShowProgress computes for a progress of 0.
  SetAlphaReference(colour, 1.0f);
}

LoadingScreen::~LoadingScreen() {
  if (infoFrame) infoFrame->RemoveFromParent();
  infoFrame.reset();
  if (activeLoadingScreen == this) activeLoadingScreen = nullptr;
  // When the application is quitting, neither branch runs and no further screen is opened.
  if (!KEngine::quitRequested && failed) {
    // No level to play: back to the world map, or to the opener (the main menu).
    if (screenOpeners.worldMap) screenOpeners.worldMap(opener, quickGame);
    overlayKind = kOverlayBlack;
    overlayDirection = kOverlayUncover;
    overlaySpeed = 4.0f;
    overlayLayer = 1;
    portraitHidden = false;
  } else if (!KEngine::quitRequested) {
    // A level without an entry or without opening cutscenes goes straight to the HUD; otherwise
    // the movie screen comes first.
    const LevelEntry* entry = Entry(level);
    if (entry == nullptr || entry->cutscenesAtBegin.empty()) {
      OpenScreen<HudScreen>(opener);
    } else if (hudOpeners.movie) {
      hudOpeners.movie(opener, level, false, false, 0);
    }
    overlayKind = kOverlayBlack;
    overlayDirection = kOverlayUncover;
    overlaySpeed = 4.0f;
    overlayLayer = 1;
    portraitHidden = false;
  }
}

void LoadingScreen::SetState(std::int32_t s) {
  // Read before the base call, which may change the state. Only the step from kFadeIn to kShown
  // starts a load.
  const std::int32_t before = state;
  Screen::SetState(s);
  if (before != kFadeIn || s != kShown) return;

  // The session is replaced before StartLevel because the counting hooks add to gameSession;
  // assigning it afterwards would wipe whatever was counted during the load.
  GameSession session;
  session.quick = quickGame;
  session.character = character;
  session.difficulty = currentProfile ? currentProfile->difficulty : 0;
  session.level = level;
  session.lives = quickGame || currentProfile == nullptr ? 3 : currentProfile->lives;
  gameSession = session;

  // Set before StartLevel, since ShowProgress measures the dots' time from it.
  loadStart = timeGetTime();
  const LevelEntry* entry = Entry(level);
  const char* file = entry ? entry->file.c_str() : "";
  if (!StartLevel(file, character, entry ? entry->itemsSet : -1, &LoadProgress)) {
    // A level with no ground and no hero is no level: whatever was read goes.
    KEngine::Log("\nError: cannot load level file '%s'.\n", file);
    UnloadLevel();
    // Set before Close, because the destructor chooses the next screen by it.
    failed = true;
    Close();
    return;
  }

  loading.SetVisible(false);
  pressKey.SetVisible(true);
  // Without a hero the cast gives null and nothing is copied; otherwise the new hero starts with
  // the session's score and lives.
  if (auto* p = dynamic_cast<ClassPlayer*>(hero.Get())) {
    p->score = gameSession.score;
    p->SetLifes(gameSession.lives);
  }
}

void LoadingScreen::ShowProgress(float p) {
  p = std::clamp(p, 0.0f, 1.0f);
  // One more dot each second, from none to three and then none again: 5500 ms gives 5 % 4, one
  // dot. The label is set only when the count changes.
  const std::int32_t d = std::int32_t(((timeGetTime() - loadStart) / 1000u) % 4u);
  if (d != dots) {
    dots = d;
    loading.SetText(WithDots(loadingText, d));
  }
  progress = p;
  // The reference falls evenly from 1 at the start to 1/255 at the end; halfway it is (0.5 +
  // 127.5) / 255, about 0.5.
  SetAlphaReference(colour, (p + 255.0f * (1.0f - p)) / 255.0f);
}

void LoadProgress(float p) {
  if (activeLoadingScreen == nullptr) return;
  activeLoadingScreen->ShowProgress(p);
  // StartLevel holds the thread until it is done, so the new progress is shown only by running a
  // frame from here. A time step of 0 keeps pulseTime where it is.
  if (KEngine::application) KEngine::application->Frame(0.0f);
}

void LoadingScreen::Update(float dt) {
  if (state == kShown) {
    pulseTime += dt;
    // The scale swings between 1.0 and 1.1 once per unit of pulseTime: 1.0 at 0, 1.1 at 0.5 and
    // 1.0 again at 1.
    pressKey.SetTextStyle(true, WhiteStyle(1.05f - 0.05f * std::cos(2.0f * std::numbers::pi_v<float> * pulseTime)));
  }
  Screen::Update(dt);
}

void LoadingScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (infoFrame) infoFrame->SetAlpha(alpha);
  if (sketch.IsAlive()) {
    const float w = float(sketch->GetWidth()), h = float(sketch->GetHeight());
    // Both pictures share one rectangle, and the sketch is drawn second so that it lies over the
    // coloured one.
    DrawQuad(canvas, colour, kWhite, sketchLeft, sketchTop, w, h);
    DrawQuad(canvas, sketch, kWhite, sketchLeft, sketchTop, w, h);
  }
  Screen::Draw(x, y, canvas);
}

void LoadingScreen::OnKey(const KEngine::KeyEvent&) {
  Close();
  // Covers the view with black as the screen closes; the destructor then turns the same overlay
  // round to uncover what it opened.
  overlayKind = kOverlayBlack;
  overlayDirection = kOverlayCover;
  overlaySpeed = 4.0f;
  overlayLayer = 1;
}

void RegisterHudScreens() {
  screenOpeners.loading = [](Screen* opener, bool quick, std::int32_t level, std::int32_t character) {
    OpenScreen<LoadingScreen>(opener, quick, level, character);
  };
  // The natives skip a hook that is still empty, so script calls made before this registration
  // have no effect on the HUD or the counters.
  LevelHooks& hooks = levelHooks();
  hooks.openLevelEnd = [] { OpenEndOfLevelScreen(); };
  hooks.openLostLife = [](bool keyDelay) { OpenLostLifeScreen(keyDelay); };
  hooks.setHudCharacter = [](std::int32_t c) {
    if (currentHud) currentHud->character = c;
  };
  // The level passes the message's arguments undecoded; until it hands over
  // the variant list the text shows as it is.
  hooks.hudShowMessage = HudShowMessage;
  hooks.hudShowModalTip = [](const char* textId) { HudShowModalTip(textId); };
  hooks.hudShowTip = [](const char* textId) { HudShowTip(textId); };
  hooks.hudHideTip = [] { HudHideTip(); };
  hooks.restartLevel = [] { RestartLevel(); };
  hooks.hudRefreshArtefacts = [] { HudRefreshArtefacts(); };
  // The counters live in gameSession and not in the HUD, so they also work while no HUD exists, as
  // during loading.
  hooks.countEnemy = [] { ++gameSession.enemiesTotal; };
  hooks.countEnemyKilled = [] { ++gameSession.enemiesKilled; };
  hooks.countItem = [] { ++gameSession.itemsTotal; };
  hooks.countItemCollected = [](bool effect) {
    ++gameSession.itemsCollected;
    if (effect) StartScoreBarEffect();
  };
}

}  // namespace fennicks::game
