/*
 * Finds materials by name, has the device build their render materials on demand, and caches the
 * textures they load. Each material enters one shared list in its constructor, and the list's
 * reference keeps it alive afterwards. GetMaterial searches that list, falls back to a texture
 * material made on the spot, and calls Build only while no render material is held. Variable
 * offsets are located once, at construction, and later reads use them on the instance data.
 * LoadMaterials fills the list from files, and FreeMaterials clears the cache and then the list.
 */
#include "kengine/material/KMaterial.h"

#include <cstring>
#include <string>
#include <string_view>

#include "MaterialVars.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/fs/File.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine {
namespace {

using MaterialList = KManagedList<KMaterial, &KMaterial::listLink>;

// Newest first; the list holds a reference to every live material.
MaterialList& Materials() {
  static MaterialList list;
  return list;
}

KArray<TextureCacheEntry>& Cache() {
  static KArray<TextureCacheEntry> cache(32);
  return cache;
}

bool SameName(const KString& name, std::uint32_t hash, std::string_view text) {
  // Comparing hashes first spares the text comparison for most differing names; the text still
  // decides, since two names can share a hash.
  return name.Hash() == hash && name.View() == text;
}

KMaterial* FindByName(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::uint32_t hash = KString::HashOf(name);
  for (KMaterial* m = Materials().Head().Alive(); m != nullptr; m = m->listLink.next.Alive())
    if (SameName(m->Name(), hash, name)) return m;
  return nullptr;
}

// A texture material for an image file of that name, registered by its
// constructor; null when "ClassTexture" makes no texture material.
KMaterial* MakeTextureMaterial(const char* name) {
  Script::KClass* cls = Script::KClass::Find("ClassTexture");
  if (cls == nullptr) return nullptr;
  KObjectPtr object = CreateObject(cls);
  auto* material = dynamic_cast<KTextureMaterial*>(object.Alive());
  if (material == nullptr) {
    Destroy(object.Get());  // another native class: not ours to keep
    return nullptr;
  }
  // The constructor has already listed the object, but it is this name that lets later requests
  // for the same file find it instead of making another.
  material->SetName(name);
  material->SetTexture(KString(name));
  return material;  // the material list keeps it
}

}  // namespace

// KMaterial -----------------------------------------------------------------

KMaterial::KMaterial(Script::KClass* cls, const char* name) : KObject(cls, name) {
  // Without a class or a live instance the offsets all stay -1, and reads through them leave the
  // defaults in place.
  if (cls != nullptr && Instance().Alive() != nullptr) {
    const std::uint32_t size = Instance()->instanceSize;
    // The order matters: FillCommon turns entry i into flag bit i, so bTwoSided gives 1,
    // bSortFaces 2 and bForceFog 32.
    static const char* const kFlagNames[6] = {"bTwoSided",     "bSortFaces", "bNoDepthTest",
                                              "bNoDepthWrite", "bAlphaTest", "bForceFog"};
    for (int i = 0; i < 6; ++i) vars_.flags[i] = material::Locate(*cls, size, kFlagNames[i], material::Kind::Word);
    vars_.alphaRef = material::Locate(*cls, size, "fAlphaRef", material::Kind::Float);
    vars_.fogColor = material::Locate(*cls, size, "FogColor", material::Kind::Color);
    vars_.depthOffset = material::Locate(*cls, size, "DepthOffset", material::Kind::Word);
  }
  Materials().PushFront(KUnknownPtr<KMaterial>(this));
}

KMaterial::~KMaterial() {
  // Leaving the list drops its count on us: hold one so that no release
  // destroys us a second time.
  ++HeaderOf(this)->refCount;
  if (listLink.list != nullptr) static_cast<MaterialList*>(listLink.list)->Remove(KUnknownPtr<KMaterial>(this));
  renderMaterial_.Reset();
  // Lowered directly and not through a pointer's release, so that reaching zero here does not
  // start the destruction again.
  --HeaderOf(this)->refCount;
}

void KMaterial::Release() { renderMaterial_.Reset(); }

std::byte* KMaterial::Data() const {
  Script::KThread* thread = Instance().Alive();
  return thread != nullptr ? thread->instance : nullptr;
}

std::int32_t KMaterial::ReadInt(std::int32_t offset, std::int32_t fallback) const {
  std::byte* data = Data();
  // The offset is tested before it is used: -1 marks a variable the class does not have, and
  // adding it would read in front of the instance data.
  return offset >= 0 && data != nullptr ? LoadWord<std::int32_t>(data + offset) : fallback;
}

void KMaterial::FillCommon(RenderMaterialDesc& desc) const {
  std::byte* data = Data();
  // The description then keeps the values it came with, as it does below for each variable whose
  // offset is -1.
  if (data == nullptr) return;
  // Other bits of the word are ignored: 3 counts as set, 2 as clear.
  for (int i = 0; i < 6; ++i)
    if (ReadInt(vars_.flags[i], 0) & 1) desc.flags |= 1u << i;  // the lowest bit of the boolean's word
  if (vars_.alphaRef >= 0) desc.alphaRef = LoadWord<float>(data + vars_.alphaRef);
  if (vars_.depthOffset >= 0) desc.depthOffset = LoadWord<std::uint32_t>(data + vars_.depthOffset);
  if (vars_.fogColor >= 0) std::memcpy(desc.fogColor, data + vars_.fogColor, sizeof desc.fogColor);
}

