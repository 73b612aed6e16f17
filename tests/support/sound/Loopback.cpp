/*
 * Pulls rendered stereo sound from the bass loopback device and measures the level of one channel
 * over a range of frames.
 */
#include "fixtures/sound/Loopback.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bass/loopback.h"

namespace fixtures {

std::vector<float> Render(double seconds) {
  // Two floats per frame, left and right interleaved, which is why the measurements index 2 * f +
  // channel.
  std::vector<float> out(2 * static_cast<std::size_t>(std::llround(seconds * kLoopbackRate)));
  if (!bass::RenderLoopback(out)) throw std::runtime_error("no loopback device is open");
  return out;
}

double Rms(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to) {
  to = std::min(to, Frames(stereo));
  // Avoids dividing by zero when the range is empty or starts past the end.
  if (from >= to) return 0.0;
  double sum = 0.0;
  for (std::size_t f = from; f < to; ++f) sum += double{stereo[2 * f + channel]} * stereo[2 * f + channel];
  return std::sqrt(sum / static_cast<double>(to - from));
}

double Peak(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to) {
  to = std::min(to, Frames(stereo));
  double peak = 0.0;
  for (std::size_t f = from; f < to; ++f) peak = std::max(peak, std::fabs(double{stereo[2 * f + channel]}));
  return peak;
}

}  // namespace fixtures
