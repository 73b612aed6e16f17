// Conversions of layout arithmetic to whole GUI units, held within i32.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace fennicks::game {

// Towards zero, as the screens place things; NaN gives 0.
inline std::int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(v);
}

// Half away from zero.
inline std::int32_t RoundHalfAway(double v) { return TruncToInt(std::round(v)); }

}  // namespace fennicks::game
