// The sound system over the mixer, heard through the loopback device.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "SoundFixture.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/core/Log.h"
#include "kengine/sound/Music.h"

namespace {

using fixtures::Frames;
using fixtures::Render;
using fixtures::Rms;
using KEngine::KSound;
using KEngine::KSoundChannel;
using KEngine::KSoundSystem;
using KEngine::KString;

// Plays generated tones and short songs through the sound system and checks both the state that
// channels and library report and the level of what Render returns. The usual path is to write a
// file, Load it with a playback count, Play it into a group and advance time with Render; Update
// then removes ended auto-delete channels. Play without kAutoDelete gives a channel the test owns,
// hence the unique_ptr. The constant is the RMS of a sine of amplitude 1, about 0.707, so a tone
// of amplitude 0.8 at quarter volume should measure about 0.141.
constexpr double kSineRms = std::numbers::sqrt2 / 2.0;

TEST_F(SoundSystemTest, ChannelVolumeIsGroupTimesChannel) {
  auto sound = Load(Tone("tone.wav", {.amplitude = 0.8, .seconds = 1.0}), 4);
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(system_->SetVolume(0.5f, 1));
  std::unique_ptr<KSoundChannel> channel(system_->Play(sound.get(), 1, 0.5f, 0));
  ASSERT_NE(channel, nullptr);
  // Group 0.5 times channel 0.5 is 0.25, which is 2500 on the library's scale of 10000.
  EXPECT_EQ(LibraryVolume(channel.get()), 2500u);
  std::vector<float> out = Render(0.2);
  EXPECT_NEAR(Rms(out, 0, 441, Frames(out)), 0.25 * 0.8 * kSineRms, 0.003);

  // A new group volume reaches the channels already playing in it.
  ASSERT_TRUE(system_->SetVolume(1.0f, 1));
  EXPECT_EQ(LibraryVolume(channel.get()), 5000u);
  out = Render(0.1);
  EXPECT_NEAR(Rms(out, 0, 441, Frames(out)), 0.5 * 0.8 * kSineRms, 0.003);
  // The channel clamps 2.0 to 1.0 before the product is taken, so with the group at 1.0 the
  // library gets 10000 and not 20000.
  ASSERT_TRUE(channel->SetVolume(2.0f));
  EXPECT_EQ(channel->GetVolume(), 1.0f);
  EXPECT_EQ(LibraryVolume(channel.get()), 10000u);
}

TEST_F(SoundSystemTest, VolumesClampAndGroupsAreChecked) {
  EXPECT_TRUE(system_->SetVolume(1.5f, 1));
  EXPECT_EQ(system_->GetVolume(1), 1.0f);
  EXPECT_TRUE(system_->SetVolume(-0.5f, 0));
  EXPECT_EQ(system_->GetVolume(0), 0.0f);
  // Init(2) made groups 0 and 1 only. A bad index is refused on writing but reads as 0, the same
  // as a silenced group, so GetVolume alone cannot tell the two apart.
  EXPECT_FALSE(system_->SetVolume(0.5f, 7));
  EXPECT_EQ(system_->GetVolume(7), 0.0f);
  EXPECT_EQ(system_->GetVolume(KSoundSystem::kMaster), 1.0f);
  // kMaster is no group index: it reaches the library's global volume, where 0.25 becomes 2500 and
  // is scaled back on reading.
  EXPECT_TRUE(system_->SetVolume(0.25f, KSoundSystem::kMaster));
  EXPECT_EQ(BASS_GetVolume(), 2500u);
  EXPECT_FLOAT_EQ(system_->GetVolume(KSoundSystem::kMaster), 0.25f);
}

// Content decides first, then the playback count. The song is Music with 4 or 1, while the WAV
// file is a Sample with 4 and a Stream with 1; the Ogg file with 0 is a Stream too. Text that is
// no sound and a file that is absent both give null.
TEST_F(SoundSystemTest, LoadSoundTellsTheKindsApart) {
  fixtures::ShortSong(2, 16).Write(folder_.Path() / "song.mod");
  std::string wav = Tone("tone.wav", {});
  std::string ogg = Tone("tone.ogg", {}, fixtures::SoundFormat::OggVorbis);
  {
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(folder_.Path() / "notes.txt") << "no sound here\n";
  }
  struct Case {
    std::string name;
    std::uint16_t playbacks;
    bool loads;
    KSound::Kind kind;
  };
  for (const Case& c : {Case{"song.mod", 4, true, KSound::Kind::Music}, Case{"song.mod", 1, true, KSound::Kind::Music},
                        Case{wav, 4, true, KSound::Kind::Sample}, Case{wav, 1, true, KSound::Kind::Stream},
                        Case{ogg, 0, true, KSound::Kind::Stream}, Case{"notes.txt", 4, false, {}},
                        Case{"missing.wav", 4, false, {}}}) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.playbacks));
    auto sound = Load(c.name, c.playbacks);
    ASSERT_EQ(sound != nullptr, c.loads);
    // The failing cases carry only a default kind, which must not be compared.
    if (!sound) continue;
    EXPECT_EQ(sound->GetKind(), c.kind);
    EXPECT_STREQ(sound->GetName().c_str(), c.name.c_str());
  }
}

