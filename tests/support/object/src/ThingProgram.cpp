/*
 * Builds a script program whose Thing class has variables of many types, along with a subclass and
 * a few minimal classes. The offsets of Thing's variables are stored in the global thing, so they
 * are usable only after MakeThingProgram has run. Constructor and exit code increase counters in
 * the program's global data, which lets a caller count both events.
 */
#include "fixture/ThingProgram.h"

namespace fixture::object {

using namespace fixture::script;

ThingLayout thing;

ProgramBuilder MakeThingProgram() {
  ProgramBuilder b;
  Assembler& a = b.code;
  ClassDesc& prog = b.Program();
  prog.dataSize = 12;
  // Resize functions: (address of the array variable, new count).
  auto resize = [&](const std::string& name, std::uint32_t slot, std::int32_t elementSize) {
    prog.AddFunc(name, slot, a.Here());
    a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(elementSize));
    a.Return(8);
  };
  resize("ResizeInts", 0, 4);
  resize("ResizeBoxes", 1, static_cast<std::int32_t>(kBoxSize));
  // A resize function that leaves the array as it is.
  prog.AddFunc("KeepSize", 2, a.Here());
  a.Return(8);

  // Width takes bytes 0 to 4, Size two floats up to 12, and Tags two integers up to 20.
  const std::uint32_t boxStruct = b.AddStruct(StructDesc{
      "Box", {{"Width", TInt, 0, 1, -1, 0}, {"Size", TVec2, 0, 1, -1, 4}, {"Tags", TInt, 0, 2, -1, 12}}});
  const std::uint32_t modeEnum = b.AddEnum(EnumDesc{"EMode", {"Idle", "Run", "Jump"}});

  ClassDesc object;
  object.name = "ClassObject";
  const std::uint32_t objectIndex = b.AddClass(object);

  ClassDesc t;
  t.name = "Thing";
  t.base = objectIndex;
  // Adds to t alone and returns the variable's byte offset.
  auto var = [&](const char* name, std::uint8_t type, std::uint32_t count = 1, std::uint32_t typeIndex = 0,
                 std::int32_t resizeSlot = -1, std::uint32_t elementSize = 4) {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.count = count;
    v.typeIndex = typeIndex;
    v.resizeSlot = resizeSlot;
    v.saved = true;
    return t.AddVar(v, elementSize);
  };
  thing.flag = var("Flag", TBool);
  thing.count = var("Count", TInt);
  thing.speed = var("Speed", TFloat);
  thing.label = var("Label", TString);
  thing.mode = var("Mode", TEnum, 1, modeEnum);
  thing.box = var("Box", TStruct, 1, boxStruct, -1, kBoxSize);
  thing.target = var("Target", TObject);
  thing.pos = var("Pos", TVec2);
  thing.dir = var("Dir", TVec3);
  thing.color = var("Color", TVec4);
  thing.fixed = var("Fixed", TInt, 4);
  // The final argument names the resize slot: Dyn uses ResizeInts in 0, Boxes ResizeBoxes in 1,
  // and Short KeepSize in 2, so a request to resize Short changes nothing.
  thing.dyn = var("Dyn", TInt, 0, 0, 0);
  thing.boxes = var("Boxes", TStruct, 0, boxStruct, 1, kBoxSize);
  thing.part = var("Part", TInt);
  thing.shortArr = var("Short", TInt, 0, 0, 2);
  // Read after the last variable is added, so that it covers them all.
  thing.size = t.dataSize;
  // Constructor: the string holder, and a count of constructions.
  t.constructor = static_cast<std::int32_t>(t.AddFunc("Construct", 1, a.Here()));
  a.Emit(Op::NewString, Self(static_cast<std::int32_t>(thing.label)));
  a.Emit(Op::IAdd, Global(kConstructCount), Global(kConstructCount), Imm(1));
  a.Return(0);
  t.exitFunction = static_cast<std::int32_t>(t.AddFunc("Exit", 2, a.Here()));
  a.Emit(Op::IAdd, Global(kExitCount), Global(kExitCount), Imm(1));
  a.Return(0);
  const std::uint32_t thingIndex = b.AddClass(t);

  // The copy keeps Thing's dataSize, constructor and exitFunction, while its variables and
  // functions are cleared because they belong to the base.
  ClassDesc sub = t;
  sub.name = "SubThing";
  sub.base = thingIndex;
  sub.vars.clear();
  sub.funcs.clear();
  b.AddClass(sub);

  // Has no base class, unlike the others declared here.
  ClassDesc bare;
  bare.name = "Bare";
  b.AddClass(bare);

  ClassDesc part;
  part.name = "Part";
  part.base = objectIndex;
  b.AddClass(part);

  // Its constructor calls a native nobody binds, which throws.
  ClassDesc faulty;
  faulty.name = "Faulty";
  faulty.base = objectIndex;
  faulty.constructor = static_cast<std::int32_t>(faulty.AddFunc("Construct", 1, a.Here()));
  a.CallNative(kUnboundNative);
  a.Return(0);
  b.AddClass(faulty);
  return b;
}


}  // namespace fixture::object
