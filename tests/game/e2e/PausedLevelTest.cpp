// A level left and changed through its pause menu, its sounds across the
// pause, and a level or a world map that cannot be read, played as a player
// meets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FrontEnd.h"
#include "GameDriver.h"
#include "GameRig.h"
#include "LevelRun.h"
#include "LoopbackSound.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "fennicks/datagen/SampleLevels.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/HudScreen.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/levelscreens/PauseMenuScreen.h"
#include "game/levelscreens/WorldMapScreen.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/OptionsScreen.h"
#include "kengine/world/EntityList.h"

namespace e2e {
namespace {

using namespace fennicks::game;
namespace sample = fennicks::datagen::sample;

// Escape opens the pause menu from play. J is the spare key, which the rebind test first checks is
// neither of the profile's two jump keys.
constexpr WPARAM kKeyEscape = 0x1B, kKeyJ = 0x4A;

// The share of the last drawn frame in the map ground's greens (grass and its
// darker patches): the pins, arrows and buttons cover only a little of it.
double GroundShare(const prismel::Journal& j) {
  // Looks at every eighth pixel both ways, one in 64: a frame of 800 x 600 gives 100 x 75 = 7500
  // samples.
  std::size_t green = 0, all = 0;
  for (int y = 0; y < j.frameHeight; y += 8)
    for (int x = 0; x < j.frameWidth; x += 8) {
      const std::uint32_t p = j.Pixel(x, y);
      const unsigned r = (p >> 16) & 0xFFu, g = (p >> 8) & 0xFFu, b = p & 0xFFu;
      // Adds 1 when green is at least 0x80 and leads both red and blue by more than 0x20. Red
      // 0x50, green 0xA0, blue 0x40 counts; with red at 0x90 it does not, being too close to the
      // green.
      green += g >= 0x80u && g > r + 0x20u && g > b + 0x20u;
      ++all;
    }
  // A frame without pixels gives 0 instead of a division by zero, so it reads as no ground drawn.
  return all == 0 ? 0.0 : double(green) / double(all);
}

void SaveFrame(const prismel::Journal& j, const std::string& name) {
  // The export is looked up at run time, and a null result just means no picture is written. The
  // cast goes through void* because the function types differ.
  auto save = reinterpret_cast<PrismelSavePngFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("Prismel8.dll"), "PrismelSavePng")));
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  if (save != nullptr) save(path.c_str(), j.frame.data(), j.frameWidth, j.frameHeight);
}

// Presses `key` for two frames and watches the hero for half a second:
// whether it left the ground.
bool KeyMakesTheHeroJump(GameDriver& game, WPARAM key) {
  // The hero must be standing when this is called: its height here is what any later rise is
  // measured against.
  const float ground = HeroY();
  game.KeyDown(key);
  game.Step(2);
  game.KeyUp(key);
  bool rose = false;
  for (int i = 0; i < 30; ++i) {
    game.Step();
    // Once a frame shows the hero more than a unit up, the answer stays true even if it comes down
    // again within the watch.
    rose |= HeroY() > ground + 1.0f;
  }
  // A jump from level ground lasts about 61 frames, so the 30 watched and these 60 bring the hero
  // back to rest before the next call measures its ground.
  game.Step(60);  // down again
  return rose;
}

TEST(PausedLevel, JumpRebindWhilePausedJumpsOnResume) {
  gametest::GameRig rig;
  GameDriver game(rig);
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, u"Rebinder", 0, 1));
  ASSERT_TRUE(SampleLevelsPresent());
  game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemNewGame));
  ASSERT_NE(EnterLevel(game, 0), nullptr);
  // If J were already a jump key, the last check of the test would pass without any rebinding.
  ASSERT_NE(currentProfile->jump1, std::int32_t(kKeyJ));
  ASSERT_NE(currentProfile->jump2, std::int32_t(kKeyJ));
  // These two checks are the control for the last one: the hero can jump here, and J alone does
  // not make it, so a later jump on J comes from the new binding.
  EXPECT_FALSE(KeyMakesTheHeroJump(game, kKeyJ)) << "J is bound to nothing yet";
  ASSERT_TRUE(KeyMakesTheHeroJump(game, kKeySpace)) << "the hero jumps on its own key";

  game.Key(kKeyEscape);
  auto* pause = game.WaitShown<PauseMenuScreen>("the pause menu");
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(worldFrozen);
  game.Click(pause->Button(2));  // options
  auto* options = game.WaitShown<OptionsScreen>("the options over the pause menu");
  ASSERT_NE(options, nullptr);
  game.Click(options->ControlsButton());
  auto* controls = game.WaitShown<ControlsScreen>("the controls");
  ASSERT_NE(controls, nullptr);
  game.Click(controls->BindingButton(5));  // jump
  ASSERT_TRUE(controls->Capturing());
  game.Key(kKeyJ);
  EXPECT_FALSE(controls->Capturing());
  // The capture may fill either of the two jump bindings, so both are accepted.
  EXPECT_TRUE(currentProfile->jump1 == std::int32_t(kKeyJ) || currentProfile->jump2 == std::int32_t(kKeyJ));
  // The screens lie over one another, controls on options on pause menu, and are left in the
  // reverse order. The options and pause pointers taken on the way in are used again on the way
  // out.
  game.Click(controls->BackButton());
  ASSERT_TRUE(game.WaitGone<ControlsScreen>("the controls"));
  ASSERT_NE(game.WaitShown<OptionsScreen>("the options again"), nullptr);
  game.Click(options->BackButton());
  ASSERT_TRUE(game.WaitGone<OptionsScreen>("the options"));
  ASSERT_NE(game.WaitShown<PauseMenuScreen>("the pause menu again"), nullptr);
  game.Click(pause->Button(0));  // resume
  ASSERT_TRUE(game.WaitGone<PauseMenuScreen>("the pause menu"));
  ASSERT_TRUE(game.WaitUntil([] { return !worldFrozen; }, "play to run again"));
  game.Step(5);

  EXPECT_TRUE(KeyMakesTheHeroJump(game, kKeyJ)) << "the new key jumps without leaving the level";
}

