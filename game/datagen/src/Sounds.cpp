// Sound effects and music: short Ogg Vorbis tunes written by libsndfile.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Art.h"
#include "fixtures/sound/SoundFileWriter.h"

namespace fennicks::datagen {
namespace {

constexpr int kRate = 22050;

// Notes (Hz, seconds) played one after another with a soft attack and decay.
std::vector<std::int16_t> Tune(std::initializer_list<std::pair<double, double>> notes, double volume) {
  std::vector<std::int16_t> out;
  for (const auto& [hz, seconds] : notes) {
    const int n = int(seconds * kRate);
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / kRate;
      const double envelope = std::min(1.0, t * 50) * std::exp(-3.0 * t / seconds);
      const double v = hz > 0 ? std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t) : 0.0;
      out.push_back(std::int16_t(std::lround(volume * envelope * v / 1.3 * 32767)));
    }
  }
  return out;
}

std::string OggBytes(const std::vector<std::int16_t>& samples) {
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("fennicks-datagen-" + std::to_string(getpid()) + ".ogg");
  fixtures::WriteSamples(tmp, fixtures::SoundFormat::OggVorbis, kRate, 1, samples);
  std::ifstream in(tmp, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::filesystem::remove(tmp);
  return bytes.str();
}

}  // namespace

void AddSounds(FileSet& files) {
  files["Data\\Sound\\menu_click.ogg"] = OggBytes(Tune({{880, 0.08}}, 0.5));
  files["Data\\Sound\\menu_blow.ogg"] = OggBytes(Tune({{440, 0.06}, {660, 0.1}}, 0.4));
  files["Data\\Sound\\pickup_artefact.ogg"] = OggBytes(Tune({{660, 0.08}, {880, 0.08}, {1320, 0.2}}, 0.5));
  // C major, then A minor, F and G: a calm loop for the menus.
  files["Data\\Music\\MainMenu.ogg"] = OggBytes(Tune({{261.6, 0.4}, {329.6, 0.4}, {392.0, 0.4}, {329.6, 0.4},
                                                        {220.0, 0.4}, {261.6, 0.4}, {329.6, 0.4}, {261.6, 0.4},
                                                        {174.6, 0.4}, {220.0, 0.4}, {261.6, 0.4}, {220.0, 0.4},
                                                        {196.0, 0.4}, {246.9, 0.4}, {293.7, 0.4}, {246.9, 0.4}},
                                                       0.3));
  files["Data\\Music\\Map.ogg"] = OggBytes(Tune({{293.7, 0.3}, {370.0, 0.3}, {440.0, 0.3}, {370.0, 0.3}}, 0.3));
  files["Data\\Music\\Meadow.ogg"] = OggBytes(Tune({{392.0, 0.25}, {440.0, 0.25}, {493.9, 0.25}, {587.3, 0.5}}, 0.3));
}

}  // namespace fennicks::datagen
