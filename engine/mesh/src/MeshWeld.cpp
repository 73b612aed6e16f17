// Normal slots from smoothing groups, and welding of triangle corners into
// render vertices.
//
// For each triangle in order and each of its corners without a slot, a new
// slot takes the triangle's face normal, and every other triangle that shares
// a smoothing group and has a corner on the same position gives that corner
// (its first one there) the new slot, adding its face normal. The triangles
// around a position are kept in a list per position, so the walk touches only
// neighbours; its result is that of comparing every pair of triangles.
#include <cmath>
#include <unordered_map>

#include "kengine/mesh/Mesh.h"

namespace KEngine {
namespace {

// The unit vector of v; zero for a zero or non-finite vector, so a degenerate
// triangle adds nothing to its smoothed neighbours.
KVec3 Unit(const KVec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return {v.x / length, v.y / length, v.z / length};
}

KVec3 FaceNormal(const KVec3& a, const KVec3& b, const KVec3& c) {
  const KVec3 u{b.x - a.x, b.y - a.y, b.z - a.z};
  const KVec3 v{c.x - a.x, c.y - a.y, c.z - a.z};
  return Unit({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

struct TripleHash {
  std::size_t operator()(const std::array<std::uint32_t, 3>& t) const noexcept {
    std::uint64_t h = t[0];
    h = h * 0x9E3779B97F4A7C15ull ^ t[1];
    h = h * 0x9E3779B97F4A7C15ull ^ t[2];
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

}  // namespace

MeshVertices WeldMesh(const MeshFile& mesh) {
  MeshVertices out;
  const std::size_t triangles = mesh.corners.size();
  // The triangles with a corner on each position, in triangle order: their
  // first corner there.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> around;
  for (std::uint32_t t = 0; t < triangles; ++t) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      const std::uint32_t p = mesh.corners[t][k];
      auto& list = around[p];
      if (list.empty() || list.back() != t) list.push_back(t);
    }
  }
  auto firstCorner = [&](std::uint32_t t, std::uint32_t p) {
    for (std::uint32_t k = 0; k < 3; ++k)
      if (mesh.corners[t][k] == p) return k;
    return 0u;
  };

  std::vector<std::array<std::uint32_t, 3>> slotOf(triangles, {UINT32_MAX, UINT32_MAX, UINT32_MAX});
  // Contributing triangles per slot, flattened.
  std::vector<std::uint32_t> slotStart, contributors;
  for (std::uint32_t t = 0; t < triangles; ++t) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (slotOf[t][k] != UINT32_MAX) continue;
      const std::uint32_t s = static_cast<std::uint32_t>(slotStart.size());
      slotStart.push_back(static_cast<std::uint32_t>(contributors.size()));
      contributors.push_back(t);
      slotOf[t][k] = s;
      // A triangle without groups shares none: nothing to look for.
      if (mesh.groups[t] == 0) continue;
      const std::uint32_t p = mesh.corners[t][k];
      for (std::uint32_t t2 : around[p]) {
        if (t2 == t || (mesh.groups[t2] & mesh.groups[t]) == 0) continue;
        slotOf[t2][firstCorner(t2, p)] = s;
        contributors.push_back(t2);
      }
    }
  }
  out.slotCount = static_cast<std::uint32_t>(slotStart.size());
  slotStart.push_back(static_cast<std::uint32_t>(contributors.size()));

  const bool textured = !mesh.texCorners.empty();
  std::unordered_map<std::array<std::uint32_t, 3>, std::uint32_t, TripleHash> seen;
  out.indices.reserve(triangles * 3);
  for (std::uint32_t t = 0; t < triangles; ++t) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      const std::array<std::uint32_t, 3> triple{mesh.corners[t][k], slotOf[t][k], textured ? mesh.texCorners[t][k] : 0};
      auto [it, fresh] = seen.try_emplace(triple, static_cast<std::uint32_t>(out.vertices.size()));
      if (fresh) out.vertices.push_back(triple);
      out.indices.push_back(it->second);
    }
  }

  const std::uint32_t v = mesh.vertexCount;
  std::vector<KVec3> faces(triangles);
  out.normals.resize(std::size_t{mesh.frameCount} * out.slotCount);
  for (std::uint32_t f = 0; f < mesh.frameCount; ++f) {
    const KVec3* p = mesh.positions.data() + std::size_t{f} * v;
    for (std::size_t t = 0; t < triangles; ++t)
      faces[t] = FaceNormal(p[mesh.corners[t][0]], p[mesh.corners[t][1]], p[mesh.corners[t][2]]);
    KVec3* normals = out.normals.data() + std::size_t{f} * out.slotCount;
    for (std::uint32_t s = 0; s < out.slotCount; ++s) {
      KVec3 sum;
      for (std::uint32_t c = slotStart[s]; c < slotStart[s + 1]; ++c) {
        const KVec3& n = faces[contributors[c]];
        sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      }
      normals[s] = Unit(sum);
    }
  }
  return out;
}

}  // namespace KEngine