TEST_F(SoundSystemTest, LengthsAreSecondsForEveryKindAndFormat) {
  // 16-bit stereo at 22050 Hz: 88200 bytes a second, so bytes / frequency would say four times the length.
  fixtures::Tone stereo{.rate = 22050, .channels = 2, .seconds = 0.5};
  fixtures::ShortSong(2, 16).Write(folder_.Path() / "song.mod");
  struct Case {
    std::string name;
    std::uint16_t playbacks;
    double seconds;
  };
  // The whole list is built before the loop starts, and the Tone calls inside it write the files.
  // That is why the third case can name stereo.wav without writing it again, this time loading it
  // with a playback count of 1.
  for (const Case& c : {Case{Tone("stereo.wav", stereo), 4, 0.5}, Case{Tone("mono8.wav", {.seconds = 0.25},
                                                                            fixtures::SoundFormat::Wav8), 4, 0.25},
                        Case{"stereo.wav", 1, 0.5}, Case{"song.mod", 4, 0.64}}) {
    SCOPED_TRACE(c.name);
    auto sound = Load(c.name, c.playbacks);
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->GetLength(), c.seconds, 1e-3);
    std::unique_ptr<KSoundChannel> channel(system_->Play(sound.get(), 0, 1.0f, 0));
    ASSERT_NE(channel, nullptr);
    EXPECT_NEAR(channel->GetLength(), c.seconds, 1e-3);
  }
}

TEST_F(SoundSystemTest, PlayRefusesAGroupThatDoesNotExist) {
  auto sound = Load(Tone("tone.wav", {.seconds = 1.0}), 4);
  // With two groups, 2 is the first index past the end. Null alone would not show that nothing was
  // started, so the channel count and the rendered output are checked as well.
  EXPECT_EQ(system_->Play(sound.get(), 2, 1.0f, 0), nullptr);
  EXPECT_EQ(system_->GetChannelCount(), 0u);
  std::vector<float> out = Render(0.1);
  EXPECT_EQ(fixtures::Peak(out, 0, 0, Frames(out)), 0.0);
}

