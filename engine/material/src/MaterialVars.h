#pragma once
#include <cstdint>

namespace KEngine::Script {
class KClass;
}

namespace KEngine::material {

// An element of Stages: blend mode, texture name, the fourteen stage words,
// then the keys, 32-bit words each.
inline constexpr std::uint32_t kStageBytes = 17 * 4;
inline constexpr std::uint32_t kStageTextureWord = 1;
inline constexpr std::uint32_t kStageKeysWord = 16;

enum class Kind { Word, Float, Color, String, Stages };

// The offset of the variable in the class's instance data; -1 (after the
// class's own log line when the name is missing) when it cannot be read as `kind`.
std::int32_t Locate(const Script::KClass& cls, std::uint32_t instanceSize, const char* name, Kind kind);

}  // namespace KEngine::material
