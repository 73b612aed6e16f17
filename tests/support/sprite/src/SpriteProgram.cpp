/*
 * Builds a script program with entity and sprite classes on top of the material program, writes it
 * to a folder and loads it with the native classes behind it. While assembling, it stores the
 * offset of each variable in spriteVars, so MakeSpriteProgram has to run before those offsets are
 * used. The sprite's touch functions call a native that passes each event to RecordTouch, which
 * keeps it or folds it into a digest. UnloadSpriteScripts clears the recorded events and the
 * engine's loaded state.
 */
#include "fixture/sprite/SpriteProgram.h"

#include <bit>
#include <sstream>

#include "fixture/TextObjectWriter.h"
#include "fixture/material/MaterialProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"

namespace fixture::sprite {

using namespace fixture::script;

SpriteLayout spriteVars;
std::vector<TouchEvent> touchEvents;
// When false, events are only counted and mixed into touchEventDigest, so a long run does not fill
// memory.
bool keepTouchEvents = true;
std::size_t touchEventCount = 0;
std::uint64_t touchEventDigest = 0;
std::function<void(const TouchEvent&)> onTouchEvent;

namespace {

constexpr std::int32_t kRecordBytes = 28;  // int, vec2, vec2, float, string
// Names the Program class function that CompoundBV gives as its resize slot, so both uses must
// agree.
constexpr std::uint32_t kResizeCompoundSlot = 3;

// Arguments are numbered from the last one back: the kind, pushed first, is 6 and the final value
// is 1. The returned 24 is the size of the six 4-byte arguments.
std::uint32_t RecordTouch(KEngine::Script::KThread* thread, KEngine::KObject* owner) {
  TouchEvent e;
  e.sprite = owner;
  e.kind = KEngine::ArgInt(thread->NativeArg(6));
  e.other = KEngine::LoadWord<KEngine::ScriptWord>(thread->NativeArg(5));
  for (std::uint32_t k = 0; k < 4; ++k) e.values[k] = KEngine::ArgFloat(thread->NativeArg(4 - k));
  ++touchEventCount;
  if (keepTouchEvents) {
    touchEvents.push_back(e);
  } else {
    // The sprite's address is part of the hash, so digests compare only between runs that place
    // their objects at the same addresses.
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(e.sprite) ^ (std::uint64_t{std::uint32_t(e.kind)} << 32) ^ e.other;
    for (float v : e.values) h = h * 31 + std::bit_cast<std::uint32_t>(v);
    // The earlier digest is multiplied before the new hash is added, so the order of events
    // matters.
    touchEventDigest = touchEventDigest * 1099511628211ull + h;
  }
  if (onTouchEvent) onTouchEvent(e);
  return 24;
}

}  // namespace

ProgramBuilder MakeSpriteProgram(bool touchEvents) {
  ProgramBuilder b = fixture::material::MakeMaterialProgram();
  Assembler& a = b.code;
  ClassDesc& prog = b.Program();
  // The Program data ends with the word that counts spawns.
  prog.dataSize = kSpawnCount + 4;

  // The fields are packed without gaps, 4 + 8 + 8 + 4 + 4 bytes, which gives kRecordBytes.
  const std::uint32_t record = b.AddStruct(StructDesc{"CompoundVolumeRecord",
                                                      {{"Kind", TInt, 0, 1, -1, 0},
                                                       {"Min", TVec2, 0, 1, -1, 4},
                                                       {"Max", TVec2, 0, 1, -1, 12},
                                                       {"Radius", TFloat, 0, 1, -1, 20},
                                                       {"Tag", TString, 0, 1, -1, 24}}});
  // Resizes CompoundBV (address, count) and gives each new element its tag
  // name holder, as the compiled program does.
  prog.AddFunc("ResizeCompound", kResizeCompoundSlot, a.Here(), Assembler::FunctionFrame(8));
  {
    // The argument holds the address of the array variable, so the variable is reached through it.
    const Operand array = Ind(Assembler::ArgFromEnd(2));
    const Operand count = Assembler::ArgFromEnd(1);
    const Operand i = Assembler::Local(0), at = Assembler::Local(4);
    // The old length has to be read before the resize, as it is where the loop starts. Growing
    // from 2 to 4 visits elements 2 and 3, and shrinking visits none.
    a.Emit(Op::ArrayLength, i, array);
    a.Emit(Op::ArrayResize, array, count, Imm(kRecordBytes));
    Label loop = a.NewLabel(), done = a.NewLabel();
    a.Bind(loop);
    // The local at serves first as the loop condition and then as the address being computed.
    a.Emit(Op::ILt, at, i, count);
    a.JumpIfFalse(at, done);
    a.Emit(Op::IMul, at, i, Imm(kRecordBytes));
    a.Emit(Op::IAdd, at, at, array);
    // 24 is the offset of Tag in the record, so for element 2 the holder lies 2 * 28 + 24 = 80
    // bytes past the start of the array.
    a.Emit(Op::IAdd, at, at, Imm(24));
    a.Emit(Op::NewString, Ind(at));
    a.Emit(Op::IAdd, i, i, Imm(1));
    a.Jump(loop);
    a.Bind(done);
    a.Return(8);
  }

  std::uint32_t objectIndex = 0;
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == "ClassObject") objectIndex = i;

