/*
 * Scrolls a list of localised lines upwards between two edges and starts again when they have gone
 * by. The constructor collects the texts, Update only advances scrollTime, and Draw works out each
 * line's place from that time, so no position is stored per line.
 */
#include "game/screens/CreditsScreen.h"

#include <string>

namespace fennicks::game {
namespace {

std::vector<std::u16string> creditLines;

constexpr float kRisePerSecond = 15.0f;
constexpr float kLinePitch = 30.0f;
constexpr float kTop = 40.0f;
constexpr float kFade = 50.0f;

}  // namespace

const std::vector<std::u16string>& CreditLines() { return creditLines; }

CreditsScreen::CreditsScreen(Screen* opener) : BackButtonScreen(opener, KEngine::KUString::GetLocal(KEngine::KString("OP_CREDITS"))) {
  SetSize(kWidth, kHeight);
  Centre();
  normalFont = KEngine::GetFont(KEngine::KString("Normal"));
  titleFont = KEngine::GetFont(KEngine::KString("Title"));
  if (normalFont == nullptr) normalFont = titleFont;
  if (titleFont == nullptr) titleFont = normalFont;
  creditLines.clear();
  // The texts are CR_1, CR_2 and so on; the first empty one ends the list, so a gap in the
  // numbering hides what follows, and no stored line is empty.
  for (int n = 1;; ++n) {
    const KEngine::KUString& text = KEngine::KUString::FindLocal(KEngine::KString(("CR_" + std::to_string(n)).c_str()));
    if (text.View().empty()) break;
    creditLines.emplace_back(text.View());
  }
  backButton.SetPosition((kWidth - backButton.Width()) / 2, 360);
  SetAlpha(0.0f);
  backButton.SetAlpha(alpha);
}

// The list is the open screen's: it does not outlive it.
CreditsScreen::~CreditsScreen() { creditLines.clear(); }

void CreditsScreen::Update(float dt) {
  scrollTime += dt;
  BackButtonScreen::Update(dt);
}

void CreditsScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  BackButtonScreen::Draw(x, y, canvas);
  if (normalFont == nullptr) return;
  const float bottom = float(Height() - 80);
  const float offset = scrollTime * kRisePerSecond;
  bool drawn = false;
  for (std::size_t i = 0; i < creditLines.size(); ++i) {
    const float lineY = bottom - offset + kLinePitch * float(i);
    if (lineY > bottom) break;
    if (lineY < kTop) continue;
    std::u16string_view text = creditLines[i];
    KEngine::KFont* font = normalFont;
    // front() needs a non-empty line, which the constructor ensures. A leading $ selects the title
    // font; $ followed by a line break only leaves a gap.
    if (text.front() == u'$') {
      text.remove_prefix(1);
      if (!text.empty() && text.front() == u'\n') continue;
      font = titleFont;
    }
    float factor = 1.0f;
    // A line at 65 gets (65 - 40) / 50, half strength.
    if (lineY < kTop + kFade) factor = (lineY - kTop) / kFade;
    else if (lineY > bottom - kFade) factor = (bottom - lineY) / kFade;
    const std::u16string line(text);
    KEngine::TextStyle style{1.0f, 1.0f, 1.0f, alpha * factor, 1.0f, 0};
    float width = 0.0f;
    font->MeasureText(style, line.c_str(), &width, -1);
    font->DrawText(style, canvas, float(x) + (float(Width()) - width) * 0.5f, float(y) + lineY, line.c_str(), -1);
    drawn = true;
  }
  if (scrollTime > 10.0f && !drawn) scrollTime = 0.0f;
}

}  // namespace fennicks::game
