// Short tunes synthesised for the sample sounds, music and movies.
#pragma once
#include <initializer_list>
#include <utility>
#include <vector>

namespace fennicks::datagen {

struct Note {
  double hz;       // 0: a rest
  double seconds;
};

// The notes one after another, each with a soft attack and decay and a touch
// of its octave, at `rate` samples per second; samples from -volume to volume.
std::vector<float> Tune(std::initializer_list<Note> notes, double volume, int rate);

}  // namespace fennicks::datagen
