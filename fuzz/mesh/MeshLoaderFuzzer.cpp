// Feeds arbitrary bytes to the mesh file reader and the welding that follows
// it: a file is refused cleanly or gives vertices whose every index is in
// range. Accepted files are then loaded as the game loads them, into a
// geometry of a device whose buffers are exactly the size it was asked for,
// so that the lock-and-fill path cannot write past what it created.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/MemoryDevice.h"
#include "kengine/core/Log.h"
#include "kengine/mesh/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    KEngine::StartLog("");  // log lines are dropped
    fuzz::InstallMemoryDevice();
    return true;
  }();
  (void)ready;
  const std::span<const std::uint8_t> bytes(data, size);
  KEngine::MeshFile mesh;
  if (!KEngine::ParseMeshFile(bytes, mesh)) return 0;
  const KEngine::MeshVertices welded = KEngine::WeldMesh(mesh);
  for (std::uint32_t index : welded.indices)
    if (index >= welded.vertices.size()) std::abort();
  for (const auto& v : welded.vertices)
    if (v[0] >= mesh.vertexCount || v[1] >= welded.slotCount || (!mesh.texCoords.empty() && v[2] >= mesh.texCoords.size()))
      std::abort();

  KEngine::KUnknownPtr<KEngine::KMesh> loaded = KEngine::MakeManaged<KEngine::KMesh>();
  if (loaded && loaded->LoadFromBytes(bytes)) {
    // What the device made must hold every index the engine stored.
    auto* geometry = dynamic_cast<fuzz::MemoryGeometry*>(loaded->GetGeometry().Alive());
    if (geometry == nullptr || !geometry->IndicesInRange()) std::abort();
  }
  return 0;
}
