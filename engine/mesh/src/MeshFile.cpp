// The mesh file reader. Every count is checked against the bytes left before
// anything is sized by it, so a short or hostile file fails without a large
// allocation.
#include "kengine/core/ByteReader.h"
#include "kengine/mesh/Mesh.h"

namespace KEngine {
namespace {

// Whether `count` records of `bytes` each fit in what is left.
bool Fits(const ByteReader& r, std::uint64_t count, std::uint64_t bytes) {
  return count <= r.Remaining() / bytes;
}

bool ReadCorners(ByteReader& r, std::uint32_t triangles, std::uint32_t limit,
                 std::vector<std::array<std::uint32_t, 3>>& out) {
  out.resize(triangles);
  for (auto& t : out) {
    for (std::uint32_t& index : t) {
      index = r.U32();
      if (index >= limit) return false;
    }
  }
  return r.Ok();
}

}  // namespace

bool ParseMeshFile(std::span<const std::uint8_t> bytes, MeshFile& out) {
  out = MeshFile{};
  ByteReader r(bytes);
  // A clip record takes at least 8 bytes: name length, frame count, rate.
  const std::uint16_t clipCount = r.U16();
  if (!Fits(r, clipCount, 8)) return false;
  out.clips.reserve(clipCount);
  for (std::uint16_t c = 0; c < clipCount; ++c) {
    KMeshClip clip;
    const std::uint16_t nameLength = r.U16();
    clip.name = KString(r.String(nameLength));
    clip.frameCount = r.U16();
    clip.rate = r.F32();
    if (r.Failed()) return false;
    clip.firstFrame = out.frameCount;
    out.frameCount += clip.frameCount;  // at most 65535 x 65535: no wrap
    out.clips.push_back(std::move(clip));
  }
  out.vertexCount = r.U32();
  if (r.Failed()) return false;
  const std::uint64_t positions = std::uint64_t{out.frameCount} * out.vertexCount;
  if (out.frameCount != 0 && !Fits(r, positions, 12)) return false;
  out.positions.resize(positions);
  for (KVec3& p : out.positions) p = {r.F32(), r.F32(), r.F32()};

  const std::uint32_t texCount = r.U32();
  if (r.Failed() || !Fits(r, texCount, 8)) return false;
  out.texCoords.resize(texCount);
  for (KVec2& t : out.texCoords) t = {r.F32(), r.F32()};

  const std::uint32_t triangles = r.U32();
  if (r.Failed() || !Fits(r, triangles, texCount > 0 ? 24 : 12)) return false;
  if (std::uint64_t{out.frameCount} * triangles * 3 > kMaxMeshVertexFrames) return false;
  // Indices past the arrays would read outside them later: the file is refused.
  if (!ReadCorners(r, triangles, out.vertexCount, out.corners)) return false;
  if (texCount > 0 && !ReadCorners(r, triangles, texCount, out.texCorners)) return false;

  const std::uint8_t mode = r.U8();
  if (r.Failed()) return false;
  if (mode == 2) {
    if (!Fits(r, triangles, 4)) return false;
    out.groups.resize(triangles);
    for (std::uint32_t& g : out.groups) g = r.U32();
  } else {
    out.groups.assign(triangles, mode == 1 ? 1u : 0u);
  }
  return r.Ok();
}

}  // namespace KEngine
