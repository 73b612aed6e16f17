// Building render materials from the variables of texture and multilayer materials.
#include <cstring>

#include "MaterialVars.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace KEngine {
namespace {

// The string held by the string member at `at` (a holder made by the class's
// constructor or the array's resize), or null.
const KString* StringAt(const std::byte* at) { return ArgString(at); }

// Stage words 1 to 14 as the script element holds them, bit for bit.
void CopyStageWords(RenderMaterialStage& stage, const std::byte* words) {
  // `words` points past the element's blend mode and texture name. The copies start at bytes 0, 4,
  // 16 and 40 and cover 56 bytes.
  std::memcpy(&stage.word1, words, 4);
  std::memcpy(stage.words2to4, words + 4, sizeof stage.words2to4);
  std::memcpy(stage.matrix, words + 16, sizeof stage.matrix);
  std::memcpy(stage.words11to14, words + 40, sizeof stage.words11to14);
}
// The stage words start at byte 8 of an element, so 56 bytes end at byte 64, word 16, where the
// keys word lies. A member of another size would break that fit.
static_assert(4 + sizeof(RenderMaterialStage::words2to4) + sizeof(RenderMaterialStage::matrix) +
                  sizeof(RenderMaterialStage::words11to14) == 14 * 4);

void CopyKeys(RenderMaterialStage& stage, const std::byte* keysWord) {
  if (!Script::IsScriptArray(keysWord)) return;
  const std::uint32_t count = Script::ScriptArrayCount(keysWord);
  if (count == 0) return;
  // The word holds a script address, which has to become a host pointer before the keys can be
  // read.
  const auto* keys = ToHostAs<const std::byte>(LoadWord<ScriptWord>(keysWord));
  stage.keys.SetSize(count);
  for (std::uint32_t k = 0; k < count; ++k) std::memcpy(&stage.keys[k], keys + std::size_t{k} * 20, 20);
}
// Each key is copied as 20 raw bytes, the element size Locate demands of the script array, so the
// record must be exactly that long.
static_assert(sizeof(RenderMaterialKey) == 20);

}  // namespace

// Texture material ------------------------------------------------------------

KTextureMaterial::KTextureMaterial(Script::KClass* cls, const char* name) : KMaterial(cls, name) {
  if (std::byte* data = Data()) {
    const std::uint32_t size = Instance()->instanceSize;
    vars_.texture = material::Locate(*cls, size, "Texture", material::Kind::String);
    vars_.blendMode = material::Locate(*cls, size, "BlendMode", material::Kind::Word);
    // Blend mode 1 is the starting value. Locate gives -1 for a missing or unsuitable variable,
    // and adding that would write in front of the instance data.
    if (vars_.blendMode >= 0) StoreWord<std::int32_t>(data + vars_.blendMode, 1);
  }
}

// Changes only the script variable; the next Build reads the name again. Without instance data, a
// usable variable or a string holder, nothing happens.
void KTextureMaterial::SetTexture(const KString& fileName) {
  std::byte* data = Data();
  if (data == nullptr || vars_.texture < 0) return;
  if (auto* holder = const_cast<KString*>(StringAt(data + vars_.texture))) *holder = fileName;
}

KUnknownPtr<RenderMaterial> KTextureMaterial::Build() {
  std::byte* data = Data();
  const KString* texture = data != nullptr && vars_.texture >= 0 ? StringAt(data + vars_.texture) : nullptr;
  if (texture == nullptr || texture->IsEmpty()) return {};
  const TextureCacheEntry* entry = LoadTexture(texture->c_str());
  // The index is the entry's distance from the start of the cache, so the fourth entry gives 3. It
  // is set before the return below, so a failed load leaves -1 and not an earlier index.
  textureEntry = entry != nullptr ? static_cast<std::int32_t>(entry - TextureCache().Data()) : -1;
  if (entry == nullptr) return {};
  RenderMaterialDesc desc;
  desc.Init();
  FillCommon(desc);
  desc.stages.SetSize(1);
  desc.stages[0].texture = entry->texture;
  desc.stages[0].blendMode = static_cast<std::uint32_t>(ReadInt(vars_.blendMode, 1));
  return Create(desc);
}

void KTextureMaterial::Release() {
  KMaterial::Release();
  // The index belongs to the material just released and must not outlive it.
  textureEntry = -1;
}

// Multilayer material ---------------------------------------------------------

KMultilayerMaterial::KMultilayerMaterial(Script::KClass* cls, const char* name) : KMaterial(cls, name) {
  // Locate accepts only a dynamic array of 68-byte structs with the name and keys at the expected
  // offsets. Build relies on this when it walks the elements as raw bytes.
  if (Data() != nullptr) vars_.stages = material::Locate(*cls, Instance()->instanceSize, "Stages", material::Kind::Stages);
}

KUnknownPtr<RenderMaterial> KMultilayerMaterial::Build() {
  std::byte* data = Data();
  if (data == nullptr || vars_.stages < 0) return {};
  const std::byte* stagesWord = data + vars_.stages;
  if (!Script::IsScriptArray(stagesWord)) return {};
  const std::uint32_t count = Script::ScriptArrayCount(stagesWord);
  if (count == 0) return {};
  const auto* elements = ToHostAs<const std::byte>(LoadWord<ScriptWord>(stagesWord));

  RenderMaterialDesc desc;
  desc.Init();
  FillCommon(desc);
  desc.stages.SetSize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Elements lie 68 bytes apart: element 2 starts at byte 136, its name at 140, its stage words
    // at 144 and its keys word at 200.
    const std::byte* element = elements + std::size_t{i} * material::kStageBytes;
    RenderMaterialStage& stage = desc.stages[i];
    const KString* name = StringAt(element + material::kStageTextureWord * 4);
    if (name != nullptr && !name->IsEmpty()) {
      // A texture that does not load leaves the stage without one.
      if (const TextureCacheEntry* entry = LoadTexture(name->c_str())) stage.texture = entry->texture;
    }
    stage.blendMode = LoadWord<std::uint32_t>(element);
    CopyStageWords(stage, element + 8);
    CopyKeys(stage, element + material::kStageKeysWord * 4);
  }
  return Create(desc);
}

}  // namespace KEngine
