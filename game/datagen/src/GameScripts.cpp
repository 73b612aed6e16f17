#include "GameScripts.h"

#include <string>

namespace fennicks::datagen::script {

void ClassDefaults(Kit& k, std::uint32_t cls) {
  HeroDefaults(k, cls);
  ItemDefaults(k, cls);
}

void AddBehaviour(Kit& k, std::uint32_t cls) {
  const std::string& name = k.b.classes[cls].name;
  if (name == "ClassSprite") {
    // The shared event slots, each doing nothing here.
    EventSlots& e = k.events;
    e.onSpawn = k.Func(cls, "OnSpawn");
    k.a.Return(0);
    e.onTouchPlayer = k.Func(cls, "OnTouchPlayer");
    k.a.Return(0);
    e.onTouch = k.Func(cls, "OnTouch");
    k.a.Return(4);
    e.onTouchWall = k.Func(cls, "OnTouchWall");
    k.a.Return(16);
    return;
  }
  AddHeroBehaviour(k, cls);
  AddItemBehaviour(k, cls);
  AddClimbBehaviour(k, cls);
}

void UnlessBit(Kit& k, Operand value, std::int32_t bit, Operand scratch, Label skip) {
  k.a.Emit(Op::BAnd, scratch, value, Imm(bit));
  k.a.JumpIfFalse(scratch, skip);
}

void FindHero(Kit& k, Operand hero, Operand name, Operand scratch, Label none) {
  k.a.CallNative(kFindEntity, {Arg{name}}, hero);
  k.a.Emit(Op::RefToBool, scratch, hero);
  k.a.JumpIfFalse(scratch, none);
}

}  // namespace fennicks::datagen::script
