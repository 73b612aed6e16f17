/*
 * Builds a small script program with a root class, a material base holding shared settings, and
 * two derived classes: one with a single texture, one with an array of stages. Structs and base
 * classes are added first because later declarations refer to them by index. All bytecode goes
 * into one assembler, and each function is registered at the current position just before its
 * instructions are emitted, so those two steps must stay together. StageText stands apart and
 * formats one stage as text.
 */
#include "fixture/material/MaterialProgram.h"

#include <sstream>

#include "fixture/TextObjectWriter.h"

namespace fixture::material {

using namespace fixture::script;

ProgramBuilder MakeMaterialProgram(ProgramOptions options) {
  ProgramBuilder b;
  Assembler& a = b.code;
  ClassDesc& prog = b.Program();
  prog.dataSize = 8;

  const std::uint32_t keyStruct =
      b.AddStruct(StructDesc{"Key", {{"A", TInt, 0, 1, -1, 0}, {"B", TInt, 0, 1, -1, 4}, {"V", TFloat, 0, 3, -1, 8}}});
  // The last number of each field is a byte offset laid out by hand: P covers 12 to 24, M 24 to
  // 48, R 48 to 64, and Keys the final 4 bytes. A layout change must also reach kStageBytes and
  // the 4 that ResizeStages adds to find Texture.
  const std::uint32_t stageStruct = b.AddStruct(StructDesc{"Stage",
                                                           {{"BlendMode", TInt, 0, 1, -1, 0},
                                                            {"Texture", TString, 0, 1, -1, 4},
                                                            {"W1", TInt, 0, 1, -1, 8},
                                                            {"P", TFloat, 0, 3, -1, 12},
                                                            {"M", TFloat, 0, 6, -1, 24},
                                                            {"R", TFloat, 0, 4, -1, 48},
                                                            {"Keys", TStruct, keyStruct, 0, -1, 64}}});
  constexpr std::int32_t kStageBytes = 68;

  // Resizes Stages (address, count) and gives each new element its texture
  // name holder, as the compiled program does.
  prog.AddFunc("ResizeStages", 0, a.Here(), Assembler::FunctionFrame(8));
  {
    // This operand reads through the array variable's address on each use, so the additions below
    // see the base left by ArrayResize even if the elements moved.
    const Operand array = Ind(Assembler::ArgFromEnd(2));
    const Operand count = Assembler::ArgFromEnd(1);
    const Operand i = Assembler::Local(0), at = Assembler::Local(4);
    // The old length is read before the resize and becomes the first index, so existing strings
    // are left alone. Growing from 1 to 3 visits elements 1 and 2; shrinking skips the loop.
    a.Emit(Op::ArrayLength, i, array);
    a.Emit(Op::ArrayResize, array, count, Imm(kStageBytes));
    Label loop = a.NewLabel(), done = a.NewLabel();
    a.Bind(loop);
    a.Emit(Op::ILt, at, i, count);
    a.JumpIfFalse(at, done);
    // For i = 2 the address is 2 * 68 + 4 = 140 bytes past the array's base.
    a.Emit(Op::IMul, at, i, Imm(kStageBytes));
    a.Emit(Op::IAdd, at, at, array);
    a.Emit(Op::IAdd, at, at, Imm(4));
    a.Emit(Op::NewString, Ind(at));
    a.Emit(Op::IAdd, i, i, Imm(1));
    a.Jump(loop);
    a.Bind(done);
    a.Return(8);
  }

  ClassDesc object;
  object.name = "ClassObject";
  const std::uint32_t objectIndex = b.AddClass(object);

  ClassDesc base;
  base.name = "ClassMaterial";
  base.base = objectIndex;
  auto var = [](ClassDesc& c, const char* name, std::uint8_t type, std::uint32_t count = 1,
                std::uint32_t typeIndex = 0, std::int32_t resizeSlot = -1, std::uint32_t elementSize = 4) {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.count = count;
    v.typeIndex = typeIndex;
    v.resizeSlot = resizeSlot;
    v.saved = true;
    return static_cast<std::int32_t>(c.AddVar(v, elementSize));
  };
  var(base, "bTwoSided", TBool);
  const std::int32_t sortFaces = var(base, "bSortFaces", TBool);
  var(base, "bNoDepthTest", TBool);
  const std::int32_t noDepthWrite = var(base, "bNoDepthWrite", TBool);
  var(base, "bAlphaTest", TBool);
  const std::int32_t alphaRef = var(base, "fAlphaRef", TFloat);
  var(base, "bForceFog", TBool);
  const std::int32_t fog = var(base, "FogColor", TVec4);
  var(base, "DepthOffset", TInt);
  const std::uint32_t baseIndex = b.AddClass(base);

  // Each class's constructor sets the shared defaults (only a class's own
  // constructor runs).
  auto defaults = [&] {
    a.Emit(Op::Move, Self(sortFaces), Imm(1));
    a.Emit(Op::Move, Self(noDepthWrite), Imm(1));
    a.Emit(Op::Move, Self(alphaRef), ImmF(kDefaultAlphaRef));
    a.Emit(Op::Move, Self(fog), ImmF(0.25f));
    a.Emit(Op::Move, Self(fog + 4), ImmF(0.5f));
    a.Emit(Op::Move, Self(fog + 8), ImmF(0.75f));
    a.Emit(Op::Move, Self(fog + 12), ImmF(1.0f));
  };

  // The copy keeps the base's dataSize, so new variables are placed after the inherited ones.
  // Clearing vars avoids declaring those a second time.
  ClassDesc texture = base;
  texture.name = "ClassTexture";
  texture.base = baseIndex;
  texture.vars.clear();
  // The mistyped variant declares Texture as an integer and creates no string for it. Both
  // branches leave the constructor open; the Return after them ends it.
  if (options.mistypedTexture) {
    var(texture, "Texture", TInt);
    texture.constructor = static_cast<std::int32_t>(texture.AddFunc("Construct", 1, a.Here()));
    defaults();
  } else {
    const std::int32_t name = var(texture, "Texture", TString);
    var(texture, "BlendMode", TInt);
    texture.constructor = static_cast<std::int32_t>(texture.AddFunc("Construct", 1, a.Here()));
    defaults();
    a.Emit(Op::NewString, Self(name));
  }
  a.Return(0);
  b.AddClass(texture);

  ClassDesc multi = base;
  multi.name = "ClassMultilayer";
  multi.base = baseIndex;
  multi.vars.clear();
  // The last 0 before the element size is the slot where ResizeStages was registered.
  var(multi, "Stages", TStruct, 0, stageStruct, 0, kStageBytes);
  multi.constructor = static_cast<std::int32_t>(multi.AddFunc("Construct", 1, a.Here()));
  defaults();
  a.Return(0);
  b.AddClass(multi);
  return b;
}

// The rest argument goes in unchanged before the closing brace, so it must bring its own
// semicolons and final newline.
std::string StageText(int blendMode, const std::string& texture, const std::string& rest) {
  std::ostringstream s;
  s << "{\nBlendMode = " << blendMode << ";\nTexture = " << fixture::Quote(texture) << ";\n" << rest << "}";
  return s.str();
}

}  // namespace fixture::material