  auto var = [](ClassDesc& c, const char* name, std::uint8_t type, std::uint32_t count = 1,
                std::uint32_t typeIndex = 0, std::int32_t resizeSlot = -1, std::uint32_t elementSize = 4) {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.count = count;
    v.typeIndex = typeIndex;
    v.resizeSlot = resizeSlot;
    v.saved = true;
    return c.AddVar(v, elementSize);
  };
  auto self = [](std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); };

  ClassDesc e;
  e.name = "ClassEntity";
  e.base = objectIndex;
  SpriteLayout& s = spriteVars;
  s.position = var(e, "Position", TVec3);
  s.offset = var(e, "Offset", TFloat);
  s.bStatic = var(e, "bStatic", TBool);
  s.tag = var(e, "Tag", TString);
  s.color = var(e, "Color", TVec4);
  // The entry is the index of the next instruction, so a function is added just before its code is
  // emitted.
  e.constructor = static_cast<std::int32_t>(e.AddFunc("Construct", 1, a.Here()));
  a.Emit(Op::NewString, self(s.tag));
  a.Return(0);
  const std::uint32_t entityIndex = b.AddClass(e);

  ClassDesc sp;
  sp.name = "ClassSprite";
  sp.base = entityIndex;
  // The sprite's own variables start after the entity's, so the entity offsets hold for sprites
  // too.
  sp.dataSize = e.dataSize;
  s.material = var(sp, "Material", TString);
  s.angle = var(sp, "Angle", TFloat);
  s.scale = var(sp, "Scale", TFloat);
  s.flipHorizontal = var(sp, "bFlipHorizontal", TBool);
  s.flipVertical = var(sp, "bFlipVertical", TBool);
  s.hidden = var(sp, "bHidden", TBool);
  s.imageOffset = var(sp, "ImageOffset", TVec2);
  s.endOfAnim = var(sp, "bEndOfAnim", TBool);
  s.bv = var(sp, "bv", TInt);
  s.bvMin = var(sp, "bvMin", TVec2);
  s.bvMax = var(sp, "bvMax", TVec2);
  s.bvRadius = var(sp, "bvRadius", TFloat);
  // With a count of 0 this takes one word in the sprite; the record size does not enlarge the
  // object.
  s.compound = var(sp, "CompoundBV", TStruct, 0, record, kResizeCompoundSlot, kRecordBytes);
  s.touchWalls = var(sp, "bTouchWalls", TBool);
  s.touchPlayer = var(sp, "bTouchPlayer", TBool);
  s.touchEntities = var(sp, "bTouchEntities", TBool);
  s.spawns = var(sp, "Spawns", TInt);
  // Only a class's own constructor runs: the entity's holders are made here too.
  sp.constructor = static_cast<std::int32_t>(sp.AddFunc("Construct", 1, a.Here()));
  a.Emit(Op::NewString, self(s.tag));
  a.Emit(Op::NewString, self(s.material));
  a.Return(0);
  sp.AddFunc("OnSpawn", 2, a.Here());
  // Counts spawns both in the sprite and over the whole program.
  a.Emit(Op::IAdd, self(s.spawns), self(s.spawns), Imm(1));
  a.Emit(Op::IAdd, Global(kSpawnCount), Global(kSpawnCount), Imm(1));
  a.Return(0);
  const Operand zero = ImmF(0.0f);
  if (touchEvents) {
    sp.AddFunc("OnTouchWall", 3, a.Here());  // (vec2 hit, vec2 normal)
    // The two vec2 arguments are passed on as four single words in their original order, hit
    // first, then normal. Return(16) matches their size.
    a.CallNative(kTouchNative, {{Imm(kTouchWall)},
                                {Imm(0)},
                                {Assembler::ArgFromEnd(4)},
                                {Assembler::ArgFromEnd(3)},
                                {Assembler::ArgFromEnd(2)},
                                {Assembler::ArgFromEnd(1)}});
    a.Return(16);
    sp.AddFunc("OnTouchPlayer", 4, a.Here());
    // Zeros fill the unused places, because RecordTouch reads six arguments for any kind of touch.
    a.CallNative(kTouchNative, {{Imm(kTouchPlayer)}, {Imm(0)}, {zero}, {zero}, {zero}, {zero}});
    a.Return(0);
    sp.AddFunc("OnTouch", 5, a.Here());  // (object other)
    a.CallNative(kTouchNative, {{Imm(kTouchOther)}, {Assembler::ArgFromEnd(1)}, {zero}, {zero}, {zero}, {zero}});
    a.Return(4);
  }
  const std::uint32_t spriteIndex = b.AddClass(sp);

  // The copy keeps the sprite's data size, slot counts and constructor. The variables and
  // functions are cleared as they belong to the base, but Construct is added again with the
  // sprite's code, which is its first function.
  ClassDesc critter = sp;
  critter.name = "Critter";
  critter.base = spriteIndex;
  critter.vars.clear();
  critter.funcs.clear();
  critter.AddFunc("Construct", 1, sp.funcs[0].entry);
  b.AddClass(critter);
  return b;
}

