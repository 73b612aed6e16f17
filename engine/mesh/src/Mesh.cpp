/*
 * Turns mesh files into render geometries and shares the results by name. A request searches the
 * cache first; on a miss the file is read whole, parsed, welded into render vertices and copied
 * frame by frame into a new geometry. Only a mesh that passes all these steps enters the cache, so
 * a failed name is tried again at the next request.
 */
#include "kengine/mesh/Mesh.h"

#include "crt/string.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/land/GeometryUpload.h"

namespace KEngine {

MeshCacheList MeshCache;

KMesh::KMesh() = default;

KMesh::~KMesh() {
  // The list lets its reference go while we are inside our destructor.
  ++HeaderOf(this)->refCount;
  // The raised count keeps the references dropped here from reaching zero and starting the
  // destruction a second time.
  if (cacheLink.list) static_cast<MeshCacheList*>(cacheLink.list)->Remove(KUnknownPtr<KMesh>(this));
  --HeaderOf(this)->refCount;
}

bool KMesh::Load(const KString& fileName) {
  KTextFile file(fileName);
  if (!file.OpenRead()) return false;
  name = fileName;
  const std::int64_t size = file.Size();
  // A negative size would turn into a huge one in the cast below.
  if (size < 0) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  const bool whole = file.Read(bytes.data(), size) == size;
  file.Close();
  return whole && LoadFromBytes(bytes);
}

bool KMesh::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  MeshFile mesh;
  if (!ParseMeshFile(bytes, mesh)) return false;
  // KModel keeps a pointer to the first clip, so a mesh that models already use must not be loaded
  // again.
  clips.Free();
  clips.SetGrowthStep(mesh.clips.empty() ? 32 : static_cast<std::uint32_t>(mesh.clips.size()));
  for (KMeshClip& clip : mesh.clips) clips.Add(std::move(clip));

  // Welding changes the vertex count: a cube of 8 positions and 12 triangles, without texture and
  // with a separate smoothing group per face, gives 24 vertices.
  const MeshVertices welded = WeldMesh(mesh);
  const bool textured = !mesh.texCoords.empty();
  const auto vertexCount = static_cast<std::uint32_t>(welded.vertices.size());
  KUnknownPtr<RenderGeometry> made;
  // The counts fit: triangles x 3 x frames is bounded when the file is read.
  if (renderDevice != nullptr) {
    made = renderDevice->CreateGeometry(textured ? 6 : RenderGeometry::kNormals, static_cast<std::int32_t>(vertexCount),
                                        static_cast<std::int32_t>(mesh.corners.size()),
                                        static_cast<std::int32_t>(mesh.frameCount), 0);
  }
  // No device and a failed creation both end here as null.
  RenderGeometry* g = made.Alive();
  if (g == nullptr) return LogError(1, "KMesh::Load: can not create new render mesh.\n");
  std::uint32_t* indices = g->LockIndices();
  if (indices == nullptr) return LogError(1, "KMesh::Load: can not lock mesh faces.\n");
  std::copy(welded.indices.begin(), welded.indices.end(), indices);
  g->UnlockIndices();
  if (!g->CanLockVertices()) return LogError(1, "KMesh::Load: cant lock mesh vertices.\n");
  for (std::uint32_t f = 0; f < mesh.frameCount; ++f) {
    // Positions advance by the file's vertex count per frame, normals by the slot count: with 8
    // positions and 24 slots, frame 2 starts at position 16 and normal 48.
    const KVec3* positions = mesh.positions.data() + std::size_t{f} * mesh.vertexCount;
    const KVec3* normals = welded.normals.data() + std::size_t{f} * welded.slotCount;
    const auto frame = static_cast<std::int32_t>(f);
    auto copy3 = [](const KVec3& v, float* out) {
      out[0] = v.x, out[1] = v.y, out[2] = v.z;
      return std::size_t{3};
    };
    bool ok = land::FillStream(*g, frame, RenderGeometry::kPositions, vertexCount, [&](std::uint32_t i, float* out) {
      return copy3(positions[welded.vertices[i][0]], out);
    });
    ok = ok && land::FillStream(*g, frame, RenderGeometry::kNormalStream, vertexCount,
                                [&](std::uint32_t i, float* out) { return copy3(normals[welded.vertices[i][1]], out); });
    // Texture coordinates do not change with the frame, yet each frame's stream gets its own copy.
    ok = ok && (!textured || land::FillStream(*g, frame, RenderGeometry::kTexCoordStream, vertexCount,
                                              [&](std::uint32_t i, float* out) {
                                                const KVec2& uv = mesh.texCoords[welded.vertices[i][2]];
                                                out[0] = uv.x, out[1] = uv.y;
                                                return std::size_t{2};
                                              }));
    // A failed stream skips the rest of its frame, and the vertices are unlocked before leaving.
    if (!ok) {
      g->UnlockVertices();
      return LogError(1, "KMesh::Load: fail to access mesh data.\n");
    }
  }
  g->UnlockVertices();
  g->Commit();
  // The member is replaced only once every frame is filled, so a failure above leaves the earlier
  // geometry in place.
  geometry = std::move(made);
  return true;
}

KUnknownPtr<KMesh> GetMesh(const KString& name) {
  for (KUnknownPtr<KMesh> m = MeshCache.Head(); m; MeshCacheList::Advance(m))
    if (crt::_stricmp(m->name.c_str(), name.c_str()) == 0) return m;
  KUnknownPtr<KMesh> mesh = MakeManaged<KMesh>();
  if (mesh && mesh->Load(name)) {
    MeshCache.PushFront(mesh);
    return mesh;
  }
  Log("Can not load mesh file '%s'.\n", name.c_str());
  return {};
}

void FreeMeshes() { MeshCache.Clear(); }

}  // namespace KEngine
