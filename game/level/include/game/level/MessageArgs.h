// The argument list of a script's HUD message: variants of four 32-bit
// fields (kind, integer, float, string holder), read out of script memory
// into values the HUD formats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kengine/core/ScriptAddress.h"

namespace fennicks::game {

// One value of a script message's argument list.
struct MessageValue {
  enum Kind : std::int32_t { kInt = 0, kFloat = 1, kString = 2 };
  Kind kind = kInt;
  std::int32_t i = 0;
  float f = 0.0f;
  std::string s;  // 8-bit text
};
inline constexpr std::size_t kMessageMaxValues = 256;
inline constexpr std::size_t kMessageMaxLength = 1023;
inline constexpr std::uint32_t kMessageVariantBytes = 16;

// The list at the script array word `list` (0: empty), at most
// kMessageMaxValues values. A word that is no live array, elements outside
// script memory or a variant of unknown kind are logged; the values read
// before the fault are kept.
std::vector<MessageValue> ReadMessageArgs(KEngine::ScriptWord list);

}  // namespace fennicks::game
