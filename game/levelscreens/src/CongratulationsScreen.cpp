/*
 * Shows the closing page of a finished run: a heading and the credit lines scroll up through a
 * dark band while a prompt asks for a key. One clock, time, drives the backdrop, the prompt, the
 * scroll and the moment keys start to count. A key press opens a message over the page, and Update
 * closes the page when it would fade in again. The destructor then enters the score, resets the
 * profile and sends the HUD to the top scores.
 */
#include "game/levelscreens/CongratulationsScreen.h"

#include <algorithm>

#include "Overlay.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/screens/MessageDialog.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {
namespace {

constexpr float kScrollSpeed = 15.0f;
constexpr float kLineStep = 30.0f;
constexpr float kEdgeFade = 50.0f;

float TextWidth(const KEngine::KFont* font, const KEngine::TextStyle& style, const char16_t* text) {
  float w = 0.0f;
  font->MeasureText(style, text, &w, -1);
  return w;
}

}  // namespace

// Reads CR_1, CR_2 and so on until the first empty text, so a gap in the numbering hides every
// line after it. A blank row must therefore carry some text, such as the "$" and newline that Draw
// skips.
std::vector<std::u16string> LoadCreditLines() {
  std::vector<std::u16string> lines;
  for (int n = 1;; ++n) {
    const std::string id = "CR_" + std::to_string(n);
    const KEngine::KUString& text = KEngine::KUString::FindLocal(KEngine::KString(id.c_str()));
    if (text.Length() == 0) break;
    lines.emplace_back(text.View());
  }
  return lines;
}

CongratulationsScreen::CongratulationsScreen(Screen* opener) : Screen(opener, true) {
  SetPosition(0, 0);
  SetSize(guiWidth, guiHeight);
  backdropAlpha = 0.0f;
  backdropHidden = false;
  SetCursorVisible(true);
  normalFont = KEngine::GetFont(KEngine::KString("Normal"));
  titleFont = KEngine::GetFont(KEngine::KString("Title"));
  // Each font stands in for the other, so both are null or neither is; that is why Draw tests only
  // normalFont.
  if (normalFont == nullptr) normalFont = titleFont;
  if (titleFont == nullptr) titleFont = normalFont;
  credits = LoadCreditLines();
}

CongratulationsScreen::~CongratulationsScreen() {
  if (KEngine::quitRequested || CurrentHud() == nullptr) return;
  // The score is entered before the profile's score is zeroed, and the save comes after the reset
  // so that the file holds the fresh run.
  const std::int32_t place = EnterRunScore();
  if (currentProfile != nullptr) {
    currentProfile->level = 0;
    currentProfile->lives = 3;
    currentProfile->score = 0;
  }
  SaveProfiles();
  if (auto& f = levelScreenHooks().closeHudToTopScores) f(place);
}

void CongratulationsScreen::Update(float dt) {
  time += dt;
  backdropAlpha = std::clamp(time, 0.0f, 1.0f);
  if (state == kFadeInAgain) Close();
  Screen::Update(dt);
}

void CongratulationsScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (normalFont == nullptr) return;
  const float W = float(guiWidth), H = float(guiHeight);
  if (time > 2.0f) {
    const char16_t* text = Local("IG_PRESSKEY").c_str();
    const KEngine::TextStyle style{1.0f, 1.0f, 1.0f, std::min(2.0f * (time - 2.0f), 1.0f), 1.0f, 0};
    normalFont->DrawText(style, canvas, (W - TextWidth(normalFont, style, text)) / 2.0f,
                         0.925f * H - normalFont->GetHeight(style) / 2.0f, text, -1);
  }
  const float band[4] = {0.0f, 0.0f, 0.0f, 0.6f * alpha};
  canvas->FillRect(0.0f, 0.15f * H, W, 0.7f * H, band);
  // The scroll waits three seconds, then runs at 15 units a second; at time 5 everything has moved
  // up by 30.
  const float s = time > 3.0f ? kScrollSpeed * (time - 3.0f) : 0.0f;
  const float top = 0.25f * H, bottom = 0.85f * H - 35.0f;
  if (showHeading) {
    const char16_t* text = Local("IG_GRATS").c_str();
    KEngine::TextStyle style{1.0f, 1.0f, 1.0f, alpha, 1.0f, 0};
    const float hy = ((0.85f * H + 0.25f * H) - normalFont->GetHeight(style)) / 2.0f - s;
    if (hy > top) {
      if (hy - top < kEdgeFade) style.a = (hy - top) / kEdgeFade;
      normalFont->DrawText(style, canvas, (W - TextWidth(normalFont, style, text)) / 2.0f, hy, text, -1);
    }
  }
  bool drewLine = false;
  const float base = bottom - s;
  for (std::size_t i = 0; i < credits.size(); ++i) {
    const float ly = base + kLineStep * float(i);
    // Lines lie 30 apart going down, so once one is below the band the rest are too. Lines above
    // the top are only skipped, as later ones may still be visible.
    if (ly > bottom) break;
    if (ly < top) continue;
    const std::u16string& line = credits[i];
    const bool heading = !line.empty() && line[0] == u'$';
    if (heading && line.size() > 1 && line[1] == u'\n') continue;  // a blank heading keeps its place
    KEngine::KFont* font = heading ? titleFont : normalFont;
    const char16_t* text = line.c_str() + (heading ? 1 : 0);
    float a = 1.0f;
    if (ly - top < kEdgeFade) a = (ly - top) / kEdgeFade;
    else if (bottom - ly < kEdgeFade) a = (bottom - ly) / kEdgeFade;
    const KEngine::TextStyle style{1.0f, 1.0f, 1.0f, a, 1.0f, 0};
    font->DrawText(style, canvas, (W - TextWidth(font, style, text)) / 2.0f, ly, text, -1);
    drewLine = true;
  }
  // Once the last line has left the top, the credits start over without the heading. With H = 600
  // and ten lines, the last starts at 475 + 270 = 745 and passes the top at 150 after 595 units,
  // about 40 seconds of scrolling. Going back to 3 rather than 0 keeps the backdrop and prompt at
  // full strength and keys accepted.
  if (time > 4.0f && !drewLine) {
    showHeading = false;
    time = 3.0f;
  }
  Screen::Draw(x, y, canvas);
}

void CongratulationsScreen::OnKey(const KEngine::KeyEvent& event) {
  if (time < 3.0f || event.kind != KEngine::KeyEvent::kPressed) return;
  if (currentProfile != nullptr) currentProfile->secondGame = true;
  OpenScreen<MessageDialog>(this, Local("SG_NEWLEVELS_TITLE"), Local("SG_NEWLEVELS_TEXT"), MessageDialog::kOk);
}

}  // namespace fennicks::game
