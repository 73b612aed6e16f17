// Meshes: 3D shapes with vertex animation, read from binary mesh files into
// one render geometry holding every frame. Models get them by name through
// the mesh cache, so each file is loaded once per run.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/core/Vector.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

struct KMeshClip {
  KString name;
  std::uint32_t firstFrame = 0;  // among all frames of the mesh
  std::uint32_t frameCount = 0;
  float rate = 0.0f;             // frames per second
};

// The fields of a mesh file, checked: every count fits the bytes that follow
// it and every index is in range.
struct MeshFile {
  std::vector<KMeshClip> clips;
  std::uint32_t vertexCount = 0;  // V, positions per frame
  std::uint32_t frameCount = 0;   // F, the clips' frames together
  std::vector<KVec3> positions;   // F x V, frame after frame
  std::vector<KVec2> texCoords;   // U
  std::vector<std::array<std::uint32_t, 3>> corners;    // position index per corner
  std::vector<std::array<std::uint32_t, 3>> texCorners;  // empty when U = 0
  std::vector<std::uint32_t> groups;  // smoothing group mask per triangle
};

// Frames x corners above this are refused: the normals of every frame are
// built in memory.
inline constexpr std::uint64_t kMaxMeshVertexFrames = std::uint64_t{1} << 24;

// False for bytes that end early, hold an index out of range, or ask for more
// than kMaxMeshVertexFrames.
bool ParseMeshFile(std::span<const std::uint8_t> bytes, MeshFile& out);

// The welded vertices of a parsed mesh: one per distinct (position, normal
// slot, texture index) of the corners, and each slot's normal per frame.
struct MeshVertices {
  std::vector<std::array<std::uint32_t, 3>> vertices;  // position, slot, texture (0 without)
  std::vector<std::uint32_t> indices;                  // three per triangle
  std::uint32_t slotCount = 0;
  std::vector<KVec3> normals;  // frame after frame, slotCount each
};
MeshVertices WeldMesh(const MeshFile& mesh);

class KMesh : public Managed {
 public:
  KMesh();
  // Leaves the cache list.
  ~KMesh() override;

  // Reads the file (loose, else the pak member) into a new geometry.
  bool Load(const KString& fileName);
  // The same from bytes already read.
  bool LoadFromBytes(std::span<const std::uint8_t> bytes);
  KUnknownPtr<RenderGeometry> GetGeometry() const { return geometry; }

  KManagedListLink<KMesh> cacheLink;
  KString name;
  KUnknownPtr<RenderGeometry> geometry;
  KArray<KMeshClip> clips;
};

using MeshCacheList = KManagedList<KMesh, &KMesh::cacheLink>;
// Loaded meshes, newest first; emptied only by FreeMeshes.
extern MeshCacheList MeshCache;

// The cached mesh of that name (letter case aside), else a newly loaded one;
// null with "Can not load mesh file '%s'." logged when it cannot be loaded.
KUnknownPtr<KMesh> GetMesh(const KString& name);
void FreeMeshes();

}  // namespace KEngine
