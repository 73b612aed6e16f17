// Spawning from scripts: an object of a script class (#100) or a clone of a
// prefab (#101) at a position, in the caller's scene.
#include <cstring>

#include "WorldNatives.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/world/Entity.h"

namespace KEngine::level {

namespace {

// The scene the owner's entity part belongs to; null outside any.
KSceneTree* SceneOf(KObject* owner) {
  KEntity* e = KEntity::From(owner);
  return e ? e->sceneTree : nullptr;
}

void Place(KEntity& e, const float at[3]) { std::memcpy(e.Position(), at, 3 * sizeof(float)); }

std::uint32_t SpawnObjectNative(KThread* t, KObject* owner) {
  const KString className = StringArg(t, 4);
  const float at[3] = {FloatArg(t, 3), FloatArg(t, 2), FloatArg(t, 1)};
  Script::StoreObjectReference(Script::NativeReferenceArg(t, 5, 4), 0);
  Script::KClass* cls = Script::KClass::Find(className);
  KObjectPtr o = cls ? CreateObject(cls, "zxc") : KObjectPtr();
  if (!o) {
    Log("NativeSpawnObject(): no class '%s' with a native factory.\n", className.c_str());
    return 20;
  }
  if (KEntity* e = KEntity::From(o.Get())) {
    Place(*e, at);
    e->SetSceneRecursive(SceneOf(owner));
  }
  o->Init();
  // Init may end the object at once: a dead one gives no reference.
  if (o.IsAlive()) Script::StoreObjectReference(Script::NativeReferenceArg(t, 5, 4), o->ScriptReference());
  return 20;
}

std::uint32_t SpawnPrefabNative(KThread* t, KObject* owner) {
  const KString prefabName = StringArg(t, 4);
  const float at[3] = {FloatArg(t, 3), FloatArg(t, 2), FloatArg(t, 1)};
  Script::StoreObjectReference(Script::NativeReferenceArg(t, 5, 4), 0);
  KObjectPtr prefab = KObject::FindPrefab(prefabName.c_str());
  KObjectPtr clone = prefab ? prefab->Clone("asdf") : KObjectPtr();
  if (!clone) return 20;
  KEntity* e = KEntity::From(clone.Get());
  if (e) Place(*e, at);
  clone->Init();
  if (!clone.IsAlive()) return 20;
  if (e) e->SetSceneRecursive(SceneOf(owner));
  Script::StoreObjectReference(Script::NativeReferenceArg(t, 5, 4), clone->ScriptReference());
  return 20;
}

}  // namespace

void RegisterSpawnNatives() {
  Script::RegisterNative(100, &SpawnObjectNative);
  Script::RegisterNative(101, &SpawnPrefabNative);
}

}  // namespace KEngine::level
