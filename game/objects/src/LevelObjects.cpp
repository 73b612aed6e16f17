// Factories of the level object classes and the natives of the two ropes.
// A native acts on the rope whose script called it.
#include "game/objects/LevelObjects.h"

#include "game/objects/Flora.h"
#include "game/objects/HorizontalRope.h"
#include "game/objects/RopeLadder.h"
#include "game/objects/Stripe.h"
#include "game/objects/VertLadder.h"
#include "kengine/core/Log.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace fennicks::game {

using namespace KEngine;
using Script::KThread;

namespace {

float FloatArg(KThread* t, std::uint32_t k) { return ArgFloat(t->NativeArg(k)); }

// The calling object as the class the native belongs to; any other caller
// is logged and left alone.
template <class T>
T* Caller(KObject* owner, std::uint32_t native, const char* className) {
  T* object = dynamic_cast<T*>(owner);
  if (object == nullptr) Log("Native %u: the calling object is not a %s.\n", native, className);
  return object;
}

std::uint32_t GrabNative(KThread* t, KObject* owner) {
  // (vec2 point, float speed): the speed lies nearest the frame base.
  const KVec2 point{FloatArg(t, 3), FloatArg(t, 2)};
  const float speed = FloatArg(t, 1);
  if (auto* ladder = Caller<ClassRopeLadder>(owner, 400, "ClassRopeLadder")) ladder->GrabAt(point, speed);
  return 12;
}

std::uint32_t ReleaseNative(KThread*, KObject* owner) {
  if (auto* ladder = Caller<ClassRopeLadder>(owner, 401, "ClassRopeLadder")) ladder->Release();
  return 0;
}

std::uint32_t DampSwingNative(KThread*, KObject* owner) {
  if (auto* ladder = Caller<ClassRopeLadder>(owner, 402, "ClassRopeLadder")) ladder->DampSwing();
  return 0;
}

std::uint32_t AttachBodyNative(KThread* t, KObject* owner) {
  const float x = FloatArg(t, 2);  // y, the last argument, is not used
  if (auto* rope = Caller<ClassHorizontalRope>(owner, 410, "ClassHorizontalRope")) rope->PlaceBody(x);
  return 8;
}

std::uint32_t DetachBodyNative(KThread*, KObject* owner) {
  if (auto* rope = Caller<ClassHorizontalRope>(owner, 411, "ClassHorizontalRope")) rope->DetachBody();
  return 0;
}

}  // namespace

void RegisterLevelObjectClasses() {
  AddClassFactory("ClassLadder", &MakeNativeObject<ClassLadder>);
  AddClassFactory("ClassVertLadder", &MakeNativeObject<ClassVertLadder>);
  AddClassFactory("ClassRopeLadder", &MakeNativeObject<ClassRopeLadder>);
  AddClassFactory("ClassHorizontalRope", &MakeNativeObject<ClassHorizontalRope>);
  AddClassFactory("ClassFlora", &MakeNativeObject<ClassFlora>);
  AddClassFactory("ClassStripe", &MakeNativeObject<ClassStripe>);
}

void RegisterLevelObjectNatives() {
  Script::RegisterNative(400, &GrabNative);
  Script::RegisterNative(401, &ReleaseNative);
  Script::RegisterNative(402, &DampSwingNative);
  Script::RegisterNative(410, &AttachBodyNative);
  Script::RegisterNative(411, &DetachBodyNative);
}

}  // namespace fennicks::game
