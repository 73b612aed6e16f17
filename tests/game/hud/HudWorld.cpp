#include "HudWorld.h"

#include <string>

#include "fixture/TextObjectWriter.h"

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/HudOpeners.h"
#include "game/player/StoryScript.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"

namespace hud_test {

using namespace fennicks::game;

namespace {

// A page that stays open below the HUD, as the main menu or world map does.
class BaseScreen : public Screen {
 public:
  BaseScreen() : Screen(nullptr, false) { SetSize(800, 600); }
};

}  // namespace

void HudWorld::SetUp() {
  for (const char* art : {"Data\\Gfx\\Ui\\FrameInGame.tga", "Data\\Gfx\\Ui\\arrow.tga"})
    device.images[art] = {256, 256};
  device.images["Data\\Gfx\\Ui\\FrameHint.tga"] = {128, 128};
  device.images["Data\\Gfx\\Ui\\FrameHint_Ogden.tga"] = {128, 128};
  UiWorld::SetUp();
  ClearProfiles();
  SelectProfile(NewProfile(nullptr, true));
  gameState = kNotInLevel;
  worldFrozen = false;
  gameSession = GameSession{};
  gameSession.quick = true;  // no controls tip unless a test asks for a full game
  levelList.assign(3, LevelEntry{});
  // Each level a file that reads and holds one plain object and no world:
  // a level that cannot be read, or holds nothing, is left at once.
  for (std::size_t i = 0; i < levelList.size(); ++i) {
    levelList[i].file = "Data\\Levels\\Empty" + std::to_string(i) + ".lvl";
    fixture::WriteDataFile(folder.Path(), levelList[i].file,
                           fixture::ObjectFile({fixture::TextObject::OfClass("ClassObject", "Nothing")}));
  }
  ResetStoryControl();
  hudOpeners.worldMap = [this](Screen* o, bool quick) {
    opened.push_back(std::string(quick ? "world map quick" : "world map") + (o == base ? " over base" : ""));
  };
  hudOpeners.topScores = [this](Screen* o, std::int32_t place) {
    opened.push_back("top " + std::to_string(place) + (o == base ? " over base" : ""));
  };
  hudOpeners.pauseMenu = [this](HudScreen*) { opened.push_back("pause"); };
  hudOpeners.endOfLevel = [this](HudScreen*, bool allDone) { opened.push_back(allDone ? "end all" : "end"); };
  hudOpeners.movie = [this](Screen* o, std::int32_t level, bool, bool, std::int32_t index) {
    opened.push_back("movie " + std::to_string(level) + " " + std::to_string(index) + (o == base ? " over base" : ""));
  };
  StartGui();
  base = OpenScreen<BaseScreen>();
  Settle();
}

void HudWorld::TearDown() {
  KEngine::quitRequested = true;  // as at the end of a run: no successors
  ShutdownGui();
  hudOpeners = HudOpeners{};
  ClearProfiles();
  FreeProfileRecord(currentProfile);
  levelList.clear();
  gameSession = GameSession{};
  gameState = kNotInLevel;
  worldFrozen = false;
  UiWorld::TearDown();
}

HudScreen* HudWorld::OpenHud() {
  auto* hud = OpenScreen<HudScreen>(base);
  Settle();
  return hud;
}

}  // namespace hud_test
