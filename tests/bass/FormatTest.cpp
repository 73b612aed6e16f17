// Which files each loader takes, what it reports of them, and tracker music.
#include <cmath>
#include <fstream>

#include "MixerFixture.h"

namespace {

using fixtures::Frames;
using fixtures::Render;
using fixtures::Rms;
using fixtures::SoundFormat;

// Writes small sound files and tracker songs into the scratch folder and offers them to the
// sample, stream and music loaders. Accepted files are checked by the format and length they
// report and by playing them on the loopback device; refused ones by a zero handle and the error
// code, which is read straight after the failing call. The music tests build on the same mixer
// fixture and write their song anew for each load.
TEST_F(MixerTest, SoundFilesLoadAsSamplesAndStreamsButNotAsMusic) {
  struct Case {
    const char* name;
    SoundFormat format;
  };
  // 0.75 s at 22050 Hz is 16537.5 frames, which the sample length below expects as 16538.
  fixtures::Tone tone{.rate = 22050, .channels = 2, .amplitude = 0.5, .seconds = 0.75};
  for (Case c : {Case{"a.wav", SoundFormat::Wav16}, Case{"b.wav", SoundFormat::Wav8}, Case{"c.ogg", SoundFormat::OggVorbis},
                 Case{"d.flac", SoundFormat::Flac}}) {
    SCOPED_TRACE(c.name);
    Tone(c.name, tone, c.format);
    EXPECT_EQ(BASS_MusicLoad(FALSE, c.name, 0, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    // The length expected below is the same for all four files, so the 8-bit one too is reported
    // as 16-bit data.
    HSAMPLE sample = BASS_SampleLoad(FALSE, c.name, 0, 0, 4, 0);
    ASSERT_NE(sample, 0u) << BASS_ErrorGetCode();
    BASS_SAMPLE info{};
    ASSERT_TRUE(BASS_SampleGetInfo(sample, &info));
    EXPECT_EQ(info.freq, 22050u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.max, 4u);
    // 16-bit stereo: four bytes a frame.
    EXPECT_EQ(info.length, 4u * 16538u);
    EXPECT_TRUE(BASS_SampleFree(sample));

    HSTREAM stream = BASS_StreamCreateFile(FALSE, c.name, 0, 0, 0);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // The extra half frame is about 0.00002 s, well inside the tolerance.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_StreamGetLength(stream)), 0.75, 1e-4);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    std::vector<float> out = Render(0.3);
    // A sine's RMS is its amplitude times the root of one half, here about 0.354. The first 441
    // frames, 10 ms, are left out, and 0.02 allows for 8-bit and lossy files.
    EXPECT_NEAR(Rms(out, 0, 441, Frames(out)), 0.5 * std::sqrt(0.5), 0.02);
    EXPECT_TRUE(BASS_StreamFree(stream));
  }
}

TEST_F(MixerTest, LoadersRefuseWhatTheyCannotRead) {
  {
    // The inner block closes the file, so the text is on disk before a loader opens it.
    std::ofstream text(folder_.Path() / "notes.txt");
    text << "not a sound at all, and no tracker module either\n";
  }
  struct Case {
    const char* name;
    int error;
  };
  // A file with unknown contents and a file that is not there give different errors, the same ones
  // from all three loaders.
  for (Case c : {Case{"notes.txt", BASS_ERROR_FILEFORM}, Case{"missing.wav", BASS_ERROR_FILEOPEN}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BASS_MusicLoad(FALSE, c.name, 0, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    EXPECT_EQ(BASS_SampleLoad(FALSE, c.name, 0, 0, 4, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, c.name, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }
}

TEST_F(MixerTest, NamesAreWindowsPathsMatchedWithoutRegardToCase) {
  std::filesystem::create_directories(folder_.Path() / "Data" / "Sounds");
  fixtures::WriteTone(folder_.Path() / "Data" / "Sounds" / "Coin.wav", SoundFormat::Wav16, {});
  // Differs from the path on disk in the case of each part and in its separators.
  HSTREAM stream = BASS_StreamCreateFile(FALSE, "data\\sounds\\COIN.WAV", 0, 0, 0);
  EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
}

class MusicTest : public MixerTest {
 protected:
  HMUSIC Load(DWORD flags) {
    // Two orders of 16 rows at 0.02 s a row: 0.64 s.
    fixtures::ShortSong(2, 16).Write(folder_.Path() / "song.mod");
    return BASS_MusicLoad(FALSE, "song.mod", 0, 0, flags, 0);
  }
};

TEST_F(MusicTest, ModuleReportsItsLengthAndCarriesTheTrackerFlag) {
  HMUSIC music = Load(BASS_MUSIC_NOSAMPLE | BASS_MUSIC_CALCLEN);
  ASSERT_NE(music, 0u) << BASS_ErrorGetCode();
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(music, BASS_MusicGetLength(music, TRUE)), 0.64, 1e-3);
  // Without the byte flag the length is counted in orders, and the song has two.
  EXPECT_EQ(BASS_MusicGetLength(music, FALSE), 2u);
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(music, &info));
  // The flag was not among those passed to Load, so it is the library that adds it.
  EXPECT_NE(info.flags & BASS_MUSIC_TRACKER, 0u);
  EXPECT_EQ(info.freq, unsigned(fixtures::kLoopbackRate));
  EXPECT_EQ(info.chans, 2u);
  // Tracker music is no sample and no stream.
  EXPECT_EQ(BASS_SampleLoad(FALSE, "song.mod", 0, 0, 4, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  EXPECT_FALSE(BASS_StreamFree(music));
  EXPECT_TRUE(BASS_MusicFree(music));
  // The first call ended the handle, so a second free is refused.
  EXPECT_FALSE(BASS_MusicFree(music));
}

TEST_F(MusicTest, MusicPlaysToItsEndOrLoops) {
  // The two renders add up to 1.0 s against a song of 0.64 s: played once it has ended by then,
  // looped it is in its second pass.
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    HMUSIC music = Load(BASS_MUSIC_TRACKER | BASS_MUSIC_CALCLEN | (loop ? BASS_SAMPLE_LOOP : 0));
    ASSERT_NE(music, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(music, TRUE));
    std::vector<float> out = Render(0.5);
    EXPECT_GT(Rms(out, 0, 0, Frames(out)), 0.01);
    Render(0.5);
    EXPECT_EQ(BASS_ChannelIsActive(music), loop ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
    BASS_MusicFree(music);
  }
}

TEST_F(MusicTest, PositionsAreOrderAndRow) {
  HMUSIC music = Load(0);
  ASSERT_NE(music, 0u);
  EXPECT_EQ(BASS_ChannelGetPosition(music), 0u);
  // The low 16 bits hold the order and the bits above them the row: order 1, row 4 is 0x40001.
  ASSERT_TRUE(BASS_ChannelSetPosition(music, 1 | (4 << 16)));
  EXPECT_EQ(BASS_ChannelGetPosition(music), QWORD(1 | (4 << 16)));
  ASSERT_TRUE(BASS_ChannelPlay(music, FALSE));
  // Order 1 from row 4: 12 of the song's 32 rows are left (the row entered
  // may keep the speed the song starts with, 0.12 s), so it ends long before
  // the whole song's 0.64 s would.
  Render(0.1);
  QWORD at = BASS_ChannelGetPosition(music);
  EXPECT_EQ(at & 0xFFFF, 1u);
  EXPECT_GE(at >> 16, 4u);
  EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_PLAYING);
  // Makes 0.45 s in all. The 12 rows take 0.24 s, or 11 x 0.02 + 0.12 = 0.34 s if the first is
  // slow, so the song has ended; from its start it would still be playing.
  Render(0.35);
  EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_STOPPED);
  // Orders run from 0 to 1 and pattern rows from 0 to 63, so each value is one past the end.
  for (QWORD bad : {QWORD(2), QWORD(0 | (64 << 16))}) EXPECT_FALSE(BASS_ChannelSetPosition(music, bad));
}

}  // namespace
