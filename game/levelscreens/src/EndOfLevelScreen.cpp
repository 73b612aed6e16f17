/*
 * Sums up a finished level in a window of caption and value rows, with the hero's picture beside
 * it and a key prompt below. The constructor takes its figures from the session, the profile and
 * the level's record once, so later changes do not show. A key covers the view in black and closes
 * the window. The destructor then picks what follows: the level's end cut-scenes if it has any,
 * otherwise AfterLevelEnd.
 */
#include "game/levelscreens/EndOfLevelScreen.h"

#include <algorithm>
#include <cmath>

#include "Overlay.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/levelscreens/MovieScreen.h"
#include "game/ui/Quad.h"
#include "kengine/app/KApplication.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {
namespace {

constexpr const char* kPictures[kCharacterCount] = {
    "Data\\Gfx\\Ui\\Character_01.tga", "Data\\Gfx\\Ui\\Character_02.tga", "Data\\Gfx\\Ui\\Character_03.tga",
    "Data\\Gfx\\Ui\\Character_04.tga", "Data\\Gfx\\Ui\\Character_05.tga"};

KEngine::KUString Text(std::u16string_view s) { return KEngine::KUString(std::u16string(s).c_str()); }
// Widening the characters one by one works because a decimal number holds only ASCII digits and
// perhaps a minus sign.
std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}
std::u16string Ratio(std::int32_t a, std::int32_t b) { return Decimal(a) + u"/" + Decimal(b); }

}  // namespace

// Both limits are exclusive: 9 of 10 is excellent, 8 of 10 good and 5 of 10 fair. A level with
// nothing to collect counts as complete, which also avoids dividing by zero.
const char* EndOfLevelRankKey(std::int32_t collected, std::int32_t total) {
  const float ratio = total > 0 ? float(collected) / float(total) : 1.0f;
  if (ratio > 0.8f) return "EOL_RANK_EXCELLENT";
  if (ratio > 0.5f) return "EOL_RANK_GOOD";
  return "EOL_RANK_FAIR";
}

// Rounds up to whole seconds and counts a negative time as zero. Minutes are not turned into
// hours: 61.2 gives 62 seconds and "1:02", 3600 gives "60:00".
std::u16string PlayTimeText(float seconds) {
  const auto s = std::int64_t(std::ceil(std::max(seconds, 0.0f)));
  std::u16string secs = Decimal(s % 60);
  if (secs.size() < 2) secs.insert(secs.begin(), u'0');
  return Decimal(s / 60) + u":" + secs;
}

// Centres the 400-wide window on two thirds of the width and sets it 15 below the middle, keeping
// 20 free at the right edge. At 1024 x 768 the corner is (482, 244). At 640 wide, 226 + 400 passes
// 620, so x becomes 220.
WindowCorner EndOfLevelCorner(std::int32_t w, std::int32_t h) {
  auto x = std::int32_t(2.0f * float(w) / 3.0f - 200.0f);
  const auto y = std::int32_t(float(h) / 2.0f - 155.0f + 15.0f);
  if (x + 400 > w - 20) x = w - 420;
  return {x, y};
}

