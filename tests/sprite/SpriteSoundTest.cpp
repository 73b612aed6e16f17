// Sprite sounds through the real mixer on the loopback device: the distance
// attenuation heard from parallaxOrigin, the eight slots, orphaned channels
// and the pausing of all world sounds. Tones are full-scale sines of
// amplitude A, so a channel at volume v comes out with RMS A v / sqrt 2.
#include <cmath>
#include <memory>
#include <numbers>

#include "SpriteWorld.h"
#include "bass/loopback.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/world/EntityList.h"

namespace spritetest {
namespace {

using fixtures::Frames;
using fixtures::Peak;
using fixtures::Render;
using fixtures::Rms;

constexpr double kSineRms = std::numbers::sqrt2 / 2.0;
constexpr double kAmplitude = 0.8;

class SpriteSoundTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    bass::UseLoopback(true);
    system_ = std::make_unique<KSoundSystem>();
    ASSERT_TRUE(system_->Init(2, false));
    soundSystem = system_.get();
    fixtures::WriteTone(folder.Path() / "long.wav", fixtures::SoundFormat::Wav16,
                        {.amplitude = kAmplitude, .seconds = 2.0});
    fixtures::WriteTone(folder.Path() / "short.wav", fixtures::SoundFormat::Wav16,
                        {.amplitude = kAmplitude, .seconds = 0.1});
  }
  void TearDown() override {
    SpriteWorld::TearDown();  // destroyed sprites leave their one-shot channels as orphans
    FreeOrphanSounds();
    FreeSoundCache();
    soundSystem = nullptr;
    system_->Free();
    system_.reset();
    soundGroups.Free();
    bass::UseLoopback(false);
  }

  // Output RMS of the next `seconds`, skipping the first 10 ms the mixer may ramp.
  static double Heard(double seconds) {
    const std::vector<float> out = Render(seconds);
    return Rms(out, 0, 441, Frames(out));
  }
  static KString Name(const char* text) { return KString(text); }
  static std::uint32_t Busy(const KSprite& s) {
    std::uint32_t n = 0;
    if (s.sounds)
      for (const KSpriteSoundSlot& slot : s.sounds->slots) n += slot.channel != nullptr;
    return n;
  }

  std::unique_ptr<KSoundSystem> system_;
};

TEST_F(SpriteSoundTest, VolumeFadesFromThreeToFiveHundredUnits) {
  // 1 up to 300, 1 - (d - 300) / 200 up to 500, then 0; d in x and y only.
  struct Case {
    KVec3 at;
    float expected;
  };
  const Case cases[] = {
      {{0, 0, 1}, 1.0f},         {{300, 0, 1}, 1.0f},    {{240, 320, 9}, 0.5f},  // d = 400
      {{-450, 0, 1}, 0.25f},     {{0, -500, 1}, 0.0f},   {{0, 501, 1}, 0.0f},
      {{100 + 350, 50, 1}, 0.75f},  // d = 350 from the listener at (100, 50)
  };
  parallaxOrigin = {0, 0, 0};
  for (const Case& c : cases) {
    if (c.at.x == 450) parallaxOrigin = {100, 50, 7};
    // Computed by Init: OnSpawn may play before the first update.
    KSpritePtr s = MakeSprite("", c.at);
    EXPECT_FLOAT_EQ(s->soundVolume, c.expected) << c.at.x << ", " << c.at.y;
  }
}

TEST_F(SpriteSoundTest, BeforeTheFirstUpdateTheStartingPlaceDecides) {
  KSpritePtr far = MakeSprite("", {600, 0, 1});
  EXPECT_FALSE(far->PlaySound(Name("long.wav"), 1.0f, false));
  EXPECT_EQ(system_->GetChannelCount(), 0u);
  EXPECT_EQ(far->sounds, nullptr);  // a refused sound leaves the sprite without slots
  KSpritePtr near = MakeSprite("", {0, 400, 1});
  ASSERT_TRUE(near->PlaySound(Name("long.wav"), 0.5f, false));
  ASSERT_NE(near->sounds->slots[0].channel, nullptr);
  EXPECT_FLOAT_EQ(near->sounds->slots[0].channel->GetVolume(), 0.25f);
}

