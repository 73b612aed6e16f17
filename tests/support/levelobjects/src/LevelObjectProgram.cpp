/*
 * Adds ladder, rope, flora and stripe classes to the sprite program and loads the result into the
 * engine for tests. AddLevelObjectClasses looks up inherited variables, declares new ones and
 * records all their offsets in the global levelObjects, which tests use to reach the fields of an
 * object. LoadLevelObjectScripts builds the program, writes it as a script file and has the engine
 * load it; UnloadLevelObjectScripts undoes this at the end of a test.
 */
#include "fixture/levelobjects/LevelObjectProgram.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace fixture::levelobjects {

using namespace fixture::script;

// Holds no usable offsets until AddLevelObjectClasses has run.
LevelObjectLayout levelObjects;

namespace {

// Every class here puts its constructor in this same slot, so a derived class takes over the one
// of its base.
constexpr std::uint32_t kConstructSlot = 1;

// Throws on an unknown name, so a change in the sprite program shows up while the program is built
// and not as wrong offsets later.
std::uint32_t ClassIndex(const ProgramBuilder& b, const std::string& name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  throw std::logic_error("the program has no class " + name);
}

// The offset of a variable of the class or of one of its bases.
std::uint32_t VarOffset(const ProgramBuilder& b, std::uint32_t cls, const std::string& name) {
  // Starts at the class itself and climbs to class 0, which is searched too. The nearest
  // declaration wins if a name occurs twice.
  for (std::uint32_t c = cls;; c = b.classes[c].base) {
    for (const VarDesc& v : b.classes[c].vars)
      if (v.name == name) return v.offset;
    if (c == 0) break;
  }
  throw std::logic_error("the program has no variable " + name);
}

std::uint32_t Var(ClassDesc& c, const char* name, std::uint8_t type, std::uint32_t count = 1) {
  VarDesc v;
  v.name = name;
  v.type = type;
  v.count = count;
  v.saved = true;
  return c.AddVar(v);
}

// Only a class's own constructor runs: it makes the holders of every string
// variable up its chain.
void AddConstructor(ProgramBuilder& b, ClassDesc& c, std::vector<std::uint32_t> strings) {
  Assembler& a = b.code;
  // The constructor's entry point is the current end of the code, so it has to be taken before the
  // operations below are emitted.
  c.constructor = static_cast<std::int32_t>(c.AddFunc("Construct", kConstructSlot, a.Here()));
  for (std::uint32_t at : strings) a.Emit(Op::NewString, Self(static_cast<std::int32_t>(at)));
  a.Return(0);
}

Operand SelfAt(std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); }

// Adds a function that calls one native with the given arguments and returns. No result is asked
// for, so what the native did has to be seen in the object's state.
void AddNativeCall(ProgramBuilder& b, ClassDesc& c, const char* name, std::uint32_t slot, std::uint32_t native,
                   std::vector<Arg> args = {}) {
  Assembler& a = b.code;
  c.AddFunc(name, slot, a.Here());
  a.CallNative(native, std::move(args));
  a.Return(0);
}

}  // namespace

