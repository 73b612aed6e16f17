/*
 * Lists the top scores in three columns, with one row optionally highlighted, and can post the
 * highlighted entry. The constructor fills the labels once from topScores. A press of the post
 * button reaches Post through OnNotify; Update then polls the running post each frame and hands
 * its outcome to PostFinished, which retires the button or opens a message. Button places depend
 * on the button widths, so PlaceButtons runs after sizing and again on each layout.
 */
#include "game/screens/TopScoresScreen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "crt/codepage.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/scores/PostScore.h"
#include "game/screens/MessageDialog.h"
#include "kengine/font/KFont.h"

namespace fennicks::game {
namespace {

using KEngine::GuiLabel;
using KEngine::KString;
using KEngine::KUString;

constexpr std::uint32_t kCentred = GuiLabel::kCenter | GuiLabel::kMiddle;
constexpr Colour kMarkWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kMarkRed{1.0f, 0.0f, 0.0f, 1.0f};

KUString Ascii(const std::string& text) { return KUString(std::u16string(text.begin(), text.end())); }

// Column x and width: number, player, score.
struct Column {
  std::int32_t x, width;
};
constexpr Column kColumns[3] = {{0, 40}, {40, 220}, {260, 140}};

void PlaceLabel(GuiLabel& label, KEngine::GuiItem* parent, int column, std::int32_t y, const char* font) {
  label.SetParent(parent);
  label.SetFont(KEngine::GetFont(KString(font)));
  label.SetAlignment(kCentred);
  label.SetPosition(kColumns[column].x, y);
  label.SetSize(kColumns[column].width, 30);
}

}  // namespace

TopScoresScreen::TopScoresScreen(Screen* opener, std::int32_t highlightedPlace)
    : BackButtonScreen(opener, KUString::GetLocal(KString("MM_TOPSCORES"))), highlighted(highlightedPlace) {
  SetSize(kWidth, kHeight);
  Centre();
  const char* headerTexts[3] = {nullptr, "SC_PLAYER", "SC_SCORE"};
  for (int c = 0; c < 3; ++c) {
    PlaceLabel(headers[c], this, c, 10, "Title");
    headers[c].SetText(c == 0 ? KUString(u"N") : KUString::GetLocal(KString(headerTexts[c])));
  }
  for (int i = 0; i < kTopScoreCount; ++i) {
    const std::int32_t y = 40 + 25 * i;
    // highlighted is an index from 0, while the number shown is i + 1; a value outside the rows
    // marks none.
    const char* font = i == highlighted ? "Title" : "Normal";
    PlaceLabel(numbers[i], this, 0, y, font);
    PlaceLabel(names[i], this, 1, y, font);
    PlaceLabel(scores[i], this, 2, y, font);
    numbers[i].SetText(Ascii(std::to_string(i + 1) + "."));
    const ScoreRecord& entry = topScores[static_cast<std::size_t>(i)];
    if (entry.score > 0) {
      names[i].SetText(entry.playerName);
      scores[i].SetText(Ascii(std::to_string(entry.score)));
    } else {
      names[i].SetText(KUString(u"-------"));
      scores[i].SetText(KUString(u"---"));
    }
  }
  backButton.SetPosition((kWidth - backButton.Width()) / 2, 320);
  // Without this setting the button gets no parent and so stays out of the widget tree.
  if (gameSettings.postScores) {
    postButton.SetParent(this);
    postButton.SetFont(KEngine::GetFont(KString("Button")));
    postButton.SetOpaque(false);
    postButton.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0});
    postButton.SetText(KUString::GetLocal(KString("SC_POST")));
    postButton.SizeToText(30);
    postButton.SetCommandId(kPostCommand);
    if (HasHighlight()) {
      postButton.markColour = kMarkWhite;
      postButton.SetMarked(true);
    } else {
      postButton.SetEnabled(false);
    }
    // PlaceButtons works from the width of the Back button alone, so both buttons take the wider
    // one.
    const std::int32_t bw = std::max(backButton.Width(), postButton.Width());
    backButton.SetSize(bw, 30);
    postButton.SetSize(bw, 30);
  }
  PlaceButtons();
  SetAlpha(0.0f);
}

void TopScoresScreen::PlaceButtons() {
  if (!HasPostButton()) {
    backButton.SetPosition((kWidth - backButton.Width()) / 2, 320);
    return;
  }
  const std::int32_t bw = backButton.Width();
  // Each button is centred in its own half, inside margins of 10. With a kWidth of 400 and buttons
  // of 120, half is 190, Back goes to 45 and post to 235, leaving 45 at either side.
  const std::int32_t half = (kWidth - 20) / 2;
  backButton.SetPosition((half - bw) / 2 + 10, 320);
  postButton.SetPosition(kWidth - (half + bw) / 2 - 10, 320);
}

// The base would centre the Back button over the post button.
void TopScoresScreen::OnLayout() { PlaceButtons(); }

void TopScoresScreen::SetAlpha(float a) {
  BackButtonScreen::SetAlpha(a);
  for (GuiLabel& header : headers) header.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, a, 1.0f, 0});
  for (int i = 0; i < kTopScoreCount; ++i) {
    const float grey = i == highlighted ? 1.0f : 0.75f;
    const KEngine::TextStyle style{grey, grey, grey, a, 0.8f, 0};
    numbers[i].SetTextStyle(true, style);
    names[i].SetTextStyle(true, style);
    scores[i].SetTextStyle(true, style);
  }
  postButton.SetAlpha(a);
}

void TopScoresScreen::Update(float dt) {
  pulseTime += dt;
  if (post != nullptr) {
    if (const std::optional<bool> posted = post->Result()) {
      // Cleared before the outcome is handled, so a failed post can be tried again; posted holds
      // its own copy of the result.
      post.reset();
      PostFinished(*posted);
    }
  }
  bool enabled = true;
  // The button counts as enabled only if its ancestors are too; the screen is disabled during its
  // fades, so the pulse waits until it is fully shown.
  for (const GuiItem* item = &postButton; item != nullptr && enabled; item = item->Parent()) enabled = item->IsEnabled();
  // Swings between 0.9 and 1.0; the absolute cosine repeats every pi / 4, about 0.79 s.
  if (HasPostButton() && enabled) postButton.SetScale(1.0f - 0.1f * std::fabs(std::cos(4.0f * pulseTime)));
  BackButtonScreen::Update(dt);
}

void TopScoresScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  if (id == kPostCommand) {
    Post();
    return;
  }
  BackButtonScreen::OnNotify(id, code);
}

void TopScoresScreen::Post() {
  // The button stays enabled while a post runs, so a second press arrives here and is dropped.
  if (!HasHighlight() || post != nullptr) return;  // one post at a time
  const ScoreRecord& entry = topScores[static_cast<std::size_t>(highlighted)];
  const std::string name = crt::WideToCodePage(entry.playerName.View());
  post = std::make_unique<ScorePost>(name, entry.score, entry.playerUid);
}

void TopScoresScreen::PostFinished(bool posted) {
  // Success disables the button, which also stops the pulse in Update; failure leaves it ready for
  // another try.
  if (posted) {
    postButton.SetEnabled(false);
    postButton.SetMarked(false);
    postButton.markColour = kMarkRed;
    return;
  }
  OpenScreen<MessageDialog>(this, KUString::GetLocal(KString("SC_CANTPOST_TITLE")),
                            KUString::GetLocal(KString("SC_CANTPOST_TEXT")), MessageDialog::kOk);
}

}  // namespace fennicks::game