KUnknownPtr<RenderMaterial> KMaterial::Create(const RenderMaterialDesc& desc) {
  // Without a device the member becomes null, which GetMaterial treats as a failed build.
  renderMaterial_ = renderDevice != nullptr ? renderDevice->CreateMaterial(2, &desc) : nullptr;
  return renderMaterial_;
}

KUnknownPtr<KMaterial> KMaterial::Find(const char* name) {
  return KUnknownPtr<KMaterial>(FindByName(name != nullptr ? name : ""));
}

KUnknownPtr<RenderMaterial> KMaterial::GetMaterial(const char* name) {
  if (name == nullptr) name = "";
  KMaterial* material = FindByName(name);
  if (material == nullptr) material = MakeTextureMaterial(name);
  if (material == nullptr) {
    Log("Material '%s' not found.\n", name);
    return {};
  }
  // A material that went through Release is null here as well, so the next request builds it
  // again.
  if (material->renderMaterial_.IsNull()) {
    material->Build();
    // Success is judged by the member and not by Build's result, so an override has to store what
    // it makes, as Create does.
    if (material->renderMaterial_.IsNull()) {
      // The name may live in an object that goes with the material (one read
      // inside its body): the log line takes a copy.
      const std::string logged(name);
      // Gone from the list: the next request tries a texture of that name.
      Destroy(material);
      Log("KMaterial::GetMaterial(): Material '%s' not found.\n", logged.c_str());
      return {};
    }
  }
  return material->renderMaterial_;
}

TextureCacheEntry* KMaterial::LoadTexture(const char* fileName) {
  const std::string_view name = fileName != nullptr ? fileName : "";
  const std::uint32_t hash = KString::HashOf(name);
  KArray<TextureCacheEntry>& cache = Cache();
  for (TextureCacheEntry& entry : cache)
    if (SameName(entry.name, hash, name)) return &entry;
  const KString key(name);
  KUnknownPtr<RenderTexture> texture;
  if (renderDevice != nullptr) texture = renderDevice->LoadTexture(key.c_str());
  // The file is probed only after a failed load, and the probe merely picks the wording of the log
  // line; the caller gets null in each case.
  if (texture.IsNull()) {
    // Nothing is cached: the next request asks the device again.
    switch (ProbeDataFile(key)) {
      case DataFileStatus::kNotFound: Log("KMaterial::LoadTexture(): Texture '%s' not found.\n", key.c_str()); break;
      case DataFileStatus::kUnreadable:
        Log("KMaterial::LoadTexture(): Texture '%s' exists but cannot be read.\n", key.c_str());
        break;
      default: Log("KMaterial::LoadTexture(): Texture '%s' cannot be decoded.\n", key.c_str()); break;
    }
    return nullptr;
  }
  return &cache.Add(TextureCacheEntry{key, std::move(texture)});
}

const KArray<TextureCacheEntry>& TextureCache() { return Cache(); }

std::uint32_t MaterialCount() { return Materials().Count(); }

// Loading and freeing -------------------------------------------------------

bool LoadMaterials() {
  static const char* const kFolder = "Data\\Materials\\";
  KTextFile listing;
  bool more = listing.FindFirst(KString(kFolder), KString("mtl"));
  if (!more) {
    Log("Empty folder '%s'. No materials were found.\n", kFolder);
    return false;
  }
  for (; more; more = listing.FindNext()) {
    const KString path = listing.GetPath();
    if (path.IsEmpty()) {
      lastError = 1;
      continue;
    }
    KTextFile file(path);
    // A file that cannot be opened is skipped, and loading goes on with the next one.
    if (!file.OpenRead()) continue;
    {
      // The inner block ends the archive's life before the file it reads from is closed.
      KArchive archive(file);
      // The first null object ends the reading of this file.
      while (KObjectPtr object = archive.ReadObject()) {
        if (auto* material = dynamic_cast<KMaterial*>(object.Get())) {
          material->SetSourcePath(path);
          continue;  // the material list keeps it
        }
        // Only materials belong here; anything else would have no owner.
        Log("KMaterial::LoadMaterials(): '%s' in '%s' is not a material.\n", object->Name().c_str(), path.c_str());
        Destroy(object.Get());
      }
    }
    file.Close();
  }
  // True means that the folder listed at least one file, even if files were skipped or held no
  // material.
  return true;
}

void FreeMaterials() {
  Cache().Free();
  // Destroying a material runs its destructor, which takes it off the list, so the head is read
  // afresh each time until none is left.
  MaterialList& list = Materials();
  while (KMaterial* head = list.Head().Alive()) Destroy(head);
}

void RegisterMaterialClassFactories() {
  AddClassFactory("ClassTexture", &MakeNativeObject<KTextureMaterial>);
  AddClassFactory("ClassMultilayer", &MakeNativeObject<KMultilayerMaterial>);
}

}  // namespace KEngine