bool LoadSpriteScripts(const std::filesystem::path& folder) {
  return LoadSpriteScripts(folder, MakeSpriteProgram(), nullptr);
}

// The program is taken by value because Build interns names into it. moreClasses may be null;
// otherwise it runs after the factories for entity and sprite are added.
bool LoadSpriteScripts(const std::filesystem::path& folder, ProgramBuilder program, void (*moreClasses)()) {
  const std::vector<std::uint8_t> bytes = program.Build();
  fixtures::WriteFileBytes(folder / "Scripts.prg", std::string(bytes.begin(), bytes.end()));
  using namespace KEngine;
  return LoadScripts(
      [moreClasses] {
        RegisterBaseClassFactories();
        RegisterMaterialClassFactories();
        AddClassFactory("ClassEntity", &MakeNativeObject<KEntity>);
        AddClassFactory("ClassSprite", &MakeNativeObject<KSprite>);
        if (moreClasses != nullptr) moreClasses();
      },
      [] { RegisterTouchRecorder(); });
}

void RegisterTouchRecorder() { KEngine::Script::RegisterNative(kTouchNative, &RecordTouch); }

// An object without a live script thread gives 0.
KEngine::ScriptWord ReferenceOf(const KEngine::KObject& object) {
  const KEngine::Script::KThread* thread = object.Instance().Alive();
  return thread != nullptr ? KEngine::ToScript(thread->instance) : 0;
}

// Puts the recording globals back to their starting values, so events from one program do not show
// up in the next. The offsets in spriteVars are left as they are.
void UnloadSpriteScripts() {
  touchEvents.clear();
  keepTouchEvents = true;
  touchEventCount = 0;
  touchEventDigest = 0;
  onTouchEvent = nullptr;
  KEngine::FreeSpriteAnims();
  KEngine::FreeMaterials();
  KEngine::Script::program.Reset();
  KEngine::KEntity::ForgetProgram();
  KEngine::KSprite::ForgetProgram();
}

// Writes one compound volume as object text, with vectors as ( x ; y ) and the tag quoted.
std::string CompoundText(int kind, float minX, float minY, float maxX, float maxY, float radius,
                         const std::string& tag) {
  std::ostringstream t;
  t << "{\nKind = " << kind << ";\nMin = ( " << minX << " ; " << minY << " );\nMax = ( " << maxX << " ; " << maxY
    << " );\nRadius = " << radius << ";\nTag = " << fixture::Quote(tag) << ";\n}";
  return t.str();
}

}  // namespace fixture::sprite
