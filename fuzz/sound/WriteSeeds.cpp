// Writes seeds of the sound decoder fuzzer that the sample data lacks (it
// has Ogg Vorbis only): short WAV files of 16 and 8 bits, mono and stereo, a
// FLAC file, six channels, and a small tracker module.
// Usage: sound_decoder_seeds <folder>
#include <cstdio>
#include <filesystem>

#include "fixtures/sound/ModWriter.h"
#include "fixtures/sound/SoundFileWriter.h"

using namespace fixtures;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_decoder_seeds <folder>\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  WriteTone(folder / "mono16.wav", SoundFormat::Wav16, {.rate = 8000, .channels = 1, .seconds = 0.05});
  WriteTone(folder / "stereo8.wav", SoundFormat::Wav8, {.rate = 11025, .channels = 2, .seconds = 0.05});
  WriteTone(folder / "six.wav", SoundFormat::Wav16, {.rate = 8000, .channels = 6, .seconds = 0.02});
  WriteTone(folder / "mono.flac", SoundFormat::Flac, {.rate = 8000, .channels = 1, .seconds = 0.05});
  ShortSong(2, 4).Write(folder / "song.mod");
  return 0;
}
