/*
 * Stands in for real geometry by serving vertex frames and indices from memory, while recording
 * which locks were asked for. MakeGridGeometry builds a flat one-frame grid for it.
 */
#include "fixture/render/FakeGeometry.h"

#include <algorithm>

namespace fixture::render {

using KEngine::KVec3;

FakeGeometry::FakeGeometry(std::vector<std::vector<KVec3>> frames, std::vector<std::uint32_t> indices)
    : frames_(std::move(frames)), indices_(std::move(indices)) {}

void FakeGeometry::GetBounds(std::int32_t frame, KVec3* min, KVec3* max) const {
  *min = *max = KVec3{};
  // A bad or empty frame leaves both corners at zero. The sign is tested first, since -1 cast to
  // size_t would be huge.
  if (frame < 0 || static_cast<std::size_t>(frame) >= frames_.size() || frames_[frame].empty()) return;
  *min = *max = frames_[frame][0];
  for (const KVec3& v : frames_[frame]) {
    min->x = std::min(min->x, v.x), min->y = std::min(min->y, v.y), min->z = std::min(min->z, v.z);
    max->x = std::max(max->x, v.x), max->y = std::max(max->y, v.y), max->z = std::max(max->z, v.z);
  }
}

std::uint32_t* FakeGeometry::LockIndices() {
  // Counts the request even when nullIndices makes it fail.
  ++lockIndices;
  return nullIndices ? nullptr : indices_.data();
}

void* FakeGeometry::LockVertices(std::int32_t frame, std::int32_t, std::int32_t* stride) {
  // Recorded before the range check, so requests for bad frames show up too; they get null.
  lockedFrames.push_back(frame);
  *stride = sizeof(KVec3);
  if (frame < 0 || static_cast<std::size_t>(frame) >= frames_.size()) return nullptr;
  return frames_[frame].data();
}

KEngine::KUnknownPtr<FakeGeometry> MakeGridGeometry(std::uint32_t n) {
  std::vector<KVec3> vertices;
  for (std::uint32_t y = 0; y <= n; ++y)
    for (std::uint32_t x = 0; x <= n; ++x) vertices.push_back(KVec3{float(x), float(y), 0.0f});
  std::vector<std::uint32_t> indices;
  const std::uint32_t row = n + 1;
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const std::uint32_t v = y * row + x;
      // Two triangles per cell sharing a diagonal. For n = 1 the row is 2 and the indices are 0,
      // 1, 3 and 0, 3, 2, over 4 vertices. For n = 0 there is one vertex and no triangle.
      indices.insert(indices.end(), {v, v + 1, v + row + 1, v, v + row + 1, v + row});
    }
  }
  return KEngine::MakeManaged<FakeGeometry>(std::vector<std::vector<KVec3>>{std::move(vertices)}, std::move(indices));
}

}  // namespace fixture::render