TEST(PausedLevel, ALevelFileThatCannotBeOpenedIsLoggedAndTheWorldMapComesBack) {
  gametest::GameRig rig;
  GameDriver game(rig);
  // Has the journal hold on to the frames' pixels, which GroundShare and SaveFrame read at the
  // end.
  gametest::GameRig::Journal().keepFrames = true;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, u"Unlucky", 0, 1));
  ASSERT_TRUE(SampleLevelsPresent());
  // Gone after start-up, which found it: only the load can notice.
  std::filesystem::path file = rig.Folder();
  for (const char* part : {"Data", "Levels", "meadow.lvl"}) file /= part;
  // The removal returns false when there was nothing to remove, so this also proves that the file
  // was there and the path is right.
  ASSERT_TRUE(std::filesystem::remove(file)) << file;

  game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemNewGame));
  auto* map = game.WaitShown<WorldMapScreen>("the world map instead of the level");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(GameDriver::Find<LoadingScreen>(), nullptr);
  EXPECT_EQ(GameDriver::Find<HudScreen>(), nullptr);
  EXPECT_EQ(currentHud, nullptr);
  EXPECT_EQ(gameState, kNotInLevel);
  EXPECT_FALSE(hero.IsAlive()) << "no level was started without its file";
  // The line breaks at both ends make the match a whole line of the log, not a part of a longer
  // message.
  EXPECT_NE(rig.Log().find(std::string("\nError: cannot load level file '") + sample::kMeadow.file + "'.\n"),
            std::string::npos)
      << rig.Log();

  // The map is drawn on its ground once the black veil has lifted.
  game.Step(60);
  const prismel::Journal& journal = gametest::GameRig::Journal();
  ASSERT_GT(journal.frameWidth, 0);
  const double share = GroundShare(journal);
  EXPECT_GT(share, 0.5) << "the world map's ground is not drawn";
  // The picture is kept only when the check above has failed, to show what was drawn instead.
  if (share <= 0.5) SaveFrame(journal, "fennicks-map-after-a-failed-load.png");
}

