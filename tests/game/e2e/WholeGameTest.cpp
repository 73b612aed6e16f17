// The whole game through the application on the generated data, played with
// window messages at 1/60 s: the intro, a new profile, the options (a volume
// and a key binding changed), every sample level with both heroes, the
// congratulations, the top scores posted to a score server on the loopback
// interface, the statistics and credits, the quit question; then the program
// starts again on the same user folder and finds everything as it was saved.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "FrameThinning.h"
#include "FrontEnd.h"
#include "GameDriver.h"
#include "GameRig.h"
#include "LevelRun.h"
#include "LoopbackSound.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/scores/ScoreRecordCodec.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/screens/StatisticsScreen.h"
#include "game/screens/TopScoresScreen.h"
#include "kengine/app/KApplication.h"
#include "kengine/sound/SoundSystem.h"
#include "support/LoopbackHttpServer.h"

namespace e2e {
namespace {

using namespace fennicks::game;
using fennicks::test::LoopbackHttpServer;
using gametest::GameRig;

constexpr std::u16string_view kName = u"Vixen_2";
constexpr char kScorePath[] = "/hiscore/add.php";

// The texts checked here are ASCII.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

class WholeGame : public testing::Test {
 protected:
  void SetUp() override {
    std::string& settings = rig.files["Data\\Settings.xml"];
    const std::string off = "<PostScores allow=\"0\"/>";
    ASSERT_NE(settings.find(off), std::string::npos);
    settings.replace(settings.find(off), off.size(),
                     "<PostScores allow=\"1\" address=\"" + server.Address() + "\" path=\"" + kScorePath + "\"/>");
  }

  // Options: the music volume dragged to a quarter of the track, the jump
  // action given the key K beside Space.
  void ChangeOptions() {
    auto* menu = GameDriver::Find<MainMenuScreen>();
    game.Click(menu->Button(MainMenuScreen::kItemOptions));
    auto* options = game.WaitShown<OptionsScreen>("the options");
    ASSERT_NE(options, nullptr);

    // The slider grows to 1.1 while hovered (0.1 s); at s = 1.1 its track is
    // L = 160 x 1.1 = 176 long from (200 - 176) / 2 = 12, and the value is
    // (x - 12 - 11) / (176 - 20.9): x = 62 gives 39 / 155.1.
    Slider& music = options->MusicSlider();
    game.MoveTo(music, 62, 15);
    game.Step(12);
    ASSERT_FLOAT_EQ(music.HoverScale(), 1.1f);
    game.ClickAt(music, 62, 15);
    const float expected = 39.0f / (176.0f - 20.9f);
    EXPECT_NEAR(currentProfile->volumeMusic, expected, 1e-4f);
    ASSERT_NE(KEngine::soundSystem, nullptr);
    EXPECT_NEAR(KEngine::soundSystem->GetVolume(0), expected, 1e-4f);
    EXPECT_FLOAT_EQ(currentProfile->volumeFx, 1.0f);

    game.Click(options->ControlsButton());
    auto* controls = game.WaitShown<ControlsScreen>("the controls");
    ASSERT_NE(controls, nullptr);
    game.Click(controls->BindingButton(5));
    EXPECT_TRUE(controls->Capturing());
    game.Key(kKeyJump);
    EXPECT_FALSE(controls->Capturing()) << "K has a name, so it is bound";
    // Jump had Space and Alt: the older first key goes, K joins Alt.
    EXPECT_EQ(currentProfile->jump1, 18);
    EXPECT_EQ(currentProfile->jump2, 0x4B);
    game.Click(controls->BackButton());
    ASSERT_TRUE(game.WaitGone<ControlsScreen>("the controls"));
    ASSERT_NE(game.WaitShown<OptionsScreen>("the options again"), nullptr);
    game.Click(options->BackButton());
    ASSERT_TRUE(game.WaitGone<OptionsScreen>("the options"));
    ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu"), nullptr);
  }

  // From the options: the statistics of the run just played, then the credits.
  void VisitStatisticsAndCredits(const RunTotals& run) {
    game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemOptions));
    auto* options = game.WaitShown<OptionsScreen>("the options");
    ASSERT_NE(options, nullptr);
    game.Click(options->StatisticsButton());
    auto* stats = game.WaitShown<StatisticsScreen>("the statistics");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Narrow(stats->Value(1).Text().View()), std::to_string(run.score));
    EXPECT_EQ(Narrow(stats->Value(2).Text().View()), std::to_string(run.levels));
    EXPECT_EQ(Narrow(stats->Value(3).Text().View()), "1");
    game.Click(stats->BackButton());
    ASSERT_TRUE(game.WaitGone<StatisticsScreen>("the statistics"));
    ASSERT_NE(game.WaitShown<OptionsScreen>("the options again"), nullptr);

