// Feeds arbitrary bytes to the mesh file reader and the welding that follows
// it: a file is refused cleanly or gives vertices whose every index is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kengine/mesh/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KEngine::MeshFile mesh;
  if (!KEngine::ParseMeshFile(std::span<const std::uint8_t>(data, size), mesh)) return 0;
  const KEngine::MeshVertices welded = KEngine::WeldMesh(mesh);
  for (std::uint32_t index : welded.indices)
    if (index >= welded.vertices.size()) std::abort();
  for (const auto& v : welded.vertices)
    if (v[0] >= mesh.vertexCount || v[1] >= welded.slotCount || (!mesh.texCoords.empty() && v[2] >= mesh.texCoords.size()))
      std::abort();
  return 0;
}