EndOfLevelScreen::EndOfLevelScreen(bool allDone)
    : FramedScreen(CurrentHud(), Local("EOL_TITLE"), false), allDone(allDone) {
  givesWay = true;
  SetFont(KEngine::GetFont(KEngine::KString("Normal")));
  // A quick game adds its base to the session's score; a normal game shows the profile's score, or
  // 0 without a profile.
  const std::int32_t score = gameSession.quick ? gameSession.score + gameSession.quickScoreBase
                                               : (currentProfile ? currentProfile->score : 0);
  const ScoreRecord* best = LevelRecord(gameSession.level);
  struct Row {
    std::int32_t y;
    const char* caption;
    std::u16string value;
  };
  const Row rows[kRows] = {
      {20, "EOL_SCORE", Decimal(score)},
      {50, "EOL_TIME", PlayTimeText(gameSession.time)},
      {80, "EOL_SECRETS", Ratio(gameSession.secretsFound, gameSession.secretsTotal)},
      {110, "EOL_ITEMS", Ratio(gameSession.itemsCollected, gameSession.itemsTotal)},
      {140, "EOL_LIVES", Decimal(gameSession.lives)},
      {185, "EOL_RANK", std::u16string(Local(EndOfLevelRankKey(gameSession.itemsCollected, gameSession.itemsTotal)).View())},
      {230, "EOL_BESTSCORE", Decimal(best ? best->score : 0)},
      {260, "EOL_BESTPLAYER", best ? std::u16string(best->playerName.View()) : std::u16string()},
  };
  KEngine::KFont* title = KEngine::GetFont(KEngine::KString("Title"));
  for (int i = 0; i < kRows; ++i) {
    KEngine::GuiLabel* pair[2] = {&captions[std::size_t(i)], &values[std::size_t(i)]};
    for (int k = 0; k < 2; ++k) {
      KEngine::GuiLabel& label = *pair[k];
      label.SetParent(this);
      // Row 5 is the rank, the one row in the title font; inserting a row above it means changing
      // this index.
      if (i == 5 && title != nullptr) label.SetFont(title);
      label.SetTextStyle(true, KEngine::kDefaultTextStyle);
      label.SetAlignment((k == 0 ? KEngine::GuiLabel::kRight : KEngine::GuiLabel::kLeft) | KEngine::GuiLabel::kMiddle);
      // Captions end at x = 190 and values begin at 210, which leaves a gap of 20 down the middle
      // of the window.
      label.SetPosition(k == 0 ? 0 : 210, rows[i].y);
      label.SetSize(190, 30);
    }
    captions[std::size_t(i)].SetText(Local(rows[i].caption));
    values[std::size_t(i)].SetText(Text(rows[i].value));
  }
  SetSize(400, 310);
  const WindowCorner corner = EndOfLevelCorner(guiWidth, guiHeight);
  SetPosition(corner.x, corner.y);
  const std::int32_t character = levelScreenHooks().hudCharacter ? levelScreenHooks().hudCharacter() : 0;
  // A character outside the table leaves picture empty, and Draw then leaves it out.
  if (character >= 0 && character < kCharacterCount) picture = KEngine::KMaterial::GetMaterial(kPictures[character]);
  SetAlpha(0.0f);
}

EndOfLevelScreen::~EndOfLevelScreen() {
  if (KEngine::quitRequested || Superseded()) return;
  const auto* endList = CutsceneList(gameSession.level, true);
  if (endList != nullptr && !endList->empty()) {
    // The movie gets the HUD as its opener, not this screen, which is being destroyed.
    OpenScreen<MovieScreen>(opener, gameSession.level, true, allDone, 0);
    StartOverlay(kOverlayBlack, kOverlayUncover, 2.0f, 1);
  } else {
    AfterLevelEnd(opener, allDone);
  }
}

void EndOfLevelScreen::Update(float dt) {
  time += dt;
  FramedScreen::Update(dt);
}

void EndOfLevelScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  FramedScreen::Draw(x, y, canvas);
  const std::int32_t W = guiWidth, H = guiHeight;
  if (time > 2.0f) {
    if (pressKeyFont == nullptr) pressKeyFont = KEngine::GetFont(KEngine::KString("Title"));
    if (pressKeyFont != nullptr) {
      const char16_t* text = Local("IG_PRESSKEY").c_str();
      // The prompt fades in over half a second, so at time 2.25 its alpha is 0.5. It does not
      // follow the window's alpha, whereas the picture does.
      const KEngine::TextStyle style{1.0f, 1.0f, 1.0f, std::min(2.0f * (time - 2.0f), 1.0f), 1.0f, 0};
      float w = 0.0f;
      pressKeyFont->MeasureText(style, text, &w, -1);
      pressKeyFont->DrawText(style, canvas, (float(W) - w) / 2.0f, float(H - 50), text, -1);
    }
  }
  if (picture) {
    const float w = float(picture->GetWidth()), h = float(picture->GetHeight());
    // The picture is centred on a fifth of the width and cut to whole units: with W = 800 and a
    // picture 256 wide, x is 160 - 128 = 32.
    DrawQuad(canvas, picture, Colour{1.0f, 1.0f, 1.0f, alpha}, float(std::int32_t(float(W / 5) - w / 2.0f)),
             float(std::int32_t(float(H) / 2.0f - h / 2.0f)), w, h);
  }
}

void EndOfLevelScreen::OnKey(const KEngine::KeyEvent& event) {
  if (time < 2.0f) return;
  // Clears the menu actions so that nothing of this key press is left in them for the next screen.
  for (auto& action : uiRoot.menuActions.Actions()) {
    action.active = false;
    action.value = 0.0f;
  }
  StartOverlay(kOverlayBlack, kOverlayCover, 4.0f, 1);
  Close();
}

}  // namespace fennicks::game
