#include "GammaRamp.h"

#include <cassert>
#include <cmath>

namespace prismel {

bool GammaAltersPicture(float gamma) { return std::isfinite(gamma) && gamma > 0.0f && gamma != 1.0f; }

GammaRamp MakeGammaRamp(float gamma) {
  assert(GammaAltersPicture(gamma));
  GammaRamp ramp{};
  const double exponent = 1.0 / double(gamma);
  // i / 256 < 1, so every entry stays below 255.5 and fits a byte.
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = std::uint8_t(std::floor(255.0 * std::pow(double(i) / 256.0, exponent) + 0.5));
  return ramp;
}

}  // namespace prismel
