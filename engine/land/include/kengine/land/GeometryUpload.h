// Writing vertex streams of a locked render geometry, whose stride the device
// chooses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kengine/render/RenderDevice.h"

namespace KEngine::land {

// Calls fill(index, float* out) for each of `count` vertices of one stream of
// one frame; fill returns how many floats it wrote (at most 3). False when
// the lock gives nothing.
template <class Fill>
bool FillStream(RenderGeometry& g, std::int32_t frame, std::int32_t stream, std::uint32_t count, Fill fill) {
  std::int32_t stride = 0;
  auto* base = static_cast<std::byte*>(g.LockVertices(frame, stream, &stride));
  if (base == nullptr || stride <= 0) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    const std::size_t n = fill(i, values);
    std::memcpy(base + std::size_t{i} * static_cast<std::size_t>(stride), values, n * sizeof(float));
  }
  return true;
}

}  // namespace KEngine::land
