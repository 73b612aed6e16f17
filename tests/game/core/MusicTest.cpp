// Music selection and ducking, heard through the mixer's loopback device.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "CoreFixture.h"
#include "bass/loopback.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "kengine/sound/SoundSystem.h"

namespace {

using namespace fennicks::game;
using fixtures::Frames;
using fixtures::Render;
using fixtures::Rms;

constexpr double kSineRms = std::numbers::sqrt2 / 2.0;
// Each piece has its own loudness, so the output tells which one plays.
constexpr double kMenu = 0.8, kMap = 0.4, kLevel = 0.6, kOverride = 0.3;

class MusicTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    bass::UseLoopback(true);
    system_ = std::make_unique<KEngine::KSoundSystem>();
    ASSERT_TRUE(system_->Init(2, false));
    KEngine::soundSystem = system_.get();
    Ogg("Data/Music/MainMenu.ogg", kMenu);
    Ogg("Data/Music/Map.ogg", kMap);
    Ogg("Data/Music/Level.ogg", kLevel);
    Ogg("Data/Music/First.ogg", kOverride);
    Write("Data/Levels/a.lvl", "level");
    Write("Data/Levels.xml",
          "<Levels>"
          "<Level file='Data\\Levels\\a.lvl' music='Data\\Music\\Level.ogg'/>"
          "<Level file='Data\\Levels\\a.lvl'/>"
          "<Level file='Data\\Levels\\a.lvl' music='Data\\Music\\Level.ogg'>"
          "  <FirstGameOverride file='Data\\Levels\\a.lvl' music='Data\\Music\\First.ogg'/></Level>"
          "<Level file='Data\\Levels\\a.lvl' music='Data\\Music\\Missing.ogg'/>"
          "</Levels>");
    ASSERT_TRUE(LoadLevelList());
    SelectProfile(NewProfile(nullptr, true));
  }
  void TearDown() override {
    StopMusic();
    duckActive = duckHeld = false;
    duckTimer = 0.0f;
    worldFrozen = false;
    KEngine::FreeSoundCache();
    KEngine::soundSystem = nullptr;
    system_->Free();
    system_.reset();
    KEngine::soundGroups.Free();
    bass::UseLoopback(false);
    CoreTest::TearDown();
  }
  static void Ogg(const char* path, double amplitude) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    fixtures::WriteTone(path, fixtures::SoundFormat::OggVorbis, {.amplitude = amplitude, .seconds = 1.0});
  }
  // The loudness of the next tenth of a second, as the sine's amplitude.
  static double Heard() {
    const std::vector<float> out = Render(0.1);
    return Rms(out, 0, 441, Frames(out)) / kSineRms;
  }
  // Frames as the application runs them: no ducking step while the world is frozen.
  static void Play(float seconds, float dt = 0.25f) {
    for (float t = 0; t < seconds; t += dt)
      if (!worldFrozen) UpdateMusicDucking(dt);
  }

  std::unique_ptr<KEngine::KSoundSystem> system_;
};

TEST_F(MusicTest, EachContextHasItsPiece) {
  PlayMusic(kMusicMainMenu);
  ASSERT_NE(musicChannel, nullptr);
  EXPECT_NEAR(Heard(), kMenu, 0.02);
  PlayMusic(kMusicWorldMap);
  EXPECT_NEAR(Heard(), kMap, 0.02);
  PlayMusic(0);
  EXPECT_NEAR(Heard(), kLevel, 0.02);
  // A guest plays the first game: the override's piece.
  PlayMusic(2);
  EXPECT_NEAR(Heard(), kOverride, 0.02);
  currentProfile->secondGame = true;
  PlayMusic(2);
  EXPECT_NEAR(Heard(), kLevel, 0.02);
  // No name: the music goes on.
  for (int index : {1, -3, 99}) {
    KEngine::KSoundChannel* before = musicChannel;
    PlayMusic(index);
    EXPECT_EQ(musicChannel, before) << index;
  }
  EXPECT_NEAR(Heard(), kLevel, 0.02);
  // A named file that does not load leaves no music at all.
  PlayMusic(3);
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_NEAR(Heard(), 0.0, 0.005);
}

