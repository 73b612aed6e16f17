#include "GameScripts.h"

#include <string>

namespace fennicks::datagen::script {

void ClassDefaults(Kit& k, std::uint32_t cls) {
  HeroDefaults(k, cls);
  ItemDefaults(k, cls);
}

void AddBehaviour(Kit& k, std::uint32_t cls) {
  const std::string& name = k.b.classes[cls].name;
  if (name == "ClassEntity") {
    // The engine finds "OnDestroy" in the class of the first entity destroyed
    // and calls that slot on every later one: declared here, before any
    // entity class copies the slots, it has the same slot in all of them.
    k.Func(cls, "OnDestroy");
    k.a.Return(0);
    return;
  }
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

void Nudge(Kit& k, Operand actions, std::int32_t less, std::int32_t more, Operand scratch, Operand value,
           Operand amount) {
  Label notLess = k.a.NewLabel(), notMore = k.a.NewLabel();
  UnlessBit(k, actions, less, scratch, notLess);
  k.a.Emit(Op::FSub, value, value, amount);
  k.a.Bind(notLess);
  UnlessBit(k, actions, more, scratch, notMore);
  k.a.Emit(Op::FAdd, value, value, amount);
  k.a.Bind(notMore);
}

void FindHero(Kit& k, Operand hero, Operand name, Operand scratch, Label none) {
  k.a.CallNative(kFindEntity, {Arg{name}}, hero);
  k.a.Emit(Op::RefToBool, scratch, hero);
  k.a.JumpIfFalse(scratch, none);
}

}  // namespace fennicks::datagen::script
