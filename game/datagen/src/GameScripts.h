// The gameplay scripts of the sample program, added class by class while the
// program's classes are declared (a class's functions must exist before any
// child copies its slot count).
#pragma once
#include <cstdint>

#include "ScriptKit.h"

namespace fennicks::datagen::script {

// Constructor code after the string holders and the shared defaults.
void ClassDefaults(Kit& k, std::uint32_t cls);
// Functions and states of the class, right after it is declared.
void AddBehaviour(Kit& k, std::uint32_t cls);

// By family, each in its own file.
void HeroDefaults(Kit& k, std::uint32_t cls);
void AddHeroBehaviour(Kit& k, std::uint32_t cls);
void ItemDefaults(Kit& k, std::uint32_t cls);
void AddItemBehaviour(Kit& k, std::uint32_t cls);
void AddClimbBehaviour(Kit& k, std::uint32_t cls);

// Small pieces of code the families share.
// Jumps to `skip` unless the int at `value` has the bit.
void UnlessBit(Kit& k, Operand value, std::int32_t bit, Operand scratch, Label skip);
// value -= amount with the `less` bit of the actions, value += amount with
// the `more` bit (both: no change); floats.
void Nudge(Kit& k, Operand actions, std::int32_t less, std::int32_t more, Operand scratch, Operand value,
           Operand amount);
// The object's reference to the hero "MainHero" into `hero` (a TObject
// variable), found through `name` (a string variable holding that name);
// jumps to `none` when there is no hero.
void FindHero(Kit& k, Operand hero, Operand name, Operand scratch, Label none);

}  // namespace fennicks::datagen::script
