/*
 * Plays one cut-scene and hands over to whatever follows it. The constructor ducks the music and
 * opens the movie paused, SetState runs it once the fade-in ends, and a key press or the screen's
 * closing leads to the destructor. That opens the next entry with the same opener, or unducks the
 * music and leaves the chain.
 */
#include "game/levelscreens/MovieScreen.h"

#include "Overlay.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {

// Compares the width in quarters with the height in thirds and lets the smaller unit decide. 1920
// x 1080 gives 480 and 360, so 1440 x 1080; 1280 x 1024 gives 320 and 341, so 1280 x 960.
Size4x3 Largest4x3(std::int32_t w, std::int32_t h) {
  const std::int32_t q = w / 4, t = h / 3;
  if (q == t) return {w, h};
  if (q > t) return {4 * t, h};
  return {w, 3 * q};
}

// The result points into the level's entry, so callers must not free it; the screen looks it up
// again instead of keeping it.
const std::vector<std::string>* CutsceneList(std::int32_t level, bool end) {
  const LevelEntry* entry = EffectiveLevelEntry(level);
  if (entry == nullptr) return nullptr;
  return end ? &entry->cutscenesAtEnd : &entry->cutscenesAtBegin;
}

void AfterLevelEnd(Screen* hud, bool allDone) {
  if (allDone) {
    OpenScreen<CongratulationsScreen>(hud);
    StartOverlay(kOverlayBlack, kOverlayUncover, 4.0f, 1);
  } else if (auto& f = levelScreenHooks().closeHudToWorldMap) {
    f();
  }
}

MovieScreen::MovieScreen(Screen* opener, std::int32_t level, bool endCutscenes, bool allLevelsDone, std::int32_t index)
    : Screen(opener, false),
      player(std::make_unique<KEngine::MoviePlayer>()),
      level(level),
      endCutscenes(endCutscenes),
      allLevelsDone(allLevelsDone),
      index(index) {
  SetCursorVisible(false);
  DuckMusicHold();
  const std::int32_t W = guiWidth, H = guiHeight;
  const Size4x3 size = Largest4x3(W, H);
  rect[2] = W;
  rect[3] = H;
  SetPosition(0, 0);
  SetSize(W, H);
  const auto* list = CutsceneList(level, endCutscenes);
  if (list != nullptr && index >= 0 && std::size_t(index) < list->size()) file = (*list)[std::size_t(index)];
  opened = !file.empty() && player->Open(file.c_str(), size.w, size.h);
  // A missing entry or a movie that does not open starts out closing, so the destructor moves on
  // to the next entry and the level is not held up.
  if (!opened) {
    state = kClosing;
    StartOverlay(kOverlayBlack, kOverlayCover, 5.0f, 1);
    return;
  }
  player->Pause();
  SetAlpha(1.0f);
}

MovieScreen::~MovieScreen() {
  if (KEngine::quitRequested) return;
  const std::int32_t next = index + 1;
  const auto* list = CutsceneList(level, endCutscenes);
  if (list != nullptr && std::size_t(next) < list->size()) {
    // Frees this player before the next screen creates its own, so the two do not exist side by
    // side.
    player.reset();
    OpenScreen<MovieScreen>(opener, level, endCutscenes, allLevelsDone, next);
    StartOverlay(kOverlayBlack, kOverlayUncover, 1.0f, 1);
    return;
  }
  UnduckMusic();
  if (!endCutscenes) {
    if (auto& f = levelScreenHooks().openHud) f(opener);
    StartOverlay(kOverlayBlack, kOverlayUncover, 4.0f, 1);
  } else {
    AfterLevelEnd(opener, allLevelsDone);
  }
  player.reset();
}

void MovieScreen::SetState(std::int32_t s) {
  if (player) {
    // The old state is needed here, so this test must come before Screen::SetState replaces it.
    if (state == kFadeIn && s == kShown) player->Resume();
    if (s == kClosing) player->Close();
  }
  Screen::SetState(s);
}

void MovieScreen::Update(float dt) {
  if (player) player->Update();
  Screen::Update(dt);
}

void MovieScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Blackens the whole GUI first, since a 4:3 movie does not fill a wider or taller one.
  canvas->FillRect(0.0f, 0.0f, float(guiWidth), float(guiHeight), kBlack);
  if (player && opened) player->Render(x + rect[0], y + rect[1], canvas);
  Screen::Draw(x, y, canvas);
}

// Skips only this movie; the rest of the chain still plays.
void MovieScreen::OnKey(const KEngine::KeyEvent& event) {
  if (event.kind != KEngine::KeyEvent::kPressed) return;
  Close();
  StartOverlay(kOverlayBlack, kOverlayCover, 5.0f, 1);
}

}  // namespace fennicks::game