TEST(PausedLevel, AOneShotThatEndedBeforeThePauseStaysSilentWhenPlayResumes) {
  LoopbackSound sound;
  gametest::GameRig rig;
  // Without the game's own effects and music the mix holds only the test's sounds.
  std::erase_if(rig.files, [](const auto& f) {
    return f.first.starts_with("Data\\Sound\\") || f.first.starts_with("Data\\Music\\");
  });
  GameDriver game(rig);
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, u"Listener", 0, 1));
  ASSERT_TRUE(SampleLevelsPresent());
  game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemNewGame));
  ASSERT_NE(EnterLevel(game, 0), nullptr);
  // The mix must be exactly silent before the test adds its tones, or the peak and loudness
  // measured later would include other sounds.
  std::vector<float> quiet = fixtures::Render(0.1);
  ASSERT_EQ(fixtures::Peak(quiet, 0, 0, fixtures::Frames(quiet)), 0.0) << "the level makes sounds of its own";

  // A static sprite of the level where the player listens: its updates leave
  // its slots alone, so a one-shot of it that ended stays in its slot. Beside
  // it, a longer one at another pitch is paused mid-play.
  const std::filesystem::path sounds = rig.Folder() / "Data" / "Sound";
  std::filesystem::create_directories(sounds);
  using fixtures::SoundFormat;
  fixtures::WriteTone(sounds / "blip.wav", SoundFormat::Wav16, {.hertz = 882.0, .amplitude = 0.8, .seconds = 0.1});
  fixtures::WriteTone(sounds / "hum.wav", SoundFormat::Wav16, {.amplitude = 0.8, .seconds = 2.0});
  KEngine::KSprite* still = nullptr;
  // Walks the whole entity list and keeps the last sprite that is not the hero; which one it is
  // does not matter, as it is set up for the test below.
  for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEngine::KEntity* entity = e.Alive();
       KEngine::KEntityListType::Advance(e))
    if (auto* s = dynamic_cast<KEngine::KSprite*>(entity); s != nullptr && entity != hero.Get()) still = s;
  ASSERT_NE(still, nullptr);
  still->isStatic = 1;
  still->Position()[0] = KEngine::parallaxOrigin.x;
  still->Position()[1] = KEngine::parallaxOrigin.y;
  still->UpdateSoundVolume();
  // The order matters: the hum takes the first slot and the blip the second, which is the one read
  // through slots[1] below.
  ASSERT_TRUE(still->PlaySound(KEngine::KString("Data\\Sound\\hum.wav"), 0.5f, false));
  ASSERT_TRUE(still->PlaySound(KEngine::KString("Data\\Sound\\blip.wav"), 1.0f, false));
  KEngine::KSoundChannel* blip = still->sounds->slots[1].channel;
  ASSERT_NE(blip, nullptr);
  // Twice the blip's 0.1 s, so it has ended, while most of the hum's 2 s is still to come when the
  // game pauses.
  fixtures::Render(0.2);
  game.Step(2);
  // The ended sound must still sit in its slot when the pause begins, otherwise resuming would
  // have nothing to restart by mistake and the test would prove nothing.
  ASSERT_EQ(still->sounds->slots[1].channel, blip) << "the ended one-shot left its slot";
  ASSERT_FALSE(blip->IsPlaying());

  game.Key(kKeyEscape);
  auto* pause = game.WaitShown<PauseMenuScreen>("the pause menu");
  ASSERT_NE(pause, nullptr);
  std::vector<float> paused = fixtures::Render(0.1);
  EXPECT_EQ(fixtures::Peak(paused, 0, 0, fixtures::Frames(paused)), 0.0);
  game.Click(pause->Button(0));  // resume
  ASSERT_TRUE(game.WaitGone<PauseMenuScreen>("the pause menu"));
  ASSERT_TRUE(game.WaitUntil([] { return !worldFrozen; }, "play to run again"));

  // Only the hum: 0.5 of 0.8 full scale, RMS over a sine's 1 / sqrt 2.
  std::vector<float> resumed = fixtures::Render(0.1);
  // The expected value is 0.4 x 0.707 = 0.283. A blip playing again for the whole stretch would
  // add its own 0.566 and give about 0.63; a hum that stayed paused would give 0.
  EXPECT_NEAR(fixtures::Rms(resumed, 0, 441, fixtures::Frames(resumed)), 0.4 * std::sqrt(0.5), 0.01)
      << "the ended one-shot played again, or the paused one did not go on";
  EXPECT_FALSE(blip->IsPlaying());
}

TEST(PausedLevel, AWorldMapFileThatCannotBeReadIsLoggedAndTheMainMenuComesBack) {
  gametest::GameRig rig;
  GameDriver game(rig);
  // A player with a level behind them: the quick game opens the world map.
  fixtures::WriteFileBytes(rig.UserFolder() / "Profiles" / "Mapper.xml",
                           "<Mapper><Progress level=\"1\" levelsCompleted=\"1\"/></Mapper>");
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  auto* menu = game.WaitShown<MainMenuScreen>("the main menu");
  ASSERT_NE(menu, nullptr);
  // The profile's finished level must have been counted as open for the quick game, which is what
  // leads the click below to the world map.
  ASSERT_GE(quickGameLevelsOpened, 1);
  std::filesystem::path file = rig.Folder();
  for (const char* part : {"Data", "Levels", "worldmap.lvl"}) file /= part;
  ASSERT_TRUE(std::filesystem::exists(file));

  struct Case {
    const char* what;
    const char* text;  // null: no file
  } cases[] = {
      {"missing", nullptr},
      {"damaged", "\x89PNG\r\n\x1a\nIHDR\xff\xfe;;}}"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    // A null text leaves the file missing, while an empty one still creates a file of no bytes;
    // the pointer is tested, not the length.
    if (c.text != nullptr) fixtures::WriteFileBytes(file, c.text);
    // Marks the end of the log so far, so that an error logged by an earlier case cannot satisfy
    // this one.
    const std::size_t before = rig.Log().size();
    game.Click(menu->Button(MainMenuScreen::kItemQuickGame));
    // Waits for the attempt itself first: straight after the click the map may not have opened
    // yet, and waiting for it to be gone would succeed at once.
    ASSERT_TRUE(game.WaitUntil([&] { return rig.Log().size() > before; }, "the map's try in the log"));
    ASSERT_TRUE(game.WaitGone<WorldMapScreen>("the world map"));
    ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu again"), nullptr);
    // An empty entity list shows that a failed read leaves no half-built map behind for the next
    // case or the menu.
    EXPECT_EQ(KEngine::KEntityList.Head().Alive(), nullptr) << "what was read stays";
    EXPECT_EQ(gameState, kNotInLevel);
    const std::string log = rig.Log().substr(before);
    EXPECT_NE(log.find("\nError (WorldMap): cannot load map file 'Data\\Levels\\worldmap.lvl'.\n"), std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace e2e