TEST_F(SoundSystemTest, AutoDeleteChannelGoesAtTheFirstUpdateAfterItEnds) {
  std::string name = Tone("short.wav", {.seconds = 0.1});
  // A count of 4 loads a sample and 1 a stream, so both ways of playing go through the same steps.
  for (auto playbacks : {std::uint16_t{4}, std::uint16_t{1}}) {
    SCOPED_TRACE(playbacks);
    auto sound = Load(name, playbacks);
    KSoundChannel* once = system_->Play(sound.get(), 1, 1.0f, KSoundSystem::kAutoDelete);
    KSoundChannel* looped = system_->Play(sound.get(), 1, 1.0f, KSoundSystem::kAutoDelete | KSoundSystem::kLoop);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looped, nullptr);
    EXPECT_TRUE(once->GetAutoDelete());
    // Nothing has been rendered yet, so neither channel has reached its end and this Update must
    // keep both.
    ASSERT_TRUE(system_->Update());
    EXPECT_EQ(system_->GetChannelCount(), 2u);
    Render(0.15);
    // The 0.15 s rendered outlast the 0.1 s tone, so this Update deletes the channel behind
    // `once`. The pointer dangles from here on and must not be used again.
    ASSERT_TRUE(system_->Update());
    // Only the looped one is left, and it stays however long it plays.
    ASSERT_EQ(system_->GetChannelCount(), 1u);
    EXPECT_EQ(KEngine::soundGroups[1]->channels.Head(), looped);
    Render(0.5);
    system_->Update();
    EXPECT_EQ(system_->GetChannelCount(), 1u);
    EXPECT_TRUE(looped->IsPlaying());
    // A paused channel has not ended.
    ASSERT_TRUE(looped->Pause());
    looped->SetAutoDelete(true);
    system_->Update();
    EXPECT_TRUE(looped->IsPaused());
    // The caller may still delete an auto-delete channel that Update has not taken; its destructor
    // takes it out of the group, so the count drops to 0.
    delete looped;
    EXPECT_EQ(system_->GetChannelCount(), 0u);
  }
}

TEST_F(SoundSystemTest, MusicPositionOnlyForTrackerMusic) {
  fixtures::ShortSong(2, 16).Write(folder_.Path() / "song.mod");
  std::string wav = Tone("tone.wav", {.seconds = 1.0});
  struct Case {
    std::string name;
    std::uint16_t playbacks;
    bool music;
  };
  // A 2D sample's channel carries the flag tracker music is made with; it is no music all the same.
  for (const Case& c : {Case{"song.mod", 4, true}, Case{wav, 4, false}, Case{wav, 1, false}}) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.playbacks));
    auto sound = Load(c.name, c.playbacks);
    std::unique_ptr<KSoundChannel> channel(system_->Play(sound.get(), 0, 1.0f, 0));
    ASSERT_NE(channel, nullptr);
    Render(0.05);
    const float before = channel->GetPosition();
    EXPECT_EQ(channel->SetMusicPosition(1, 0), c.music);
    if (!c.music) {
      // No Render comes between the two readings, so an exact comparison holds: a refused call
      // must not move the position at all.
      EXPECT_EQ(channel->GetPosition(), before);
    }
  }
}

