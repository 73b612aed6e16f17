// One cut-scene of a level, full screen. Each screen of a chain opens the
// next entry of the level's list in its destructor; after the last one the
// HUD (begin list), the congratulations page or the way back to the world map
// (end list). The music stays ducked for the whole chain.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/Screen.h"
#include "kengine/movie/MoviePlayer.h"

namespace fennicks::game {

// The largest 4:3 size inside w x h.
struct Size4x3 {
  std::int32_t w, h;
};
Size4x3 Largest4x3(std::int32_t w, std::int32_t h);

class MovieScreen : public Screen {
 public:
  MovieScreen(Screen* opener, std::int32_t level, bool endCutscenes, bool allLevelsDone, std::int32_t index);
  ~MovieScreen() override;

  void SetState(std::int32_t s) override;
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;

  const std::string& MovieFile() const { return file; }
  std::int32_t Index() const { return index; }
  bool EndCutscenes() const { return endCutscenes; }
  bool Opened() const { return opened; }
  KEngine::MoviePlayer* Player() const { return player.get(); }

 private:
  std::unique_ptr<KEngine::MoviePlayer> player;
  std::int32_t rect[4] = {0, 0, 0, 0};
  std::int32_t level;
  bool endCutscenes;
  bool allLevelsDone;
  std::int32_t index;
  std::string file;
  bool opened = false;
};

// After a level's end (and its end cut-scenes): the congratulations page when
// every level is done, else the HUD closes towards the world map.
void AfterLevelEnd(Screen* hud, bool allDone);

// The entry's cut-scene list, or null for a level outside the list.
const std::vector<std::string>* CutsceneList(std::int32_t level, bool end);

}  // namespace fennicks::game
