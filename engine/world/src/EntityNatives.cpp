// The entity natives: attachment points, children and top-level entities by
// name, and pausing, resuming and destroying the calling entity.
#include <cstring>

#include "kengine/core/Log.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/world/EntityList.h"

namespace KEngine {

namespace {

using Script::KThread;

// The owner as an entity; any other owner is logged and left alone.
KEntity* OwnerEntity(KObject* owner, std::uint32_t native) {
  // KEntity::From yields null when the object is not an entity, so callers only have to test the
  // result.
  KEntity* e = KEntity::From(owner);
  if (e == nullptr) Log("Native %u: the calling object is not an entity.\n", native);
  return e;
}

// The script passes the name first and the reference for the point second. An owner that is no
// entity leaves the script's vector as it was, yet 8 is returned on that path too.
std::uint32_t GetAttachmentPointNative(KThread* t, KObject* owner) {
  std::byte* v = Script::NativeReferenceArg(t, 2, 12);
  const KString* name = Script::NativeStringArg(t, 1);
  if (KEntity* e = OwnerEntity(owner, 80)) {
    KVec3 p;
    e->GetAttachmentPoint(p, name ? name->c_str() : "");
    std::memcpy(v, &p, sizeof p);
  }
  return 8;
}

// r := the reference of the first object named `name` from `first` on.
template <class Next>
void FindByName(std::byte* r, const KString* name, KObjectPtr first, Next next) {
  // Cleared before the search, so a script that finds nothing reads 0 and not an earlier result.
  Script::StoreObjectReference(r, 0);
  const KString empty;
  // A null name is compared as an empty one.
  const KString& wanted = name ? *name : empty;
  for (KObjectPtr o = std::move(first); o; o = next(*o)) {
    if (!KString::Equals(o->Name(), wanted)) continue;
    Script::StoreObjectReference(r, o->ScriptReference());
    return;
  }
}

// Looks through the direct children only, since NextSibling never goes down a level. The owner may
// be any kind of object here, hence a plain null test and not OwnerEntity.
std::uint32_t FindChildNative(KThread* t, KObject* owner) {
  std::byte* r = Script::NativeReferenceArg(t, 2, 4);
  const KString* name = Script::NativeStringArg(t, 1);
  if (owner == nullptr) {
    Log("Native 85: the calling object is missing.\n");
    return 8;
  }
  FindByName(r, name, owner->FirstChild(), [](KObject& o) { return o.NextSibling(); });
  return 8;
}

// The calling object plays no part. The walk starts at the head, where PushFrontOfEntityList links
// new entities, so among equal names the one nearer the head wins.
std::uint32_t FindEntityNative(KThread* t, KObject*) {
  std::byte* r = Script::NativeReferenceArg(t, 2, 4);
  const KString* name = Script::NativeStringArg(t, 1);
  FindByName(r, name, KObjectPtr(KEntityList.Head()),
             [](KObject& o) { return KObjectPtr(static_cast<KEntity&>(o).listLink.next); });
  return 8;
}

// The method and the number are template arguments so that each instance keeps the plain native
// signature RegisterNative takes. Index serves only the log message.
template <void (KEntity::*Action)(), std::uint32_t Index>
std::uint32_t OwnerAction(KThread*, KObject* owner) {
  if (KEntity* e = OwnerEntity(owner, Index)) (e->*Action)();
  return 0;
}

}  // namespace

// A number given here must match the one its native logs: the OwnerEntity argument, the message
// text or the template argument.
void RegisterEntityNatives() {
  Script::RegisterNative(80, &GetAttachmentPointNative);
  Script::RegisterNative(85, &FindChildNative);
  Script::RegisterNative(86, &FindEntityNative);
  Script::RegisterNative(90, &OwnerAction<&KEntity::ResumeScript, 90>);
  Script::RegisterNative(91, &OwnerAction<&KEntity::PauseScript, 91>);
  Script::RegisterNative(92, &OwnerAction<&KEntity::Destroy, 92>);
}

}  // namespace KEngine
