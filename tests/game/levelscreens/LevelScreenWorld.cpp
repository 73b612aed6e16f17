#include "LevelScreenWorld.h"

#include "fixture/TextObjectWriter.h"
#include "fixtures/app/LocalTextWriter.h"
#include "game/core/Music.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "kengine/app/KApplication.h"
#include "kengine/locale/KUString.h"

namespace levelscreens_test {

using namespace fennicks::game;

// Built on the first call and shared afterwards, so the reference stays valid for the whole run.
const std::vector<std::pair<std::string, std::u16string>>& LevelScreenTexts() {
  static const std::vector<std::pair<std::string, std::u16string>> texts = {
      {"EOL_TITLE", u"Level done"},      {"EOL_SCORE", u"Score"},          {"EOL_TIME", u"Time"},
      {"EOL_SECRETS", u"Secrets"},       {"EOL_ITEMS", u"Items"},          {"EOL_LIVES", u"Lives"},
      {"EOL_RANK", u"Rank"},             {"EOL_BESTSCORE", u"Best"},       {"EOL_BESTPLAYER", u"By"},
      {"EOL_RANK_EXCELLENT", u"Great"},  {"EOL_RANK_GOOD", u"Good"},       {"EOL_RANK_FAIR", u"Fair"},
      {"IG_PRESSKEY", u"Press a key"},   {"IG_GAMEOVER", u"Game over"},    {"IG_LOSTLIFE", u"Ouch"},
      {"IG_GRATS", u"Well done"},        {"CR_1", u"$Team"},               {"CR_2", u"Ada"},
      {"CR_3", u"Cy"},                  {"CR_4", u"Bo"},                  {"SG_NEWLEVELS_TITLE", u"New"},
      {"SG_NEWLEVELS_TEXT", u"Levels"},  {"MM_RESUME", u"Resume"},         {"MM_RESTART", u"Restart"},
      {"IG_CONFIRM_RESTART_TITLE", u"R"}, {"IG_CONFIRM_RESTART_TEXT", u"Restart?"},
      {"IG_CONFIRM_QUIT_TITLE", u"Q"},   {"IG_CONFIRM_QUIT_TEXT", u"Quit?"},
      {"WM_START", u"Start"},            {"WM_CONTINUE", u"Continue"},     {"WM_QUIT", u"Leave"},
      {"WM_CLEARSCORE_TITLE", u"Clear"}, {"WM_CLEARSCORE_TEXT", u"Clear the score?"},
      {"LEVELTITLE_0", u"Beach"},        {"LEVELTITLE_1", u"Cave"},        {"LEVELTITLE_FIRSTGAME_1", u"Cave, first time"},
  };
  return texts;
}

void LevelScreenWorld::SetUp() {
  ScreenWorld::SetUp();
  std::u16string lines;
  for (const auto& [key, text] : LevelScreenTexts()) {
    // Widening unit by unit is correct because the identifiers are plain ASCII.
    std::u16string k(key.begin(), key.end());
    // One line per text: identifier, two tabs, text, and a CR LF ending.
    lines += k + u"\t\t" + text + u"\r\n";
  }
  fixture::WriteDataFile(folder.Path(), "Data\\Locals\\LevelScreens.txt", fixtures::LocalTextBytes(lines));
  // The text manager is restarted after the file is written, so that lookups find the new texts.
  KEngine::KUString::ReleaseManager();
  KEngine::KUString::InitManager();

  // Opened and settled before any test screen, which needs it as a fully shown opener.
  hud = OpenScreen<StandInHud>();
  Settle();
  LevelScreenHooks& h = levelScreenHooks();
  // The lambda reads the member when called, so it follows later changes to it. The same holds for
  // heroLives, which tests change while a screen is open.
  h.hud = [this]() -> Screen* { return hud; };
  h.hudCharacter = [] { return 1; };
  h.closeHudToTopScores = [this](std::int32_t place) { events.push_back("top scores " + std::to_string(place)); };
  h.closeHudToWorldMap = [this] { events.push_back("world map"); };
  h.closeHudToReload = [this] { events.push_back("reload"); };
  h.openHud = [this](Screen* opener) { events.push_back(opener == hud ? "hud" : "hud, wrong opener"); };
  h.openLoading = [this](Screen*, bool quick, std::int32_t level, std::int32_t) {
    events.push_back("loading " + std::to_string(level) + (quick ? " quick" : ""));
  };
  h.respawnPlayer = [this] { events.push_back("respawn"); };
  h.heroLives = [this] { return heroLives; };
}

void LevelScreenWorld::TearDown() {
  // The base goes first, while the hooks still work. They capture this fixture, so they must be
  // reset before it is destroyed.
  ScreenWorld::TearDown();
  levelScreenHooks() = LevelScreenHooks{};
  KEngine::quitRequested = false;
  UnduckMusic();
}

void LevelScreenWorld::Run(float seconds) {
  // The small slack stops rounding in the summed steps from adding a frame. Zero or negative
  // seconds run no frame.
  for (float t = 0.0f; t < seconds - 1e-4f; t += kDt) Step(kDt);
}

void LevelScreenWorld::CloseAndSettle(Screen* s) {
  // Close only starts the fade, and Settle runs it to the end. Do not use the pointer afterwards.
  s->Close();
  Settle();
}

std::string LevelScreenWorld::Text(const char* id) const {
  const KEngine::KUString& t = KEngine::KUString::FindLocal(KEngine::KString(id));
  return std::string(t.View().begin(), t.View().end());
}

}  // namespace levelscreens_test
