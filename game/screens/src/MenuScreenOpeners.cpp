/*
 * Fills the function slots in screenOpeners and optionsPages with lambdas that open the concrete
 * menu screens through OpenScreen. Code that knows only the slots can then open a page without
 * including its header, as OptionsScreen does for controls, statistics and credits. That screen
 * ignores a slot that is still empty, so registration has to run before its buttons can lead
 * anywhere.
 */
#include "game/screens/MenuScreenOpeners.h"

#include "game/screens/AboutScreen.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ProfilesScreen.h"
#include "game/screens/ScreenOpeners.h"
#include "game/screens/StatisticsScreen.h"
#include "game/screens/TopScoresScreen.h"

namespace fennicks::game {

void RegisterMenuScreenOpeners() {
  screenOpeners.about = [](Screen* opener) { OpenScreen<AboutScreen>(opener); };
  optionsPages.controls = [](Screen* opener) { OpenScreen<ControlsScreen>(opener); };
  optionsPages.statistics = [](Screen* opener) { OpenScreen<StatisticsScreen>(opener); };
  optionsPages.credits = [](Screen* opener) { OpenScreen<CreditsScreen>(opener); };
  screenOpeners.options = [](Screen* opener) { OpenScreen<OptionsScreen>(opener); };
  screenOpeners.profiles = [](Screen* opener) { OpenScreen<ProfilesScreen>(opener); };
  screenOpeners.topScores = [](Screen* opener, std::int32_t place) { OpenScreen<TopScoresScreen>(opener, place); };
}

}  // namespace fennicks::game
