/*
 * Turns a list of notes into float samples, adding two sines under a decaying envelope, note after
 * note.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fennicks::datagen {

std::vector<float> Tune(std::initializer_list<Note> notes, double volume, int rate) {
  std::vector<float> out;
  for (const Note& note : notes) {
    const int n = int(note.seconds * rate);
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / rate;
      // The attack lasts 1/50 s; by the note's end the decay has reached e^-3, about 5%.
      const double envelope = std::min(1.0, t * 50) * std::exp(-3.0 * t / note.seconds);
      const double w = 2 * std::numbers::pi * note.hz * t;
      const double v = note.hz > 0 ? std::sin(w) + 0.3 * std::sin(2 * w) : 0.0;
      // Dividing by 1.3, the sum of both amplitudes, keeps the sample within the volume.
      out.push_back(float(volume * envelope * v / 1.3));
    }
  }
  return out;
}

}  // namespace fennicks::datagen