TEST_F(SoundSystemTest, DeletingAChannelReleasesWhatWasOpenedForIt) {
  fixtures::ShortSong(2, 16).Write(folder_.Path() / "song.mod");
  std::string wav = Tone("tone.wav", {.seconds = 1.0});
  auto stream = Load(wav, 1);
  auto music = Load("song.mod", 4);
  auto sample = Load(wav, 4);
  for (KSound* sound : {stream.get(), music.get()}) {
    KSoundChannel* channel = system_->Play(sound, 0, 1.0f, 0);
    ASSERT_NE(channel, nullptr);
    // The handle is copied first because the channel object is gone after the delete. Playing the
    // stale handle must then fail with the library's bad-handle error, which shows that the stream
    // or music was closed and not merely stopped.
    DWORD handle = channel->Handle();
    delete channel;
    EXPECT_FALSE(BASS_ChannelPlay(handle, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  // A sample's channel goes; its sample and the sample's other channels stay.
  std::unique_ptr<KSoundChannel> keeps(system_->Play(sample.get(), 1, 1.0f, 0));
  delete system_->Play(sample.get(), 1, 1.0f, 0);
  EXPECT_TRUE(keeps->IsPlaying());
  std::unique_ptr<KSoundChannel> more(system_->Play(sample.get(), 1, 1.0f, 0));
  EXPECT_NE(more, nullptr);
  std::vector<float> out = Render(0.1);
  EXPECT_GT(Rms(out, 0, 441, Frames(out)), 0.3);
}

// The channel object outlives the sample it plays. It must then report neither playing nor paused,
// and still be fit for its own destruction at the end of the test.
TEST_F(SoundSystemTest, DeletingASampleStopsItsChannels) {
  auto sample = Load(Tone("tone.wav", {.seconds = 1.0}), 4);
  std::unique_ptr<KSoundChannel> channel(system_->Play(sample.get(), 1, 1.0f, 0));
  ASSERT_TRUE(channel->IsPlaying());
  sample.reset();
  EXPECT_FALSE(channel->IsPlaying());
  EXPECT_FALSE(channel->IsPaused());
}

TEST_F(SoundSystemTest, MusicChannelPlaysOnAfterItsSoundIsDeleted) {
  auto sound = Load(Tone("music.ogg", {.seconds = 1.0}, fixtures::SoundFormat::OggVorbis), 1);
  std::unique_ptr<KSoundChannel> music(system_->Play(sound.get(), 0, 1.0f, KSoundSystem::kLoop));
  sound.reset();
  // Rendering 1.5 s of a 1 s file takes the loop past its end after the sound object is gone, so
  // the channel cannot be living on data that was read ahead.
  Render(1.5);
  EXPECT_TRUE(music->IsPlaying());
  std::vector<float> out = Render(0.1);
  EXPECT_GT(Rms(out, 0, 0, Frames(out)), 0.2);
}

TEST_F(SoundSystemTest, PauseAndResumeHoldThePosition) {
  auto sound = Load(Tone("tone.wav", {.seconds = 1.0}), 1);
  std::unique_ptr<KSoundChannel> channel(system_->Play(sound.get(), 1, 1.0f, 0));
  Render(0.2);
  ASSERT_TRUE(channel->Pause());
  EXPECT_TRUE(channel->IsPaused());
  // A paused channel must stand still exactly, hence the equality below. After Resume it goes on
  // from there: about 0.2 s held plus 0.1 s rendered gives 0.3.
  const float held = channel->GetPosition();
  Render(0.2);
  EXPECT_EQ(channel->GetPosition(), held);
  ASSERT_TRUE(channel->Resume());
  EXPECT_TRUE(channel->IsPlaying());
  Render(0.1);
  EXPECT_NEAR(channel->GetPosition(), held + 0.1f, 0.01);

  ASSERT_TRUE(system_->PauseAll());
  const float all = channel->GetPosition();
  Render(0.2);
  EXPECT_EQ(channel->GetPosition(), all);
  ASSERT_TRUE(system_->ResumeAll());
  Render(0.1);
  EXPECT_NEAR(channel->GetPosition(), all + 0.1f, 0.01);
  // Positions are in seconds. The file lasts 1 s, so 0.75 lies inside it, and with no Render
  // before the reading the tolerance can be tight. A negative time is refused.
  ASSERT_TRUE(channel->SetPosition(0.75f));
  EXPECT_NEAR(channel->GetPosition(), 0.75f, 1e-4);
  EXPECT_FALSE(channel->SetPosition(-1.0f));
}

TEST_F(SoundSystemTest, OnlyAChannelItsPauseHeldResumes) {
  auto sound = Load(Tone("short.wav", {.seconds = 0.1}), 4);
  std::unique_ptr<KSoundChannel> ended(system_->Play(sound.get(), 1, 1.0f, 0));
  std::unique_ptr<KSoundChannel> neverPaused(system_->Play(sound.get(), 1, 1.0f, 0));
  Render(0.2);  // both end; neither has been looked at since
  // Pause fails on a channel that has ended, so it leaves nothing for Resume to continue. The
  // second channel gets Resume without any Pause before it. A Resume that simply played the handle
  // would start both tones over, which the silence below rules out.
  EXPECT_FALSE(ended->Pause());
  EXPECT_FALSE(ended->Resume());
  EXPECT_FALSE(neverPaused->Resume());
  std::vector<float> out = Render(0.2);
  EXPECT_EQ(fixtures::Peak(out, 0, 0, Frames(out)), 0.0);
  EXPECT_FALSE(ended->IsPlaying());
  EXPECT_FALSE(neverPaused->IsPlaying());
}

TEST_F(SoundSystemTest, ThreeDCallsNeedAThreeDStart) {
  KEngine::KVec3 where{1, 2, 3};
  EXPECT_FALSE(system_->SetListener(&where, nullptr, nullptr, nullptr));
  EXPECT_FALSE(system_->Set3DFactors(1, 1, 1));
  // The fixture started without 3D, so the same object is freed and started again with it. The
  // global pointer stays valid because the object itself is not replaced.
  system_->Free();
  ASSERT_TRUE(system_->Init(2, true));
  KEngine::KVec3 front{0, 0, 1}, top{0, 1, 0}, still{};
  ASSERT_TRUE(system_->SetListener(&where, &still, &front, &top));
  KEngine::KVec3 got{}, gotFront{};
  // Null skips a value the caller does not want, here velocity and top.
  ASSERT_TRUE(system_->GetListener(&got, nullptr, &gotFront, nullptr));
  EXPECT_EQ(got, where);
  EXPECT_EQ(gotFront, front);
  ASSERT_TRUE(system_->Set3DFactors(2.0f, 0.5f, 0.0f));
  // The starting values differ from the expected ones. Doppler begins at -1 because its expected
  // result is 0, which an untouched variable would otherwise match.
  float distance = 0, rolloff = 0, doppler = -1;
  ASSERT_TRUE(system_->Get3DFactors(&distance, &rolloff, &doppler));
  EXPECT_EQ(distance, 2.0f);
  EXPECT_EQ(rolloff, 0.5f);
  EXPECT_EQ(doppler, 0.0f);
  auto sound = Load(Tone("tone.wav", {.seconds = 1.0}), 4);
  std::unique_ptr<KSoundChannel> channel(system_->Play(sound.get(), 1, 1.0f, KSoundSystem::k3D));
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->Set3DPosition(&where, nullptr, &still));
  KEngine::KVec3 at{};
  ASSERT_TRUE(channel->Get3DPosition(&at, nullptr, nullptr));
  EXPECT_EQ(at, where);
}

TEST_F(SoundSystemTest, CacheLoadsEachNameOnce) {
  std::string name = Tone("coin.wav", {});
  auto first = KEngine::GetSoundCacheEntry(KString(name.c_str()));
  ASSERT_TRUE(first);
  ASSERT_NE(first->sound, nullptr);
  EXPECT_EQ(first->sound->GetKind(), KSound::Kind::Sample);
  auto second = KEngine::GetSoundCacheEntry(KString(name.c_str()));
  // Both lookups must give the same entry object, not two entries holding equal sounds.
  EXPECT_EQ(first.Get(), second.Get());
  // A missing file is tried once: its entry stays, without a sound.
  auto missing = KEngine::GetSoundCacheEntry(KString("missing.wav"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->sound, nullptr);
  // The file exists now, yet the lookup still returns the entry without a sound: a failure is
  // remembered as long as the entry stays in the cache.
  Tone("missing.wav", {});
  EXPECT_EQ(KEngine::GetSoundCacheEntry(KString("missing.wav")).Get(), missing.Get());
  // One entry for coin.wav and one for the failed name, however many lookups were made.
  EXPECT_EQ(KEngine::soundCache.Count(), 2u);
  KEngine::FreeSoundCache();
  EXPECT_EQ(KEngine::soundCache.Count(), 0u);
  // Without a sound system there is nothing to look up.
  KEngine::soundSystem = nullptr;
  EXPECT_FALSE(KEngine::GetSoundCacheEntry(KString(name.c_str())));
}

// Effects through the cache, music streams and loads of their own: each file
// that cannot be played is named in the log once, however often it is asked for.
TEST_F(SoundSystemTest, AFileThatCannotBePlayedIsLoggedOnceByName) {
  const std::filesystem::path log = folder_.Path() / "sound.log";
  KEngine::StartLog(log.c_str());
  {
    std::ofstream(folder_.Path() / "garbled-fx.wav") << "RIFF but nothing else\n";
  }
  // A real WAV file cut inside its format chunk. (A cut Ogg Vorbis file would
  // do as well, but the system's libsndfile leaks on refusing one.)
  Tone("cut-music.wav", {});
  // In a plain WAV file the RIFF header takes 12 bytes and the format chunk's own header 8, so its
  // 16 byte body spans bytes 20 to 35. Cutting at 30 leaves 10 of them.
  std::filesystem::resize_file(folder_.Path() / "cut-music.wav", 30);
  const std::string good = Tone("good.wav", {});
  // Emptying the cache at the end of each round makes the next one try the files afresh. The
  // single log line therefore cannot come from the cache remembering the failure; that record has
  // to outlive it.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(KEngine::GetSoundCacheEntry(KString("garbled-fx.wav"))->sound, nullptr);
    EXPECT_EQ(KEngine::GetSoundCacheEntry(KString("absent-fx.wav"))->sound, nullptr);
    EXPECT_NE(KEngine::GetSoundCacheEntry(KString(good.c_str()))->sound, nullptr);
    KEngine::PlayMusicStream(KString("cut-music.wav"));
    EXPECT_EQ(KEngine::musicChannel, nullptr);
    // The same file is asked for again outside the cache and as a stream. It shares the one log
    // line, since the name counts and not the way of loading.
    EXPECT_EQ(Load("garbled-fx.wav", 1), nullptr);
    KEngine::FreeSoundCache();  // as a level's unload does
  }
  // The text only serves the failure messages; the counting reads the log file itself.
  const std::string text = fixtures::ReadFileBytes(log);
  const auto count = [&](const std::string& what) { return fixtures::CountInLog(log, what); };
  EXPECT_EQ(count("KSoundSystem::LoadSound(): 'garbled-fx.wav' cannot be decoded"), 1u) << text;
  EXPECT_EQ(count("KSoundSystem::LoadSound(): 'cut-music.wav' cannot be decoded"), 1u) << text;
  EXPECT_EQ(count("KSoundSystem::LoadSound(): 'absent-fx.wav' not found.\n"), 1u) << text;
  EXPECT_EQ(count("good.wav"), 0u) << text;
}

TEST_F(SoundSystemTest, ShuttingDownDeletesTheChannelsItOwns) {
  auto sound = Load(Tone("tone.wav", {.seconds = 1.0}), 4);
  ASSERT_NE(system_->Play(sound.get(), 1, 1.0f, KSoundSystem::kAutoDelete | KSoundSystem::kLoop), nullptr);
  // Without kAutoDelete this channel belongs to the test, so it must survive the system's end and
  // remain in its group's list, while the other one disappears from group 1.
  std::unique_ptr<KSoundChannel> held(system_->Play(sound.get(), 0, 1.0f, KSoundSystem::kLoop));
  sound.reset();
  // LeakSanitizer checks that the auto-delete channel went with the system.
  system_.reset();
  EXPECT_EQ(KEngine::soundGroups[0]->channels.Count(), 1u);
  EXPECT_EQ(KEngine::soundGroups[1]->channels.Count(), 0u);
  // Deleted after the system is gone, so a channel's destructor must not depend on a living
  // system.
  held.reset();
  // TearDown calls Free through this pointer, so it needs an object even though this one is never
  // started.
  system_ = std::make_unique<KSoundSystem>();
}

}  // namespace
