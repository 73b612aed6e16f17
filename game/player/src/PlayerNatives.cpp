// The natives the walking hero's script calls: its surface walker (300-305)
// and whether the story script leaves the player the controls (306).
#include "game/player/PlayerCharacter.h"
#include "game/player/PlayerClasses.h"
#include "game/player/StoryScript.h"
#include "kengine/core/Log.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace fennicks::game {

namespace {

using KEngine::Script::KThread;

// The owner as a player character; any other owner is logged and left alone.
ClassPlayerCharacter* OwnerCharacter(KEngine::KObject* owner, std::uint32_t native) {
  auto* hero = dynamic_cast<ClassPlayerCharacter*>(owner);
  if (hero == nullptr) KEngine::Log("Native %u: the calling object is not a player character.\n", native);
  return hero;
}

// Float argument k from the end; false (logged) when the stack does not hold it.
bool FloatArg(KThread* t, std::uint32_t k, std::uint32_t native, float& out) {
  const std::byte* slot = t->NativeArg(k);
  if (slot == nullptr) {
    KEngine::Log("Native %u: missing arguments.\n", native);
    return false;
  }
  out = KEngine::ArgFloat(slot);
  return true;
}

std::uint32_t WalkerStepNative(KThread* t, KEngine::KObject* owner) {
  float dx = 0, dy = 0;
  ClassPlayerCharacter* hero = OwnerCharacter(owner, 300);
  if (hero != nullptr && FloatArg(t, 2, 300, dx) && FloatArg(t, 1, 300, dy)) hero->WalkerStep(dx, dy);
  return 8;
}

std::uint32_t SaveWalkerNative(KThread*, KEngine::KObject* owner) {
  if (ClassPlayerCharacter* hero = OwnerCharacter(owner, 301)) hero->SaveWalker();
  return 0;
}

std::uint32_t RestoreWalkerNative(KThread*, KEngine::KObject* owner) {
  if (ClassPlayerCharacter* hero = OwnerCharacter(owner, 302)) hero->RestoreWalker();
  return 0;
}

std::uint32_t PlaceWalkerNative(KThread* t, KEngine::KObject* owner) {
  float x = 0, y = 0;
  ClassPlayerCharacter* hero = OwnerCharacter(owner, 305);
  if (hero != nullptr && FloatArg(t, 2, 305, x) && FloatArg(t, 1, 305, y)) hero->PlaceWalker(x, y);
  return 8;
}

// The reference comes from script code: a null word or one outside script
// memory is the virtual machine's fault, as for the engine's natives.
std::uint32_t ArePlayerActionsAllowedNative(KThread* t, KEngine::KObject*) {
  std::byte* result = KEngine::Script::NativeReferenceArg(t, 1, 4);
  KEngine::StoreWord<std::int32_t>(result, StoryControl.suppressPlayerActions ? 0 : 1);
  return 4;
}

}  // namespace

void RegisterPlayerNatives() {
  KEngine::Script::RegisterNative(300, &WalkerStepNative);
  KEngine::Script::RegisterNative(301, &SaveWalkerNative);
  KEngine::Script::RegisterNative(302, &RestoreWalkerNative);
  KEngine::Script::RegisterNative(305, &PlaceWalkerNative);
  KEngine::Script::RegisterNative(306, &ArePlayerActionsAllowedNative);
}

}  // namespace fennicks::game
