// Shown over the level when the hero has lost a life: "life lost" or "game
// over", then a line asking for a key. Its destructor respawns the hero, or
// ends the run at the top scores.
#pragma once
#include <cstdint>

#include "game/ui/Screen.h"

namespace fennicks::game {

class LostLifeScreen : public Screen {
 public:
  static constexpr float kKeyDelay = 3.0f;

  LostLifeScreen(Screen* opener, bool keyDelay);
  ~LostLifeScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;

  float Time() const { return time; }
  float Delay() const { return keyDelay ? kKeyDelay : 0.0f; }

 private:
  float time = 0.0f;
  bool keyDelay;
};

// The hero's lives are used up.
bool IsGameOver();

}  // namespace fennicks::game
