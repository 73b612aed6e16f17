/*
 * Stands in for a render device by keeping geometry in plain vectors that a test can read back.
 * GeometryDevice logs each request, builds a MemoryGeometry and returns it, while holding its own
 * pointer in made. Failure switches set on the device are handed to the geometry, where they make
 * locks return null.
 */
#include "fixture/geometry/GeometryDevice.h"

#include <algorithm>

namespace fixture::geometry {

using namespace KEngine;

MemoryGeometry::MemoryGeometry(std::int32_t k, std::int32_t vertices, std::int32_t triangles, std::int32_t frames)
    : kind(k), vertices_(vertices), triangles_(triangles), frames_(frames) {
  // No vertex count reaches this value, so an index that was never written can be told from a real
  // one.
  indices.assign(std::size_t(triangles) * 3, 0xDEADBEEFu);
  positions.assign(frames, std::vector<KVec3>(vertices));
  // The array stays empty unless kind asks for it, and LockVertices takes an empty array to mean
  // the stream is absent.
  if (kind & kNormals) normals.assign(frames, std::vector<KVec3>(vertices));
  if (kind & kTexCoords) texCoords.assign(frames, std::vector<KVec2>(vertices));
}

void MemoryGeometry::GetBounds(std::int32_t frame, KVec3* min, KVec3* max) const {
  *min = *max = KVec3{};
  if (frame < 0 || frame >= frames_ || vertices_ == 0) return;
  *min = *max = positions[frame][0];
  for (const KVec3& v : positions[frame]) {
    *min = {std::min(min->x, v.x), std::min(min->y, v.y), std::min(min->z, v.z)};
    *max = {std::max(max->x, v.x), std::max(max->y, v.y), std::max(max->z, v.z)};
  }
}

std::uint32_t* MemoryGeometry::LockIndices() { return nullIndices ? nullptr : indices.data(); }

void* MemoryGeometry::LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) {
  if (frame < 0 || frame >= frames_ || stream == failStream) return nullptr;
  switch (stream) {
    case kPositions: *stride = sizeof(KVec3); return positions[frame].data();
    case kNormalStream: *stride = sizeof(KVec3); return normals.empty() ? nullptr : normals[frame].data();
    case kTexCoordStream: *stride = sizeof(KVec2); return texCoords.empty() ? nullptr : texCoords[frame].data();
  }
  return nullptr;
}

KUnknownPtr<RenderGeometry> GeometryDevice::CreateGeometry(std::int32_t kind, std::int32_t vertices,
                                                           std::int32_t triangles, std::int32_t frames, std::int32_t) {
  // Logged before the failure check, so refused requests are counted too.
  requests.push_back({kind, vertices, triangles, frames});
  if (failCreate) return {};
  auto g = MakeManaged<MemoryGeometry>(kind, vertices, triangles, frames);
  // The switches are copied at creation: changing one on the device later does not affect geometry
  // already made.
  g->nullIndices = nullIndices;
  g->canLockVertices = canLockVertices;
  g->failStream = failStream;
  made.push_back(g);
  return g;
}

}  // namespace fixture::geometry