TEST_F(SpriteSoundTest, OneShotsFollowTheDistanceLoopsKeepTheirStart) {
  KSpritePtr s = MakeSprite("", {400, 0, 1});
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 0.5f, false));
  KSoundChannel* once = s->sounds->slots[0].channel;
  ASSERT_NE(once, nullptr);
  EXPECT_FLOAT_EQ(s->sounds->slots[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(once->GetVolume(), 0.25f);
  EXPECT_NEAR(Heard(0.1), 0.25 * kAmplitude * kSineRms, 0.004);

  // Moving to 300: the one-shot rises at the next update.
  SetVec3(*s, spriteVars.position, {300, 0, 1});
  s->Update(0.0f);
  EXPECT_FLOAT_EQ(once->GetVolume(), 0.5f);
  EXPECT_NEAR(Heard(0.1), 0.5 * kAmplitude * kSineRms, 0.004);

  // A looped sound started at 400 stays at its starting 0.25.
  delete std::exchange(s->sounds->slots[0].channel, nullptr);
  SetVec3(*s, spriteVars.position, {400, 0, 1});
  s->Update(0.0f);
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 0.5f, true));
  KSoundChannel* loop = s->sounds->slots[0].channel;
  ASSERT_NE(loop, nullptr);
  SetVec3(*s, spriteVars.position, {300, 0, 1});
  s->Update(0.0f);
  EXPECT_FLOAT_EQ(loop->GetVolume(), 0.25f);
  EXPECT_NEAR(Heard(0.1), 0.25 * kAmplitude * kSineRms, 0.004);
}

TEST_F(SpriteSoundTest, RefusalsAndBusySlots) {
  KSpritePtr s = MakeSprite("", {0, 0, 1});
  EXPECT_FALSE(s->PlaySound(Name("long.wav"), 0.005f, false));  // asked below 0.01
  EXPECT_FALSE(s->PlaySound(Name("missing.wav"), 1.0f, false));
  EXPECT_EQ(Busy(*s), 0u);
  // Cached samples play at most four at once: two sounds fill the slots.
  fixtures::WriteTone(folder.Path() / "other.wav", fixtures::SoundFormat::Wav16, {.seconds = 2.0});
  for (const char* name : {"long.wav", "other.wav"})
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s->PlaySound(Name(name), 0.1f, false));
  EXPECT_EQ(Busy(*s), 8u);
  // A ninth is dropped, still true.
  EXPECT_TRUE(s->PlaySound(Name("short.wav"), 0.1f, false));
  EXPECT_EQ(system_->GetChannelCount(), 8u);
  // Every name is kept by the sprite, the missing one too (its entry has no sound).
  EXPECT_EQ(s->sounds->entries.Count(), 4u);

  // Without a sound system nothing plays.
  soundSystem = nullptr;
  KSpritePtr quiet = MakeSprite("", {0, 0, 1});
  EXPECT_FALSE(quiet->PlaySound(Name("long.wav"), 1.0f, false));
  EXPECT_EQ(GetSoundLength(Name("long.wav")), 0.0f);
  soundSystem = system_.get();
  EXPECT_FLOAT_EQ(GetSoundLength(Name("long.wav")), 2.0f);
  EXPECT_EQ(GetSoundLength(Name("missing.wav")), 0.0f);
}

TEST_F(SpriteSoundTest, ANewLoopStopsTheOldAndFinishedOneShotsFreeTheirSlots) {
  KSpritePtr s = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 1.0f, true));
  ASSERT_TRUE(s->PlaySound(Name("short.wav"), 1.0f, false));
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 0.5f, true));
  // The first loop went; the new one took the first free slot, slot 0.
  EXPECT_EQ(system_->GetChannelCount(), 2u);
  EXPECT_TRUE(s->sounds->slots[0].looped);
  EXPECT_FLOAT_EQ(s->sounds->slots[0].volume, 0.5f);
  EXPECT_FALSE(s->sounds->slots[1].looped);

  Render(0.2);  // the short one has ended
  s->Update(0.0f);
  EXPECT_EQ(s->sounds->slots[1].channel, nullptr);
  EXPECT_EQ(system_->GetChannelCount(), 1u);
  s->StopLoopedSounds();
  EXPECT_EQ(Busy(*s), 0u);
  EXPECT_LT(Heard(0.05), 1e-4);
}

