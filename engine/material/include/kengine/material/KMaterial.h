// Materials: named descriptions of how a surface is drawn, turned into render
// materials by the device on first use. Everything that draws asks for one by
// name with KMaterial::GetMaterial.
#pragma once
#include <cstdint>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/object/KObject.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

struct RenderMaterialDesc;

// One loaded texture file; entries stay until FreeMaterials.
struct TextureCacheEntry {
  KString name;
  KUnknownPtr<RenderTexture> texture;
};

class KMaterial : public KObject {
 public:
  // Registers the material at the front of the material list.
  KMaterial(Script::KClass* cls, const char* name);
  ~KMaterial() override;

  // Makes the render material from the material's variables; the material
  // keeps it and the caller gets a handle of its own (null on failure).
  virtual KUnknownPtr<RenderMaterial> Build() = 0;
  // Lets the render material go; the textures stay cached.
  virtual void Release();

  // The render material of that name: found in the list (newest first), or a
  // texture material made for an image file of that name; built on first use.
  // Null, with a log line on every such request, when nothing can be built.
  static KUnknownPtr<RenderMaterial> GetMaterial(const char* name);
  // The cache entry of the texture file, loading it on the first request; null
  // (and a log line) when the device cannot load it. The pointer is valid until
  // the next texture is loaded.
  static TextureCacheEntry* LoadTexture(const char* fileName);
  // The live material of that name, newest first; null for none or "".
  static KUnknownPtr<KMaterial> Find(const char* name);

  const KString& SourcePath() const { return sourcePath_; }
  void SetSourcePath(const KString& path) { sourcePath_ = path; }
  const KUnknownPtr<RenderMaterial>& Current() const { return renderMaterial_; }

  KManagedListLink<KMaterial> listLink;

  // Where the variables native code reads lie in this material's instance
  // data; -1 where the class has no variable of that name and type.
  struct VarOffsets {
    std::int32_t flags[6] = {-1, -1, -1, -1, -1, -1};  // flag bits 0 to 5
    std::int32_t alphaRef = -1, fogColor = -1, depthOffset = -1;
    std::int32_t texture = -1, blendMode = -1, stages = -1;
  };

 protected:
  // The instance data, or null when the material has no live instance.
  std::byte* Data() const;
  std::int32_t ReadInt(std::int32_t offset, std::int32_t fallback) const;

  // Fills the flags, alpha reference, depth offset and fog colour from the
  // material's variables.
  void FillCommon(RenderMaterialDesc& desc) const;
  // Asks the device for the render material and keeps it.
  KUnknownPtr<RenderMaterial> Create(const RenderMaterialDesc& desc);

  VarOffsets vars_;
  KString sourcePath_;
  KUnknownPtr<RenderMaterial> renderMaterial_;
};

// "ClassTexture": one texture, named by its Texture variable.
class KTextureMaterial : public KMaterial {
 public:
  // BlendMode starts at 1, before any file value is read.
  KTextureMaterial(Script::KClass* cls, const char* name);
  KUnknownPtr<RenderMaterial> Build() override;
  void Release() override;
  // Sets the Texture variable (when the class has one).
  void SetTexture(const KString& fileName);

  // The cache entry of the last build, as an index: entries move as the cache
  // grows. -1 for none.
  std::int32_t textureEntry = -1;
};

// "ClassMultilayer": one stage per element of its Stages array.
class KMultilayerMaterial : public KMaterial {
 public:
  KMultilayerMaterial(Script::KClass* cls, const char* name);
  KUnknownPtr<RenderMaterial> Build() override;
};

// Reads every material file of "Data\Materials\" ("mtl"); false when there is none.
bool LoadMaterials();
// Empties the texture cache, then destroys every material.
void FreeMaterials();
// The cache in load order.
const KArray<TextureCacheEntry>& TextureCache();
// The number of live materials in the material list.
std::uint32_t MaterialCount();

// Appends the factories of "ClassTexture" and "ClassMultilayer".
void RegisterMaterialClassFactories();

}  // namespace KEngine
