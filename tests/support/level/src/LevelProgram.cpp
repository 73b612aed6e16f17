/*
 * Builds a script program whose functions do nothing but call engine natives, so that a test can
 * drive each native through a script object. The test writes arguments into the object's
 * variables, calls a function by its slot and reads the result from another variable. CallerClass
 * makes such classes on different bases, and the globals caller and levelInfo hold the variable
 * offsets. Both are filled while MakeLevelProgram runs, on top of the sprite program.
 */
#include "fixture/level/LevelProgram.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixture/sprite/SpriteProgram.h"

namespace fixture::level {

using namespace fixture::script;

// One layout serves all the caller classes, so a test can use the same offsets whichever kind of
// object it holds.
CallerLayout caller;
LevelInfoLayout levelInfo;

namespace {

// An unknown name gives 0, the same as the first class, so the names asked for must exist in the
// sprite program.
std::uint32_t IndexOf(const ProgramBuilder& b, const std::string& name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  return 0;
}

std::uint32_t Var(ClassDesc& c, const char* name, std::uint8_t type, std::uint32_t count = 1) {
  VarDesc v;
  v.name = name;
  v.type = type;
  v.count = count;
  v.saved = true;
  return c.AddVar(v);
}

Operand At(std::uint32_t offset) { return Self(static_cast<std::int32_t>(offset)); }

// A class derived from `base` whose functions call the natives.
ClassDesc CallerClass(ProgramBuilder& b, const char* name, std::uint32_t base, bool declareVars) {
  Assembler& a = b.code;
  const ClassDesc& parent = b.Class(base);
  ClassDesc c;
  c.name = name;
  c.base = base;
  // New variables are placed after the parent's data and new functions count on from its slots, so
  // these sizes must be set before the first Var or AddFunc.
  c.dataSize = parent.dataSize;
  c.functionSlots = parent.functionSlots;
  c.stateSlots = parent.stateSlots;
  // With declareVars false the offsets are read from caller as an earlier call left them, so the
  // class that declares the variables has to be built first.
  CallerLayout& l = caller;
  if (declareVars) {
    l.name = Var(c, "Name", TString);
    l.x = Var(c, "X", TFloat);
    l.y = Var(c, "Y", TFloat);
    l.z = Var(c, "Z", TFloat);
    l.a = Var(c, "A", TFloat);
    l.b = Var(c, "B", TFloat);
    l.c = Var(c, "C", TFloat);
    l.d = Var(c, "D", TFloat);
    l.index = Var(c, "Index", TInt);
    l.mask = Var(c, "Mask", TInt);
    l.level = Var(c, "Level", TFloat);
    l.intOut = Var(c, "IntOut", TInt);
    l.floatOut = Var(c, "FloatOut", TFloat);
    l.boolOut = Var(c, "BoolOut", TBool);
    l.objOut = Var(c, "ObjOut", TObject);
    l.push = Var(c, "Push", TVec2);
    l.scratch = Var(c, "Scratch", TInt);
  }
  // The holders of every string variable up the chain, and the own Name.
  c.constructor = static_cast<std::int32_t>(c.AddFunc("Construct", 1, a.Here()));
  // Climbs from the parent and stops after a class whose base is 0, so class 0 is not reached from
  // a subclass. The new class is not in the program yet, which is why its Name is added separately
  // below.
  for (const ClassDesc* k = &parent;; k = &b.Class(k->base)) {
    for (const VarDesc& v : k->vars)
      if (v.type == TString && v.count == 1) a.Emit(Op::NewString, At(v.offset));
    if (k->base == 0) break;
  }
  a.Emit(Op::NewString, At(l.name));
  a.Return(0);

  // Adds one function that passes the variables at the given offsets to a native, stores any
  // result in the variable at result, and returns. For example, slot kGroundHeight becomes
  // "Native130", which reads X and Y and writes FloatOut.
  const auto f = [&](std::uint32_t slot, std::uint32_t native, std::vector<std::uint32_t> args,
                     std::optional<std::uint32_t> result = {}) {
    c.AddFunc("Native" + std::to_string(native), slot, a.Here());
    std::vector<Arg> operands;
    for (std::uint32_t at : args) operands.push_back(Arg{At(at)});
    std::optional<Operand> r;
    // Without a result offset r stays empty, and the native is called as one that returns nothing
    // to the script.
    if (result) r = At(*result);
    a.CallNative(native, std::move(operands), r);
    a.Return(0);
  };
  f(kSpawnObject, 100, {l.name, l.x, l.y, l.z}, l.objOut);
  f(kSpawnPrefab, 101, {l.name, l.x, l.y, l.z}, l.objOut);
  f(kSetTarget, 105, {l.a, l.b, l.c, l.d});
  f(kClearTarget, 106, {});
  f(kPlayOnce, 120, {l.index});
  f(kPlayLoop, 121, {l.index});
  f(kSetAnimTime, 122, {l.x});
  f(kGetAnimTime, 123, {}, l.floatOut);
  f(kNop, 124, {});
  f(kSetAnimSpeed, 125, {l.x});
  f(kAnimProgress, 126, {}, l.floatOut);
  f(kClipFrameCount, 127, {l.index}, l.intOut);
  f(kClipInfo, 128, {l.index}, l.intOut);
  f(kGroundHeight, 130, {l.x, l.y}, l.floatOut);
  f(kAddSegment, 135, {}, l.intOut);
  f(kSetSegment, 136, {l.index, l.a, l.b, l.c, l.d});
  f(kRemoveSegment, 137, {l.index});
  // The push vector goes by address.
  c.AddFunc("Native140", kTestCollision, a.Here());
  // Scratch receives the address of Push and is then passed as the first argument, so the native
  // can reach the vector itself and not just a copy of its value.
  a.Emit(Op::AddressOf, At(l.scratch), At(l.push));
  a.CallNative(140, {Arg{At(l.scratch)}, Arg{At(l.mask)}}, At(l.boolOut));
  a.Return(0);
  f(kPreloadSound, 149, {l.name});
  f(kPlaySound, 150, {l.name});
  f(kPlaySoundLoop, 151, {l.name});
  f(kStopLoopSounds, 152, {});
  f(kPlaySoundVolume, 153, {l.name, l.level});
  f(kPlaySoundVolumeLoop, 154, {l.name, l.level});
  f(kDuckMusic, 155, {l.level});
  f(kSoundLength, 156, {l.name}, l.floatOut);
  f(kResumeEmission, 170, {});
  f(kPauseEmission, 171, {});
  return c;
}

}  // namespace

ProgramBuilder MakeLevelProgram(std::uint32_t externals) {
  ProgramBuilder b = fixture::sprite::MakeSpriteProgram(/*touchEvents=*/false);
  b.externals = externals;
  const std::uint32_t objectIndex = IndexOf(b, "ClassObject");
  const std::uint32_t entityIndex = IndexOf(b, "ClassEntity");
  const std::uint32_t spriteIndex = IndexOf(b, "ClassSprite");

  ClassDesc info;
  info.name = "ClassLevelInfo";
  info.base = objectIndex;
  // Starts the level info's variables after the data inherited from the object class.
  info.dataSize = b.Class(objectIndex).dataSize;
  levelInfo.scaleZ = Var(info, "ScaleZ", TFloat);
  levelInfo.shiftObjects = Var(info, "ShiftObjects", TFloat, 2);
  levelInfo.min = Var(info, "Min", TVec2);
  levelInfo.max = Var(info, "Max", TVec2);
  b.AddClass(info);

  // World classes with nothing of their own: the natives read what they lack
  // as defaults.
  std::uint32_t particleIndex = 0;
  // ClassParticleSystem must stay first, since the index of the first class added here becomes the
  // base of Emitter.
  for (const char* name : {"ClassParticleSystem", "ClassModel", "ClassLand", "ClassEdging"}) {
    ClassDesc c;
    c.name = name;
    c.base = entityIndex;
    c.dataSize = b.Class(entityIndex).dataSize;
    c.functionSlots = b.Class(entityIndex).functionSlots;
    c.stateSlots = b.Class(entityIndex).stateSlots;
    const std::uint32_t index = b.AddClass(c);
    // Zero can mean "not set yet" because the program already has classes, so no class added here
    // gets index 0.
    if (particleIndex == 0) particleIndex = index;
  }

  // The sprite caller declares the variables; the other two take its layout
  // over as their own (same offsets, same data size).
  ClassDesc scripted = CallerClass(b, "Scripted", spriteIndex, true);
  // Copied out before the move below, which may leave scripted empty.
  const std::vector<VarDesc> vars = scripted.vars;
  const std::uint32_t dataSize = scripted.dataSize;
  b.AddClass(std::move(scripted));
  // The shared offsets begin where the sprite's data ends, so Gadget and Emitter may carry unused
  // bytes between their base's data and Name.
  for (auto [name, base] : {std::pair{"Gadget", objectIndex}, std::pair{"Emitter", particleIndex}}) {
    ClassDesc c = CallerClass(b, name, base, false);
    c.vars = vars;
    // Replaces the size taken from the base, which would be too small to hold the variables just
    // adopted.
    c.dataSize = dataSize;
    b.AddClass(std::move(c));
  }

  // A class with no native factory anywhere up its chain.
  ClassDesc loose;
  loose.name = "Loose";
  b.AddClass(loose);
  return b;
}

}  // namespace fixture::level
