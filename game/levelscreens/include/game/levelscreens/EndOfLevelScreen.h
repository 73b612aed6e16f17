// The results of a completed level next to the character's picture. After
// 2 seconds a key closes it; its destructor goes on to the end cut-scenes,
// the congratulations page or (saving the profiles) the world map.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "game/ui/FramedScreen.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

// "EOL_RANK_EXCELLENT", "EOL_RANK_GOOD" or "EOL_RANK_FAIR" by the share of items collected.
const char* EndOfLevelRankKey(std::int32_t collected, std::int32_t total);
// Seconds rounded up, as minutes:seconds.
std::u16string PlayTimeText(float seconds);
// The window's corner for a GUI of w x h.
struct WindowCorner {
  std::int32_t x, y;
};
WindowCorner EndOfLevelCorner(std::int32_t w, std::int32_t h);

class EndOfLevelScreen : public FramedScreen {
 public:
  static constexpr int kRows = 8;

  explicit EndOfLevelScreen(bool allDone);
  ~EndOfLevelScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;

  const KEngine::GuiLabel& Caption(int row) const { return captions[std::size_t(row)]; }
  const KEngine::GuiLabel& Value(int row) const { return values[std::size_t(row)]; }
  float Time() const { return time; }

 private:
  float time = 0.0f;
  bool allDone;
  std::array<KEngine::GuiLabel, kRows> captions;
  std::array<KEngine::GuiLabel, kRows> values;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> picture;
  KEngine::KFont* pressKeyFont = nullptr;
};

}  // namespace fennicks::game
