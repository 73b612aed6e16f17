// What the world's and the GUI's particle systems share: property binding,
// range draws from the runtime library's generator and the fade's colour rule.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "crt/rand.h"
#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/object/KObject.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace KEngine::particles {

// Pools larger than this are refused: a pool is sized from level data, and a
// size near the int range only ends in a failed allocation.
inline constexpr std::int32_t kMaxPoolSize = 1 << 20;

// r = rand / 32767, so 0 <= r <= 1.
inline float Random() { return static_cast<float>(crt::rand()) / 32767.0f; }
inline float Draw(const float* range) { return range[0] + (range[1] - range[0]) * Random(); }

// A range of n-component values: minimum then maximum, one draw per component.
inline void DrawEach(float* out, const float* range, int n) {
  for (int i = 0; i < n; ++i) out[i] = range[i] + (range[n + i] - range[i]) * Random();
}

// Storage of one script property: its place in the object's instance when
// the class declares it with room for `bytes` bytes, else `fallback`.
inline void* BindProperty(const KObject& o, const char* name, std::uint32_t bytes, void* fallback) {
  Script::KThread* thread = o.Instance().Alive();
  if (thread == nullptr || thread->cls == nullptr) return fallback;
  const Script::KVariable* v = thread->cls->FindVariable(name);
  if (v == nullptr) {
    thread->cls->GetVarOffset(name);  // its log line names the missing property
    return fallback;
  }
  if (v->IsDynamicArray() || v->StorageSize() < bytes) return fallback;
  return thread->instance + v->offset;
}

// The text of a string property word; "" for none.
inline const char* StringOf(const ScriptWord* word) {
  if (word == nullptr) return "";
  const KString* s = Script::FindStringHolder(LoadWord<ScriptWord>(word));
  return s != nullptr ? s->c_str() : "";
}

// The colour a fade factor f gives: f of exactly 1 keeps it; BlendMode 2 fades
// towards white, 5 towards black, any other fades the alpha.
inline void FadeColor(float out[4], const float in[4], float f, std::int32_t blendMode) {
  if (f == 1.0f) {
    std::memcpy(out, in, 4 * sizeof(float));
  } else if (blendMode == 2) {
    out[0] = 1.0f - in[0] * f;
    out[1] = 1.0f - in[1] * f;
    out[2] = 1.0f - in[2] * f;
    out[3] = 1.0f;
  } else if (blendMode == 5) {
    out[0] = in[0] * f;
    out[1] = in[1] * f;
    out[2] = in[2] * f;
    out[3] = 1.0f;
  } else {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = f;
  }
}

// A pool size from ceil(lifetime / delay) + extra, kept within 1..kMaxPoolSize
// (NaN and results beyond the int range included).
inline std::int32_t PoolFromLifetime(float lifetimeMax, float emitDelay, std::int32_t extra, std::int32_t least) {
  const double n = std::ceil(static_cast<double>(lifetimeMax) / emitDelay) + extra;
  if (!(n >= least)) return least;
  return n > kMaxPoolSize ? kMaxPoolSize : static_cast<std::int32_t>(n);
}

inline constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

}  // namespace KEngine::particles