TEST_F(SpriteSoundTest, OneShotsAfterTheLastEndedFollowTheDistanceAgain) {
  // Updates with no one-shot held skip the slots; one played later, in another
  // slot than before and beside a loop, must still follow the distance.
  KSpritePtr s = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(s->PlaySound(Name("short.wav"), 1.0f, false));
  Render(0.2);
  s->Update(0.0f);
  EXPECT_EQ(Busy(*s), 0u);
  for (int i = 0; i < 3; ++i) s->Update(0.0f);  // nothing held: no slot is read

  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 0.5f, true));   // slot 0
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 0.8f, false));  // slot 1
  KSoundChannel* loop = s->sounds->slots[0].channel;
  KSoundChannel* once = s->sounds->slots[1].channel;
  ASSERT_NE(loop, nullptr);
  ASSERT_NE(once, nullptr);
  // d = 450: 1 - 150 / 200 = 0.25 of 0.8.
  SetVec3(*s, spriteVars.position, {270, 360, 1});
  s->Update(0.0f);
  EXPECT_FLOAT_EQ(once->GetVolume(), 0.2f);
  EXPECT_FLOAT_EQ(loop->GetVolume(), 0.5f);
  // d = 350: 0.75 of 0.8.
  SetVec3(*s, spriteVars.position, {-350, 0, 1});
  s->Update(0.0f);
  EXPECT_FLOAT_EQ(once->GetVolume(), 0.6f);
  // Started together from one sample, the two add in phase.
  EXPECT_NEAR(Heard(0.1), (0.5 + 0.6) * kAmplitude * kSineRms, 0.01);
}

TEST_F(SpriteSoundTest, TheSpriteKeepsItsSoundsWhenTheCacheIsEmptied) {
  KSpritePtr s = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(s->PlaySound(Name("short.wav"), 1.0f, false));
  ASSERT_EQ(s->sounds->entries.Count(), 1u);
  SoundCacheEntry* entry = s->sounds->entries[0].Alive();
  FreeSoundCache();
  ASSERT_TRUE(s->PlaySound(Name("short.wav"), 1.0f, false));
  EXPECT_EQ(s->sounds->entries.Count(), 1u);
  EXPECT_EQ(s->sounds->entries[0].Alive(), entry);
  EXPECT_EQ(soundCache.Count(), 0u);  // found among the sprite's own
}

TEST_F(SpriteSoundTest, DestroyedSpritesLeaveTheirOneShotsPlaying) {
  KSpritePtr s = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(s->PlaySound(Name("long.wav"), 1.0f, true));
  ASSERT_TRUE(s->PlaySound(Name("short.wav"), 1.0f, false));
  s->Destroy();
  PurgeDestroyedEntities();
  // The loop went with the sprite; the one-shot is an orphan and plays on.
  EXPECT_EQ(OrphanSoundCount(), 1u);
  EXPECT_EQ(system_->GetChannelCount(), 1u);
  EXPECT_NEAR(Heard(0.05), kAmplitude * kSineRms, 0.01);
  UpdateOrphanSounds();
  EXPECT_EQ(OrphanSoundCount(), 1u);
  Render(0.1);
  UpdateOrphanSounds();
  EXPECT_EQ(OrphanSoundCount(), 0u);
  EXPECT_EQ(system_->GetChannelCount(), 0u);
}

