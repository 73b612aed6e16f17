/*
 * Shows four figures of the current profile, each a white caption over a yellow value: playing
 * time, total score, level records held and best place in the top scores. The constructor counts
 * the last two from the shared score tables and writes the texts once, so later changes to the
 * profile do not show. SetAlpha then carries the fade of the base class to the labels.
 */
#include "game/screens/StatisticsScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "kengine/font/KFont.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

// Name and uid must both match; the score test keeps an empty entry from counting as held.
bool Holds(const ScoreRecord& r, const PlayerProfile& p) {
  return r.score > 0 && r.playerName == p.name && r.playerUid == p.uid;
}

// Widens byte by byte, which is right only for ASCII such as the digits and colons passed here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string PlayingTimeText(double totalSeconds) {
  // Rounded up, then held to what 32 bits carry (hours past 596 000 are not
  // a playing time anyone has).
  const double up = std::ceil(std::max(totalSeconds, 0.0));
  const auto s = up >= double(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                        : static_cast<std::int32_t>(up);
  char text[32];
  // For example 3725.2 rounds up to 3726 and gives 1:02:06; a negative time gives 0:00:00.
  std::snprintf(text, sizeof text, "%i:%02i:%02i", s / 3600, (s / 60) % 60, s % 60);
  return Wide(text);
}

std::int32_t LevelRecordsHeld(const PlayerProfile& p) {
  std::int32_t n = 0;
  for (const ScoreRecord& r : levelRecords) n += Holds(r, p) ? 1 : 0;
  return n;
}

std::int32_t BestTopPlace(const PlayerProfile& p) {
  // The first match is the best place only while topScores is kept best first; 0 stands for no
  // place.
  for (std::size_t i = 0; i < topScores.size(); ++i) {
    if (Holds(topScores[i], p)) return static_cast<std::int32_t>(i) + 1;
  }
  return 0;
}

StatisticsScreen::StatisticsScreen(Screen* opener) : BackButtonScreen(opener, KUString::GetLocal(KString("OP_STATS"))) {
  SetFont(KEngine::GetFont(KString("Normal")));
  SetSize(kWidth, kHeight);
  Centre();
  const char* captions[4] = {"STAT_TOTALTIME", "STAT_TOTALSCORE", "STAT_LEVELRECORDS", "STAT_TOPS_PLACE"};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 2; ++k) {
      KEngine::GuiLabel& l = labels[i][k];
      l.SetParent(this);
      l.SetAlignment(KEngine::GuiLabel::kCenter | KEngine::GuiLabel::kMiddle);
      // Captions start at 10, 80, 150 and 220, each value 30 below its caption.
      l.SetPosition(0, 10 + 70 * i + 30 * k);
      l.SetSize(kWidth, 30);
    }
    labels[i][0].SetText(KUString::GetLocal(KString(captions[i])));
  }
  const PlayerProfile& p = *currentProfile;
  const KUString& none = KUString::GetLocal(KString("STAT_NO_RECORDS"));
  const std::int32_t records = LevelRecordsHeld(p), place = BestTopPlace(p);
  labels[0][1].SetText(KUString(PlayingTimeText(p.totalTime)));
  labels[1][1].SetText(KUString(Wide(std::to_string(p.totalScore))));
  labels[2][1].SetText(records >= 1 ? KUString(Wide(std::to_string(records))) : none);
  labels[3][1].SetText(place >= 1 ? KUString(Wide(std::to_string(place))) : none);
  SetAlpha(0.0f);
  backButton.SetPosition((kWidth - backButton.Width()) / 2, kHeight - 40);
}

void StatisticsScreen::SetAlpha(float a) {
  const float A = std::clamp(a, 0.0f, 1.0f);
  for (auto& pair : labels) {
    pair[0].SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, A, 1.0f, 0});
    pair[1].SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 0.0f, A, 1.0f, 0});
  }
  BackButtonScreen::SetAlpha(a);
}

}  // namespace fennicks::game
