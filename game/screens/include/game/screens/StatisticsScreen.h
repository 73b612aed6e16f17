// Four lifetime figures of the current profile, worked out once when opened:
// playing time, total score, level records held and best top-10 place.
#pragma once
#include <cstdint>
#include <string>

#include "game/core/Profiles.h"
#include "game/ui/FramedScreen.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

// "h:mm:ss" of the seconds rounded up; the hours are not limited.
std::u16string PlayingTimeText(double totalSeconds);
// Level records whose holder has the profile's name and uid.
std::int32_t LevelRecordsHeld(const PlayerProfile& p);
// 1-10 for the first top-10 entry of the profile's name and uid, else 0.
std::int32_t BestTopPlace(const PlayerProfile& p);

class StatisticsScreen : public BackButtonScreen {
 public:
  static constexpr std::int32_t kWidth = 400, kHeight = 340;

  explicit StatisticsScreen(Screen* opener);
  void SetAlpha(float a) override;

  // 0 time, 1 score, 2 records, 3 place.
  const KEngine::GuiLabel& Caption(int i) const { return labels[i][0]; }
  const KEngine::GuiLabel& Value(int i) const { return labels[i][1]; }

 private:
  KEngine::GuiLabel labels[4][2];
};

}  // namespace fennicks::game