TEST_F(SpriteSoundTest, WorldSoundsPauseAndResumeBelowOtherSpritesAndOrphansToo) {
  KSpritePtr parent = MakeSprite("", {0, 0, 1});
  KSpritePtr child = MakeSprite("", {10, 0, 1});
  ASSERT_TRUE(parent->Attach(KObjectPtr(child.Get())));  // no longer in KEntityList
  KSpritePtr doomed = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(parent->PlaySound(Name("long.wav"), 0.2f, true));
  ASSERT_TRUE(child->PlaySound(Name("long.wav"), 0.3f, true));
  ASSERT_TRUE(doomed->PlaySound(Name("long.wav"), 0.1f, false));
  KSoundChannel* fromParent = parent->sounds->slots[0].channel;
  KSoundChannel* fromChild = child->sounds->slots[0].channel;
  doomed->Destroy();
  PurgeDestroyedEntities();
  ASSERT_EQ(OrphanSoundCount(), 1u);
  EXPECT_NEAR(Heard(0.1), 0.6 * kAmplitude * kSineRms, 0.01);

  PauseWorldSounds();
  EXPECT_TRUE(fromParent->IsPaused());
  EXPECT_TRUE(fromChild->IsPaused());
  const float held = fromChild->GetPosition();
  EXPECT_LT(Heard(0.1), 1e-4);
  UpdateOrphanSounds();  // a paused orphan waits
  EXPECT_EQ(OrphanSoundCount(), 1u);
  EXPECT_EQ(fromChild->GetPosition(), held);

  ResumeWorldSounds();
  EXPECT_TRUE(fromChild->IsPlaying());
  EXPECT_NEAR(Heard(0.1), 0.6 * kAmplitude * kSineRms, 0.01);
  EXPECT_NEAR(fromChild->GetPosition(), held + 0.1f, 0.01);
}

TEST_F(SpriteSoundTest, OnlySoundsPlayingWhenThePauseBeganResume) {
  // A static sprite's updates leave its slots alone, so its ended spawn sound
  // stays held; an orphan that ended waits for the next frame's sweep. The
  // library starts an ended channel over when it is played again.
  KSpritePtr still = MakeSprite("", {0, 0, 1}, "bStatic = true;");
  ASSERT_TRUE(still->isStatic);
  KSpritePtr doomed = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(still->PlaySound(Name("short.wav"), 1.0f, false));
  ASSERT_TRUE(doomed->PlaySound(Name("short.wav"), 1.0f, false));
  KSoundChannel* ended = still->sounds->slots[0].channel;
  ASSERT_NE(ended, nullptr);
  doomed->Destroy();
  PurgeDestroyedEntities();
  ASSERT_EQ(OrphanSoundCount(), 1u);
  Render(0.2);  // both end; the pause opens before the orphan sweep
  still->Update(0.0f);
  ASSERT_EQ(still->sounds->slots[0].channel, ended);

  PauseWorldSounds();
  ResumeWorldSounds();
  std::vector<float> after = Render(0.2);
  EXPECT_EQ(Peak(after, 0, 0, Frames(after)), 0.0) << "an ended one-shot played again";
  EXPECT_EQ(Peak(after, 1, 0, Frames(after)), 0.0);
  EXPECT_FALSE(ended->IsPlaying());

  // One paused mid-play goes on from where it was held, beside the ended one.
  KSpritePtr other = MakeSprite("", {0, 0, 1});
  ASSERT_TRUE(other->PlaySound(Name("long.wav"), 0.5f, false));
  KSoundChannel* playing = other->sounds->slots[0].channel;
  ASSERT_NE(playing, nullptr);
  Render(0.1);
  PauseWorldSounds();
  const float held = playing->GetPosition();
  const std::vector<float> paused = Render(0.1);
  EXPECT_EQ(Peak(paused, 0, 0, Frames(paused)), 0.0);
  ResumeWorldSounds();
  EXPECT_FALSE(ended->IsPlaying());
  EXPECT_NEAR(Heard(0.1), 0.5 * kAmplitude * kSineRms, 0.004);
  EXPECT_NEAR(playing->GetPosition(), held + 0.1f, 0.01);
  // A second resume finds nothing held.
  ResumeWorldSounds();
  EXPECT_FALSE(ended->IsPlaying());
}

}  // namespace
}  // namespace spritetest
