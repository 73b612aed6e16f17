// Sound effects and music: short Ogg Vorbis tunes written by libsndfile.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Art.h"
#include "Synth.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixtures/sound/SoundFileWriter.h"

namespace fennicks::datagen {
namespace {

namespace sample = fennicks::datagen::sample;

// Used both to synthesise and to write the file, and the two must agree: samples made at 22050 but
// labelled 44100 would play twice as fast and an octave higher.
constexpr int kRate = 22050;

// Converts the samples to 16 bits and encodes them by way of a temporary file, because the writer
// takes a path and the caller wants the bytes.
std::string OggBytes(const std::vector<float>& samples) {
  std::vector<std::int16_t> pcm(samples.size());
  // Clamping comes before scaling so that a loud sample flattens instead of overflowing: 1.2 would
  // become 39320, above the 16-bit limit of 32767.
  std::transform(samples.begin(), samples.end(), pcm.begin(),
                 [](float v) { return std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); });
  // The process id keeps generators running side by side apart. Within one process each sound
  // reuses the same name, so sounds have to be encoded one at a time.
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("fennicks-datagen-" + std::to_string(getpid()) + ".ogg");
  fixtures::WriteSamples(tmp, fixtures::SoundFormat::OggVorbis, kRate, 1, pcm);
  std::ifstream in(tmp, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove(tmp);
  return bytes.str();
}

// The shared path of all the sounds below: synthesise, then encode as one channel.
std::string Effect(std::initializer_list<Note> notes, double volume) { return OggBytes(Tune(notes, volume, kRate)); }

}  // namespace

// Fills the set with finished files, keyed by their path with backslashes. Effects are made at
// volume 0.4 to 0.5 and music at 0.3, so the music stays beneath them.
void AddSounds(FileSet& files) {
  const std::string sound = "Data\\Sound\\";
  // The interface's and the HUD's.
  files[sound + "menu_click.ogg"] = Effect({{880, 0.08}}, 0.5);
  files[sound + "menu_blow.ogg"] = Effect({{440, 0.06}, {660, 0.1}}, 0.4);
  files[sound + "help.ogg"] = Effect({{784, 0.1}, {1046.5, 0.25}}, 0.4);
  files[sound + "pickup_artefact.ogg"] = Effect({{660, 0.08}, {880, 0.08}, {1320, 0.2}}, 0.5);
  files[sound + "pickup_life.ogg"] = Effect({{523.3, 0.08}, {659.3, 0.08}, {784, 0.08}, {1046.5, 0.3}}, 0.5);
  // For the levels' scripts.
  files[sound + "jump.ogg"] = Effect({{392, 0.05}, {587.3, 0.1}}, 0.4);
  files[sound + "coin.ogg"] = Effect({{1318.5, 0.05}, {1760, 0.15}}, 0.4);
  files[sound + "coin_big.ogg"] = Effect({{1046.5, 0.05}, {1318.5, 0.05}, {1760, 0.2}}, 0.45);
  files[sound + "secret.ogg"] = Effect({{587.3, 0.1}, {740, 0.1}, {880, 0.1}, {1174.7, 0.3}}, 0.4);
  files[sound + "hurt.ogg"] = Effect({{220, 0.08}, {164.8, 0.2}}, 0.5);
  files[sound + "lost_life.ogg"] = Effect({{392, 0.15}, {311.1, 0.15}, {261.6, 0.4}}, 0.5);
  files[sound + "level_complete.ogg"] = Effect({{523.3, 0.12}, {659.3, 0.12}, {784, 0.12}, {1046.5, 0.5}}, 0.5);
  // The heroes' lines: a rising call at the start, a falling one at the end.
  files[sample::kSpeechAtBegin] = Effect({{392, 0.09}, {494, 0.09}, {659.3, 0.25}}, 0.5);
  // The speech constants serve as whole keys, without the folder put in front.
  files[sample::kSpeechAtEnd] = Effect({{659.3, 0.09}, {523.3, 0.09}, {392, 0.3}}, 0.5);

  const std::string music = "Data\\Music\\";
  // C major, then A minor, F and G: a calm loop for the menus.
  files[music + "MainMenu.ogg"] =
      Effect({{261.6, 0.4}, {329.6, 0.4}, {392.0, 0.4}, {329.6, 0.4}, {220.0, 0.4}, {261.6, 0.4}, {329.6, 0.4},
              {261.6, 0.4}, {174.6, 0.4}, {220.0, 0.4}, {261.6, 0.4}, {220.0, 0.4}, {196.0, 0.4}, {246.9, 0.4},
              {293.7, 0.4}, {246.9, 0.4}},
             0.3);
  files[music + "Map.ogg"] = Effect({{293.7, 0.3}, {370.0, 0.3}, {440.0, 0.3}, {370.0, 0.3}}, 0.3);
  // One tune per sample level.
  files[music + "Meadow.ogg"] = Effect({{392.0, 0.25}, {440.0, 0.25}, {493.9, 0.25}, {587.3, 0.5}}, 0.3);
  // Five notes of 0.3 s and a last one of 0.6 s make a tune of 2.1 s.
  files[music + "Forest.ogg"] =
      Effect({{220.0, 0.3}, {261.6, 0.3}, {329.6, 0.3}, {293.7, 0.3}, {246.9, 0.3}, {196.0, 0.6}}, 0.3);
  files[music + "Sky.ogg"] = Effect({{523.3, 0.2}, {587.3, 0.2}, {659.3, 0.2}, {784.0, 0.2}, {880.0, 0.4}}, 0.3);
}

}  // namespace fennicks::datagen
