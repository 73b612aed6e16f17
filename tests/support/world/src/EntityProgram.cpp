/*
 * Assembles a small script program in which classes, variables and bytecode are made together.
 * Code addresses are taken from the assembler just before the matching instructions are emitted,
 * so the order of statements here fixes what each function runs. Variable locations are kept in
 * the shared entity layout, which the emitted code uses as operands. A base class is added before
 * the classes that name its index.
 */
#include "fixture/EntityProgram.h"

namespace fixture::world {

using namespace fixture::script;

// Filled by MakeEntityProgram; each call assigns the variable locations again.
EntityLayout entity;

ProgramBuilder MakeEntityProgram(bool withOnDestroy) {
  ProgramBuilder b;
  Assembler& a = b.code;
  b.Program().dataSize = 12;

  ClassDesc object;
  object.name = "ClassObject";
  const std::uint32_t objectIndex = b.AddClass(object);

  ClassDesc e;
  e.name = "ClassEntity";
  e.base = objectIndex;
  // Declares a saved variable on e and returns its location, later used as a self operand.
  auto var = [&e](const char* name, std::uint8_t type) {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.saved = true;
    return e.AddVar(v);
  };
  entity.position = var("Position", TVec3);
  entity.offset = var("Offset", TFloat);
  entity.bStatic = var("bStatic", TBool);
  entity.tag = var("Tag", TString);
  entity.color = var("Color", TVec4);
  entity.ticks = var("Ticks", TInt);
  entity.ref = var("Ref", TObject);
  entity.scratch = var("Scratch", TInt);
  entity.query = var("Query", TString);
  entity.point = var("Point", TVec3);
  auto self = [](std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); };

  // Here() gives the address of the next instruction, so the function starts at the NewString
  // below.
  e.constructor = static_cast<std::int32_t>(e.AddFunc("Construct", kSlotConstruct, a.Here()));
  // Tag and Query get their strings here; the by-reference functions below pass Query to natives.
  a.Emit(Op::NewString, self(entity.tag));
  a.Emit(Op::NewString, self(entity.query));
  a.Return(0);
  if (withOnDestroy) {
    e.AddFunc("OnDestroy", kSlotOnDestroy, a.Here());
    a.Emit(Op::IAdd, Global(kDestroyCount), Global(kDestroyCount), Imm(1));
    a.Return(0);
  }
  // Natives with (address of an own variable, Query).
  auto byReference = [&](const char* name, std::uint32_t slot, std::uint32_t native, std::uint32_t at) {
    e.AddFunc(name, slot, a.Here());
    // Scratch holds the address of the target variable, so whatever it held before is lost on each
    // call.
    a.Emit(Op::AddressOf, self(entity.scratch), self(at));
    a.CallNative(native, {Arg{self(entity.scratch)}, Arg{self(entity.query)}});
    a.Return(0);
  };
  byReference("AttachmentPoint", kSlotAttachmentPoint, 80, entity.point);
  byReference("FindChild", kSlotFindChild, 85, entity.ref);
  byReference("FindEntity", kSlotFindEntity, 86, entity.ref);
  auto plain = [&](const char* name, std::uint32_t slot, std::uint32_t native) {
    e.AddFunc(name, slot, a.Here());
    a.CallNative(native);
    a.Return(0);
  };
  plain("Resume", kSlotResume, 90);
  plain("Pause", kSlotPause, 91);
  plain("DestroySelf", kSlotDestroy, 92);

  // The state counts ticks, one per tick.
  const std::uint32_t run = a.Here();
  // The loop label and the state's entry are the same address. Each pass adds 1 to Ticks and to
  // the global count, then waits, so three passes add 3 to both.
  Label loop = a.NewLabel();
  a.Bind(loop);
  a.Emit(Op::IAdd, self(entity.ticks), self(entity.ticks), Imm(1));
  a.Emit(Op::IAdd, Global(kTickCount), Global(kTickCount), Imm(1));
  a.Wait(ImmF(0.0f));
  a.Jump(loop);
  e.AddState(StateDesc{"Run", 1, run, 0, {}});
  e.initialState = 1;
  const std::uint32_t entityIndex = b.AddClass(e);

  // A copy taken after e was added; clearing the lists leaves it with no variables, functions or
  // states of its own.
  ClassDesc child = e;
  child.name = "ChildEntity";
  child.base = entityIndex;
  child.vars.clear();
  child.funcs.clear();
  child.states.clear();
  child.initialState = 0;  // the base's state
  b.AddClass(child);

  // A plain object with the same variables and native calls, and no state.
  ClassDesc part = e;
  // The copied variables and functions keep the locations in entity and the same code addresses,
  // so the bytecode is shared rather than emitted again.
  part.name = "Part";
  part.base = objectIndex;
  part.states.clear();
  part.initialState = 0;
  b.AddClass(part);
  return b;
}

}  // namespace fixture::world