// The program must already contain ClassEntity and ClassSprite, or the lookups throw. Bases are
// added before the classes derived from them, since deriving takes the index of a class already in
// the program.
void AddLevelObjectClasses(ProgramBuilder& b) {
  LevelObjectLayout& l = levelObjects;
  const std::uint32_t entity = ClassIndex(b, "ClassEntity");
  const std::uint32_t sprite = ClassIndex(b, "ClassSprite");
  // These offsets hold for each class below that descends from the sprite, because a derived class
  // keeps its base's variables where they are.
  l.position = VarOffset(b, sprite, "Position");
  l.color = VarOffset(b, sprite, "Color");
  l.material = VarOffset(b, sprite, "Material");
  l.angle = VarOffset(b, sprite, "Angle");
  l.scale = VarOffset(b, sprite, "Scale");
  l.flipHorizontal = VarOffset(b, sprite, "bFlipHorizontal");
  l.flipVertical = VarOffset(b, sprite, "bFlipVertical");
  const std::uint32_t tag = VarOffset(b, sprite, "Tag");

  ClassDesc ladder = b.Derived(sprite, "ClassLadder");
  l.ladder.wayPoints = Var(ladder, "WayPoints", TVec2, 0);
  l.ladder.ready = Var(ladder, "bReady", TInt);
  // Tag and Material are the inherited strings. The ladder adds no string variable, so these two
  // complete the list.
  AddConstructor(b, ladder, {tag, l.material});
  const std::uint32_t ladderIndex = b.AddClass(ladder);

  ClassDesc vertical = b.Derived(ladderIndex, "ClassVertLadder");
  // The class declares nothing new but still needs its own constructor, as the ladder's would not
  // run for it and its strings would have no holders.
  AddConstructor(b, vertical, {tag, l.material});
  b.AddClass(vertical);

  ClassDesc ropeLadder = b.Derived(ladderIndex, "ClassRopeLadder");
  l.ropeLadder.ropeMaterial = Var(ropeLadder, "ropeMaterial", TString);
  l.ropeLadder.length = Var(ropeLadder, "length", TFloat);
  l.ropeLadder.pendulumR = Var(ropeLadder, "pendulumR", TFloat);
  l.ropeLadder.pendulumXY = Var(ropeLadder, "pendulumXY", TVec2);
  l.ropeLadder.swingForce = Var(ropeLadder, "swingForce", TFloat);
  l.ropeLadder.grabPoint = Var(ropeLadder, "GrabPoint", TVec2);
  l.ropeLadder.grabSpeed = Var(ropeLadder, "GrabSpeed", TFloat);
  AddConstructor(b, ropeLadder, {tag, l.material, l.ropeLadder.ropeMaterial});
  // The number beside each operand goes with the variable's type: 8 for the TVec2 GrabPoint and 4
  // for the TFloat GrabSpeed. A test fills both variables before calling the function.
  AddNativeCall(b, ropeLadder, "Grab", kSlotGrab, 400,
                {Arg{SelfAt(l.ropeLadder.grabPoint), 8}, Arg{SelfAt(l.ropeLadder.grabSpeed), 4}});
  AddNativeCall(b, ropeLadder, "Release", kSlotRelease, 401);
  AddNativeCall(b, ropeLadder, "DampSwing", kSlotDampSwing, 402);
  b.AddClass(ropeLadder);

  ClassDesc rope = b.Derived(ladderIndex, "ClassHorizontalRope");
  l.rope.ropeMaterial = Var(rope, "ropeMaterial", TString);
  l.rope.length = Var(rope, "length", TFloat);
  l.rope.bodyPos = Var(rope, "bodyPos", TFloat);
  l.rope.bodyXY = Var(rope, "bodyXY", TVec2);
  // BodyX and BodyY are the arguments of AttachBody and are separate from bodyXY, which is not
  // passed to the native.
  l.rope.bodyX = Var(rope, "BodyX", TFloat);
  l.rope.bodyY = Var(rope, "BodyY", TFloat);
  AddConstructor(b, rope, {tag, l.material, l.rope.ropeMaterial});
  AddNativeCall(b, rope, "AttachBody", kSlotAttachBody, 410,
                {Arg{SelfAt(l.rope.bodyX), 4}, Arg{SelfAt(l.rope.bodyY), 4}});
  AddNativeCall(b, rope, "DetachBody", kSlotDetachBody, 411);
  b.AddClass(rope);

  ClassDesc flora = b.Derived(sprite, "ClassFlora");
  l.flora.swingPart = Var(flora, "swingPart", TFloat);
  l.flora.swingAmplitude = Var(flora, "swingAmplitude", TFloat);
  l.flora.swingFrequency = Var(flora, "swingFrequency", TFloat);
  AddConstructor(b, flora, {tag, l.material});
  b.AddClass(flora);

  // Derives from the entity and not from the sprite, so it has a Material of its own at its own
  // offset; l.material must not be used for a stripe.
  ClassDesc stripe = b.Derived(entity, "ClassStripe");
  l.stripe.position = VarOffset(b, entity, "Position");
  l.stripe.color = VarOffset(b, entity, "Color");
  l.stripe.material = Var(stripe, "Material", TString);
  l.stripe.endPoint = Var(stripe, "EndPoint", TVec2);
  // Tag is looked up through the entity here because the stripe has no sprite among its bases.
  AddConstructor(b, stripe, {VarOffset(b, entity, "Tag"), l.stripe.material});
  b.AddClass(stripe);
}

ProgramBuilder MakeLevelObjectProgram() {
  ProgramBuilder b = fixture::sprite::MakeSpriteProgram();
  AddLevelObjectClasses(b);
  return b;
}

// Returns what LoadScripts reports. LoadScripts is given no path, so folder has to be a place
// where the engine already looks for its scripts.
bool LoadLevelObjectScripts(const std::filesystem::path& folder, const std::function<void()>& registerClasses,
                            const std::function<void()>& registerNatives) {
  const std::vector<std::uint8_t> bytes = MakeLevelObjectProgram().Build();
  // The string is built from a pair of iterators, so zero bytes in the program are kept and do not
  // end it early.
  fixtures::WriteFileBytes(folder / "Scripts.prg", std::string(bytes.begin(), bytes.end()));
  using namespace KEngine;
  return LoadScripts(
      [&] {
        RegisterBaseClassFactories();
        RegisterMaterialClassFactories();
        AddClassFactory("ClassEntity", &MakeNativeObject<KEntity>);
        AddClassFactory("ClassSprite", &MakeNativeObject<KSprite>);
        // Runs after the standard factories, so a test can add those for the classes it is about.
        // An empty registerClasses is skipped, while registerNatives is handed on without a check.
        if (registerClasses) registerClasses();
      },
      registerNatives);
}

void UnloadLevelObjectScripts() {
  // Entities go first, while the script classes they were created from are still loaded.
  KEngine::DestroyAllEntities();
  fixture::sprite::UnloadSpriteScripts();
}

}  // namespace fixture::levelobjects