    game.Click(options->CreditsButton());
    auto* credits = game.WaitShown<CreditsScreen>("the credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_FALSE(CreditLines().empty());
    game.Step(60);
    EXPECT_GT(credits->ScrollTime(), 0.9f);
    game.Click(credits->BackButton());
    ASSERT_TRUE(game.WaitGone<CreditsScreen>("the credits"));
    ASSERT_NE(game.WaitShown<OptionsScreen>("the options again"), nullptr);
    game.Click(options->BackButton());
    ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu"), nullptr);
  }

  void Quit() {
    game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemQuit));
    auto* question = game.WaitShown<QuitQuestionScreen>("the quit question");
    ASSERT_NE(question, nullptr);
    game.Click(question->YesButton());
    ASSERT_TRUE(game.WaitUntil([] { return KEngine::quitRequested; }, "the quit flag"));
  }

  LoopbackHttpServer server{200};
  LoopbackSound sound;  // the volumes reach a real mixer
  GameRig rig;
  GameDriver game{rig};
};

TEST_F(WholeGame, FromTheIntroThroughEveryLevelToTheTopScoresAndBackAfterARestart) {
  ASSERT_TRUE(rig.Start()) << rig.Log();
  DrawEveryNthLevelFrame(kLevelDrawInterval);
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  // Marigold, hard: coins count twice.
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, kName, 1, 2));
  ASSERT_NO_FATAL_FAILURE(ChangeOptions());
  const std::uint32_t uid = currentProfile->uid;

  RunTotals run;
  ASSERT_NO_FATAL_FAILURE(PlayEveryLevel(game, run));
  // On hard every value counts twice: the meadow's 3 + 2 small coins, 2 big
  // ones and the secret (5 x 10 + 2 x 50 + 250 = 400), the forest's 4 small
  // and 1 big (90), the sky's 4 small and the artefact (540).
  EXPECT_EQ(run.levels, 3);
  EXPECT_EQ(run.score, 2 * (400 + 90 + 540));

  // The run's score took the first place; posting it sends the record once.
  auto* scores = game.WaitShown<TopScoresScreen>("the top scores after the run");
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(scores->Highlighted(), 0);
  EXPECT_EQ(Narrow(scores->ScoreLabel(0).Text().View()), std::to_string(run.score));
  ASSERT_TRUE(scores->HasPostButton());
  game.Click(scores->PostButton());
  // The post runs beside the frames; its outcome comes in a later one.
  ASSERT_TRUE(game.WaitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !scores->Posting();
      },
      "the post's outcome"));
  EXPECT_FALSE(scores->PostButton().IsEnabled()) << "posted";
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string prefix = std::string(kScorePath) + "?data=";
  ASSERT_EQ(requests[0].target.rfind(prefix, 0), 0u) << requests[0].target;
  const auto data = UrlDecode(requests[0].target.substr(prefix.size()));
  ASSERT_TRUE(data);
  const auto record = UnscrambleScoreRecord(*data);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, Narrow(kName));
  EXPECT_EQ(record->score, run.score);
  EXPECT_EQ(record->uid, uid);
  game.Click(scores->BackButton());
  ASSERT_TRUE(game.WaitGone<TopScoresScreen>("the top scores"));
  ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu after the top scores"), nullptr);

  ASSERT_NO_FATAL_FAILURE(VisitStatisticsAndCredits(run));
  ASSERT_NO_FATAL_FAILURE(Quit());
  rig.Stop();

  // Again, on the same user folder: no first-run dialog, the profile current
  // with its options, progress and records.
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu after the restart"), nullptr);
  EXPECT_EQ(GameDriver::Find<NewProfileScreen>(), nullptr);
  ASSERT_NE(currentProfile, nullptr);
  const PlayerProfile& p = *currentProfile;
  EXPECT_EQ(std::u16string(p.name.View()), kName);
  EXPECT_EQ(p.uid, uid);
  EXPECT_EQ(p.favouriteCharacter, 1);
  EXPECT_EQ(p.difficulty, 2);
  EXPECT_NEAR(p.volumeMusic, 39.0f / (176.0f - 20.9f), 1e-4f);
  EXPECT_NEAR(KEngine::soundSystem->GetVolume(0), p.volumeMusic, 1e-4f);
  EXPECT_EQ(p.jump1, 18);
  EXPECT_EQ(p.jump2, 0x4B);
  // The finished game: the second game is open, the run reset.
  EXPECT_TRUE(p.secondGame);
  EXPECT_EQ(p.levelsCompleted, run.levels);
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.lives, 3);
  EXPECT_EQ(p.totalScore, std::uint64_t(run.score));
  EXPECT_GT(p.totalTime, run.seconds - 1.0f);
  EXPECT_EQ(topScores[0].score, run.score);
  EXPECT_EQ(topScores[0].playerUid, uid);
  for (int level = 0; level < run.levels; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(levelRecords[level].score, run.levelScores[level]);
    EXPECT_EQ(std::u16string(levelRecords[level].playerName.View()), kName);
  }
  EXPECT_EQ(quickGameLevelsOpened, run.levels);
}

}  // namespace
}  // namespace e2e
