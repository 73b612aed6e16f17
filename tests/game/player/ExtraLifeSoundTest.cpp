// The extra-life sample, heard through the mixer's loopback device.
#include "PlayerWorld.h"
#include "bass/loopback.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "kengine/sound/SoundSystem.h"

namespace playertest {
namespace {

// Brings up a real sound system on the loopback device around the player world, so that a test can
// render what the mixer would play and measure it.
class ExtraLifeSoundTest : public PlayerWorld {
 protected:
  void SetUp() override {
    bass::UseLoopback(true);
    sound = std::make_unique<KSoundSystem>();
    ASSERT_TRUE(sound->Init(2, false));
    // The global only borrows the object; the fixture's unique_ptr owns it, so TearDown clears the
    // global before freeing the system.
    soundSystem = sound.get();
    PlayerWorld::SetUp();
  }
  void TearDown() override {
    PlayerWorld::TearDown();
    soundSystem = nullptr;
    sound->Free();
    sound.reset();
    soundGroups.Free();
    bass::UseLoopback(false);
  }
  std::unique_ptr<KSoundSystem> sound;
};

TEST_F(ExtraLifeSoundTest, AnExtraLifePlaysThePickupSampleOnce) {
  // The file has to exist before the hero is made, because the sample is already expected on the
  // hero right after Make.
  std::filesystem::create_directories(folder.Path() / "Data" / "Sound");
  fixtures::WriteTone(folder.Path() / "Data" / "Sound" / "pickup_life.ogg", fixtures::SoundFormat::OggVorbis,
                      {.amplitude = 0.5, .seconds = 0.3});
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
  ASSERT_NE(hero->extraLifeSound, nullptr);
  hero->score = 49990;
  hero->Update(kDt);
  std::vector<float> quiet = fixtures::Render(0.1);
  EXPECT_EQ(fixtures::Peak(quiet, 0, 0, fixtures::Frames(quiet)), 0.0);

  // Crosses 50000 from 49990, so this update earns the life; the one before stayed below and had
  // to be silent.
  hero->score = 50010;
  hero->Update(kDt);
  std::vector<float> heard = fixtures::Render(0.1);
  // A sine of amplitude 0.5 at full volume: its mean square root is 0.5 / sqrt 2.
  EXPECT_NEAR(fixtures::Rms(heard, 0, 441, fixtures::Frames(heard)), 0.5 * 0.7071, 0.05);

  // The channel deletes itself once the sample has played.
  fixtures::Render(0.4);
  // 0.1 s and 0.4 s rendered since the trigger outlast the 0.3 s tone.
  sound->Update();
  EXPECT_EQ(sound->GetChannelCount(), 0u);
}

TEST_F(ExtraLifeSoundTest, AMissingSampleGivesSilentLives) {
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
  EXPECT_EQ(hero->extraLifeSound, nullptr);
  hero->Update(kDt);
  // Exactly 50000 is enough for the life, and it is granted without a sample.
  hero->score = 50000;
  hero->Update(kDt);
  EXPECT_EQ(hero->Lifes(), 4);
}

}  // namespace
}  // namespace playertest
