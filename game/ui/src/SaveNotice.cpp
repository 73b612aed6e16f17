/*
 * Shows a timed notice at the top of the screen when saving a profile has failed. UpdateSaveNotice
 * picks up the failure and counts timeLeft down, and DrawSaveNotice paints the text on a dark band
 * while time remains.
 */
#include "game/ui/SaveNotice.h"

#include <algorithm>

#include "game/core/Profiles.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/font/KFont.h"
#include "kengine/locale/KUString.h"
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {

namespace {

float timeLeft = 0.0f;

// A data set without the text still tells the player.
KEngine::KUString NoticeText() {
  const KEngine::KUString& local = KEngine::KUString::FindLocal(KEngine::KString("MSG_PROFILE_NOT_SAVED"));
  if (!local.IsEmpty()) return local;
  return KEngine::KUString(u"Your profile could not be saved. See Game.log for the reason.");
}

}  // namespace

void UpdateSaveNotice(float dt) {
  // A new failure restarts the full time instead of adding to what is left.
  if (TakeProfileSaveFailure()) timeLeft = kSaveNoticeSeconds;
  else timeLeft = std::max(timeLeft - dt, 0.0f);
}

void DrawSaveNotice(KEngine::RenderCanvas* canvas) {
  if (timeLeft <= 0.0f) return;
  KEngine::KFont* font = KEngine::GetFont(KEngine::KString("Normal"));
  if (font == nullptr) return;
  // Fades out over its last second.
  const float a = std::min(timeLeft, 1.0f);
  const KEngine::TextStyle style{1.0f, 0.85f, 0.2f, a, 1.0f, 0};
  const KEngine::KUString text = NoticeText();
  float width = 0.0f;
  font->MeasureText(style, text.c_str(), &width, -1);
  const float height = font->GetHeight(style);
  // Centred, but kept at least 4 from the left edge, so a text wider than the GUI still shows its
  // beginning. In an 800 wide GUI a 300 wide text starts at 250.
  const float x = std::max((float(guiWidth) - width) * 0.5f, 4.0f), y = 8.0f;
  const float band[4] = {0.0f, 0.0f, 0.0f, 0.7f * a};
  canvas->FillRect(x - 10.0f, y - 4.0f, width + 20.0f, height + 8.0f, band);
  KEngine::currentTextStyle = style;
  font->DrawText(style, canvas, x, y, text.c_str(), -1);
}

float SaveNoticeTimeLeft() { return timeLeft; }

void HideSaveNotice() { timeLeft = 0.0f; }

}  // namespace fennicks::game