TEST_F(MusicTest, TheMusicLoopsInTheMusicGroup) {
  ASSERT_TRUE(system_->SetVolume(0.5f, 0));
  PlayMusic(kMusicMainMenu);
  Render(1.5);  // past the end of the one-second piece
  EXPECT_NEAR(Heard(), kMenu * 0.5, 0.02);
}

TEST_F(MusicTest, DuckingLowersTheMusicAndANewPieceCancelsIt) {
  PlayMusic(kMusicMainMenu);
  DuckMusic(2.0f);
  EXPECT_TRUE(duckActive);
  EXPECT_NEAR(Heard(), kMenu * kDuckVolume, 0.01);
  DuckMusic(1.0f);
  EXPECT_EQ(duckTimer, 2.0f);
  DuckMusic(3.0f);
  EXPECT_EQ(duckTimer, 3.0f);

  // A level without music: the lowered menu music goes on.
  PlayMusic(1);
  EXPECT_TRUE(duckActive);
  EXPECT_NEAR(Heard(), kMenu * kDuckVolume, 0.01);

  PlayMusic(kMusicWorldMap);
  EXPECT_FALSE(duckActive);
  EXPECT_FALSE(duckHeld);
  EXPECT_EQ(duckTimer, 0.0f);
  EXPECT_EQ(musicChannel->GetVolume(), 1.0f);
  EXPECT_NEAR(Heard(), kMap, 0.02);
}

TEST_F(MusicTest, AHoldOutlastsTheTimerUntilReleased) {
  PlayMusic(kMusicMainMenu);
  DuckMusicHold();
  DuckMusic(1.0f);
  Play(1.0f);
  EXPECT_LE(duckTimer, 0.0f);
  EXPECT_TRUE(duckActive);
  EXPECT_NEAR(Heard(), kMenu * kDuckVolume, 0.01);
  UnduckMusic();
  EXPECT_FALSE(duckActive);
  EXPECT_EQ(duckTimer, 0.0f);
  EXPECT_NEAR(Heard(), kMenu, 0.02);

  // Released with 1.5 s left: the timer still brings the music back.
  DuckMusicHold();
  DuckMusic(1.5f);
  UnduckMusic();
  EXPECT_TRUE(duckActive);
  EXPECT_FALSE(duckHeld);
  Play(1.25f);
  EXPECT_EQ(musicChannel->GetVolume(), kDuckVolume);
  Play(0.25f);
  EXPECT_FALSE(duckActive);
  EXPECT_EQ(musicChannel->GetVolume(), 1.0f);

  // Releasing what is not lowered changes nothing.
  duckHeld = true;
  UnduckMusic();
  EXPECT_TRUE(duckHeld);
}

TEST_F(MusicTest, AFrozenWorldStopsTheDuckingClock) {
  PlayMusic(kMusicMainMenu);
  DuckMusic(3.0f);
  Play(1.5f);
  worldFrozen = true;
  Play(5.0f);
  worldFrozen = false;
  Play(1.25f);  // 2.75 s of play
  EXPECT_TRUE(duckActive);
  EXPECT_NEAR(Heard(), kMenu * kDuckVolume, 0.01);
  Play(0.25f);  // 3 s
  EXPECT_FALSE(duckActive);
  EXPECT_NEAR(Heard(), kMenu, 0.02);
}

TEST_F(MusicTest, WithoutASoundSystemNothingPlaysAndDuckingStillCounts) {
  KEngine::soundSystem = nullptr;
  PlayMusic(kMusicMainMenu);
  EXPECT_EQ(musicChannel, nullptr);
  DuckMusic(0.5f);
  EXPECT_TRUE(duckActive);
  Play(0.5f);
  EXPECT_FALSE(duckActive);

  // The engine's own music service, when there is one, takes the stream.
  static std::string played;
  musicStreamHook = [](const char* name) { played = name; };
  PlayMusic(kMusicWorldMap);
  EXPECT_EQ(played, "Data\\Music\\Map.ogg");
  musicStreamHook = nullptr;
}

}  // namespace
