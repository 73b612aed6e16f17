// What the gameplay scripts of the sample program are written with: the
// program being built, variable offsets found by name through the bases, the
// program's globals, and the slots every sprite class shares.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/script/ProgramBuilder.h"

namespace fennicks::datagen::script {

using namespace fixture::script;

// The sprite events the engine raises by name keep the slot it found in the
// first class that raised them; so every sprite class has them at the same
// slots, declared (doing nothing) on "ClassSprite" and overridden below it.
struct EventSlots {
  std::uint32_t onSpawn = 0, onTouchPlayer = 0, onTouch = 0, onTouchWall = 0;
};

// The hero's functions that level objects call through a reference to it.
struct HeroSlots {
  std::uint32_t respawn = 0, hurt = 0, addArtefact = 0, addSecret = 0, resizeArtefacts = 0;
};

// Engine and game natives the scripts call.
enum Native : std::uint32_t {
  kFindEntity = 86,
  kDestroySelf = 92,
  kPlayClip = 121,  // looping
  kPlaySound = 150,
  kGetSoundLength = 156,
  kWalkerStep = 300,
  kPlaceWalker = 305,
  kCompleteLevel = 311,
  kHudShowTip = 315,
  kHudHideTip = 316,
  kHudRefreshArtefacts = 320,
  kPlayerLostLife = 324,
  kDuckMusic = 327,
  kAddPlayerScore = 331,
  kRopeLadderGrab = 400,
  kRopeLadderRelease = 401,
  kRopeAttach = 410,
  kRopeDetach = 411,
  kCountItem = 414,
  kCountItemCollected = 415,
};

class Kit {
 public:
  explicit Kit(ProgramBuilder& builder) : b(builder), a(builder.code) {}

  ProgramBuilder& b;
  Assembler& a;
  EventSlots events;
  HeroSlots hero;

  std::uint32_t ClassIndex(const std::string& name) const {
    for (std::uint32_t i = 0; i < b.classes.size(); ++i)
      if (b.classes[i].name == name) return i;
    throw std::runtime_error("data program: no class " + name);
  }
  // A variable's offset in the instance data of the class or one of its bases.
  std::uint32_t VarOf(std::uint32_t cls, const std::string& name) const {
    for (std::uint32_t c = cls;; c = b.classes[c].base) {
      for (const VarDesc& v : b.classes[c].vars)
        if (v.name == name) return v.offset;
      if (c == 0 || b.classes[c].base == c) break;
    }
    throw std::runtime_error("data program: no variable " + name + " in " + b.classes[cls].name);
  }
  Operand Var(std::uint32_t cls, const std::string& name) const { return Self(std::int32_t(VarOf(cls, name))); }
  // A program global; the first word of the program's data is the frame time.
  Operand Glob(const std::string& name) const { return Global(std::int32_t(VarOf(0, name))); }
  static Operand FrameTime() { return Global(0); }

  // A function of the class at a fresh slot, or at the given one, with
  // `localBytes` of locals (Assembler::Local) after its frame header.
  std::uint32_t Func(std::uint32_t cls, const std::string& name, std::int32_t slot = -1,
                     std::uint32_t localBytes = 0) {
    ClassDesc& c = b.Class(cls);
    const std::uint32_t s = slot >= 0 ? std::uint32_t(slot) : std::max<std::uint32_t>(c.functionSlots, 1);
    return c.AddFunc(name, s, a.Here(), Assembler::FunctionFrame(localBytes));
  }
  // A state entered when the object is made, whose code the engine resumes
  // every frame: the body runs once per frame (see Loop).
  void InitialState(std::uint32_t cls, const std::string& name) {
    ClassDesc& c = b.Class(cls);
    const std::uint32_t slot = std::max<std::uint32_t>(c.stateSlots, 1);
    c.AddState(StateDesc{name, slot, a.Here(), 0, {}});
    c.initialState = slot;
  }
  // Ends a per-frame body: wait for the next frame, then run it again.
  void NextFrame(Label top) {
    a.Wait(ImmF(0.0f));
    a.Jump(top);
  }
};

}  // namespace fennicks::datagen::script
