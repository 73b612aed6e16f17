/*
 * Builds the script program for a playable hero and loads it together with the level classes
 * around it. MakePlayProgram extends the player program: it appends variables to the hero, stores
 * their offsets in playVars and has PlayState write a second state that uses them. Each pass of
 * that state turns action bits into a step, follows the first reference that is set (ladder, rope,
 * rope ladder) or else walks, then copies the walker position to the sprite. Offsets are baked
 * into the instructions, so variables must be added before the code that uses them is emitted.
 */
#include "fixture/play/PlayProgram.h"

#include <stdexcept>
#include <string>

#include "fixture/levelobjects/LevelObjectProgram.h"
#include "fixture/player/PlayerProgram.h"
#include "fixture/sprite/SpriteProgram.h"
#include "game/objects/LevelObjects.h"
#include "kengine/land/Land.h"
#include "kengine/object/Factory.h"
#include "kengine/world/EntityList.h"

namespace fixture::play {

using namespace fixture::script;
using fixture::levelobjects::levelObjects;
using fixture::player::kGravity;
using fixture::player::kWalkStep;
using fixture::player::playerVars;
using fixture::sprite::spriteVars;

// Holds byte offsets into instance data, not values; they mean nothing until MakePlayProgram has
// run.
PlayLayout playVars;

namespace {

constexpr std::uint32_t kPlayState = 2;  // after the plain walk

std::uint32_t IndexOf(const ProgramBuilder& b, const std::string& name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  // Throws instead of returning a default, because 0 is a real index: that of the program class.
  throw std::logic_error("the program has no class " + name);
}

std::uint32_t Var(ClassDesc& c, const char* name, std::uint8_t type) {
  VarDesc v;
  v.name = name;
  v.type = type;
  v.saved = true;
  return c.AddVar(v);
}

Operand S(std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); }

// Only a class's own constructor runs: it makes the holders of its strings.
void Constructor(ProgramBuilder& b, ClassDesc& c, std::initializer_list<std::uint32_t> strings) {
  Assembler& a = b.code;
  // Here() is read before anything is emitted, so the entry is the first instruction below. The
  // list must name inherited string variables too, as no base constructor makes their holders.
  c.constructor = static_cast<std::int32_t>(c.AddFunc("Construct", 1, a.Here()));
  for (std::uint32_t at : strings) a.Emit(Op::NewString, S(at));
  a.Return(0);
}

// Each method appends instructions to the shared assembler at the moment it is called, so the
// order of the C++ calls is the order of the script code. Operands and labels exist while
// building; the values they refer to exist only when the script runs.
class PlayState {
 public:
  PlayState(Assembler& a) : a_(a) {}

  // The variable at `offset` of the object whose reference lies at `ref`,
  // addressed through the scratch word `address`.
  Operand Field(std::uint32_t ref, std::uint32_t offset, std::uint32_t address) {
    // The addition is emitted here, not when the operand is used. The operand stays good only
    // until `address` is written again, so two fields needed by one instruction or call take two
    // scratch words.
    a_.Emit(Op::IAdd, S(address), S(ref), Imm(static_cast<std::int32_t>(offset)));
    return Ind(S(address));
  }
  // Runs `then` when the action bit is held.
  template <class F>
  void IfAction(std::int32_t bit, F then) {
    // `then` is called once while building, whatever the bit; only the emitted jump decides at run
    // time. The test overwrites the shared scratch word.
    Label skip = a_.NewLabel();
    a_.Emit(Op::BAnd, S(playerVars.scratch), S(playerVars.actions), Imm(bit));
    a_.JumpIfFalse(S(playerVars.scratch), skip);
    then();
    a_.Bind(skip);
  }
  // value := limit when `compare`(value, limit).
  void Clamp(Op compare, std::uint32_t value, std::uint32_t limit) {
    Label skip = a_.NewLabel();
    a_.Emit(compare, S(playerVars.scratch), S(value), S(limit));
    a_.JumpIfFalse(S(playerVars.scratch), skip);
    a_.Emit(Op::Move, S(value), S(limit));
    a_.Bind(skip);
  }

  void Ladder(Label place) {
    const PlayLayout& p = playVars;
    // The way points' element pointer, then their y values and the ladder's y.
    a_.Emit(Op::Move, S(p.address), Field(p.ladder, levelObjects.ladder.wayPoints, p.address));
    // A way point is two 4-byte floats, so byte 4 is the y of the first point and byte 12 (8 + 4)
    // the y of the second. The first is taken as the lower end.
    a_.Emit(Op::IAdd, S(p.address2), S(p.address), Imm(4));
    a_.Emit(Op::Move, S(p.low), Ind(S(p.address2)));
    a_.Emit(Op::IAdd, S(p.address2), S(p.address), Imm(12));
    a_.Emit(Op::Move, S(p.high), Ind(S(p.address2)));
    // The way points are relative to the ladder, so its y is added to both ends. With ends 0 and
    // 50 and a ladder at y 100, the climb runs from 100 to 150.
    const Operand ladderY = Field(p.ladder, levelObjects.position + 4, p.address);
    a_.Emit(Op::FAdd, S(p.low), S(p.low), ladderY);
    a_.Emit(Op::FAdd, S(p.high), S(p.high), ladderY);
    a_.Emit(Op::Move, S(p.climbY), S(playerVars.walkerPosition + 4));
    IfAction(4, [&] { a_.Emit(Op::FAdd, S(p.climbY), S(p.climbY), ImmF(kClimbStep)); });
    IfAction(8, [&] { a_.Emit(Op::FSub, S(p.climbY), S(p.climbY), ImmF(kClimbStep)); });
    // Limits the target before the walker is moved: with a range of 100 to 150, a climb to 152
    // ends at 150. The lower limit is applied last and wins if the two ends are reversed.
    Clamp(Op::FGt, p.climbY, p.high);
    Clamp(Op::FLt, p.climbY, p.low);
    // Reuses the address word, which is free now that ladderY has been read for the last time.
    // Taking x from the ladder keeps the hero centred on it, whatever the step.
    const Operand ladderX = Field(p.ladder, levelObjects.position, p.address);
    a_.CallNative(305, {Arg{ladderX}, Arg{S(p.climbY)}});
    a_.Jump(place);
  }

  void Rope(Label place) {
    const PlayLayout& p = playVars;
    Label held = a_.NewLabel();
    // Attaches on the first pass only. Later passes skip to the slide along the rope, which would
    // otherwise start again from the hero's position each time.
    a_.JumpIfTrue(S(p.held), held);
    a_.Emit(Op::Move, Field(p.rope, levelObjects.rope.bodyX, p.address), S(spriteVars.position));
    a_.CallIndirect(S(p.rope), fixture::levelobjects::kSlotAttachBody);
    a_.Emit(Op::Move, S(p.held), Imm(1));
    a_.Bind(held);
    const Operand bodyPos = Field(p.rope, levelObjects.rope.bodyPos, p.address);
    a_.Emit(Op::FAdd, bodyPos, bodyPos, S(playerVars.stepX));
    // Both coordinates are operands of the same call, so each needs its own address word; with a
    // shared one, x would be read from y's address.
    const Operand x = Field(p.rope, levelObjects.rope.bodyXY, p.address);
    const Operand y = Field(p.rope, levelObjects.rope.bodyXY + 4, p.address2);
    a_.CallNative(305, {Arg{x}, Arg{y}});
    a_.Jump(place);
  }

  void RopeLadder(Label place) {
    const PlayLayout& p = playVars;
    const auto& r = levelObjects.ropeLadder;
    Label held = a_.NewLabel();
    a_.JumpIfTrue(S(p.held), held);
    a_.Emit(Op::V2Move, Field(p.ropeLadder, r.grabPoint, p.address), S(playerVars.walkerPosition));
    a_.Emit(Op::Move, Field(p.ropeLadder, r.grabSpeed, p.address), ImmF(0.0f));
    a_.CallIndirect(S(p.ropeLadder), fixture::levelobjects::kSlotGrab);
    a_.Emit(Op::Move, S(p.held), Imm(1));
    a_.Bind(held);
    // Dividing by the walk step turns stepX into a direction: -1 for left, 0 for none or both, 1
    // for right.
    a_.Emit(Op::FMul, Field(p.ropeLadder, r.swingForce, p.address), S(playerVars.stepX), ImmF(1.0f / kWalkStep));
    const Operand radius = Field(p.ropeLadder, r.pendulumR, p.address);
    // The signs are the reverse of the ladder's: bit 4 climbs by shortening the pendulum, bit 8
    // descends by lengthening it.
    IfAction(4, [&] { a_.Emit(Op::FSub, radius, radius, ImmF(kClimbStep)); });
    IfAction(8, [&] { a_.Emit(Op::FAdd, radius, radius, ImmF(kClimbStep)); });
    const Operand x = Field(p.ropeLadder, r.pendulumXY, p.address);
    const Operand y = Field(p.ropeLadder, r.pendulumXY + 4, p.address2);
    a_.CallNative(305, {Arg{x}, Arg{y}});
    a_.Jump(place);
  }

  void Walk(Label place) {
    const auto& v = playerVars;
    Label inAir = a_.NewLabel();
    // Cleared only here, so a rope or rope ladder is grabbed anew after a walking pass.
    a_.Emit(Op::Move, S(playVars.held), Imm(0));
    a_.JumpIfFalse(S(v.walkerFlag), inAir);
    a_.CallNative(300, {Arg{S(v.stepX)}, Arg{ImmF(0.0f)}});
    a_.Jump(place);
    a_.Bind(inAir);
    // Speed builds up by one gravity step per pass in the air: after three passes from rest it is
    // -3 * kGravity.
    a_.Emit(Op::FSub, S(v.velocityY), S(v.velocityY), ImmF(kGravity));
    a_.CallNative(300, {Arg{S(v.stepX)}, Arg{S(v.velocityY)}});
    // Reads the flag again after the move. If it is now set, the fall has ended and the speed is
    // reset, so the next fall starts from zero.
    a_.JumpIfFalse(S(v.walkerFlag), place);
    a_.Emit(Op::Move, S(v.velocityY), ImmF(0.0f));
  }

  std::uint32_t Emit() {
    const PlayLayout& p = playVars;
    const auto& v = playerVars;
    const std::uint32_t entry = a_.Here();
    Label loop = a_.NewLabel(), started = a_.NewLabel(), place = a_.NewLabel();
    Label ladder = a_.NewLabel(), rope = a_.NewLabel(), ropeLadder = a_.NewLabel();
    a_.Bind(loop);
    // Puts the walker at the sprite's position once, on the first pass; afterwards the copy goes
    // the other way, from walker to sprite.
    a_.JumpIfTrue(S(p.started), started);
    a_.CallNative(305, {Arg{S(spriteVars.position)}, Arg{S(spriteVars.position + 4)}});
    a_.Emit(Op::Move, S(p.started), Imm(1));
    a_.Bind(started);
    a_.Emit(Op::Move, S(v.stepX), ImmF(0.0f));
    // Left subtracts and right adds, so holding both gives 0.
    IfAction(1, [&] { a_.Emit(Op::FSub, S(v.stepX), S(v.stepX), ImmF(kWalkStep)); });
    IfAction(2, [&] { a_.Emit(Op::FAdd, S(v.stepX), S(v.stepX), ImmF(kWalkStep)); });
    a_.JumpIfTrue(S(p.ladder), ladder);
    a_.JumpIfTrue(S(p.rope), rope);
    a_.JumpIfTrue(S(p.ropeLadder), ropeLadder);
    Walk(place);
    // Walk can fall through at its end after a landing, unlike the three other branches, which
    // finish with their own jump. Without this one it would run into the ladder code.
    a_.Jump(place);
    a_.Bind(ladder);
    Ladder(place);
    a_.Bind(rope);
    Rope(place);
    a_.Bind(ropeLadder);
    RopeLadder(place);
    a_.Bind(place);
    a_.Emit(Op::V2Move, S(spriteVars.position), S(v.walkerPosition));
    // Yields after the position is copied, so whatever runs in between sees the sprite where the
    // walker is. Without a yield the loop would never give up control.
    a_.Wait(ImmF(0.0f));
    a_.Jump(loop);
    return entry;
  }

 private:
  Assembler& a_;
};

}  // namespace

ProgramBuilder MakePlayProgram() {
  ProgramBuilder b = fixture::player::MakePlayerProgram();
  fixture::levelobjects::AddLevelObjectClasses(b);
  PlayLayout& p = playVars;

  // This reference points into b.classes, so finish with it before the AddClass calls below, which
  // may move the elements. A class derived from the hero before these variables are added would
  // have its own data overlap them.
  ClassDesc& hero = b.classes[IndexOf(b, "ClassPlayerCharacter")];
  p.started = Var(hero, "bStarted", TInt);
  // References held as plain words: the level owns the objects.
  p.ladder = Var(hero, "Ladder", TInt);
  p.rope = Var(hero, "Rope", TInt);
  p.ropeLadder = Var(hero, "RopeLadder", TInt);
  p.held = Var(hero, "Held", TInt);
  p.address = Var(hero, "Address", TInt);
  p.address2 = Var(hero, "Address2", TInt);
  p.low = Var(hero, "ClimbLow", TFloat);
  p.high = Var(hero, "ClimbHigh", TFloat);
  p.climbY = Var(hero, "ClimbY", TFloat);
  hero.AddState(StateDesc{"Play", kPlayState, PlayState(b.code).Emit(), 0, {}});
  // Replaces the plain walk as the starting state; the walk stays in the program under slot 1.
  hero.initialState = kPlayState;

  const std::uint32_t entity = IndexOf(b, "ClassEntity");
  ClassDesc info = b.Derived(entity, "ClassLevelInfo");
  p.levelInfoMin = Var(info, "Min", TVec2);
  p.levelInfoMax = Var(info, "Max", TVec2);
  Constructor(b, info, {spriteVars.tag});
  b.AddClass(info);

  ClassDesc marker = b.Derived(entity, "ClassInfo_RocketHeightLimit");
  Constructor(b, marker, {spriteVars.tag});
  b.AddClass(marker);

  ClassDesc land = b.Derived(entity, "ClassLand");
  p.landMaterial = Var(land, "Material", TString);
  p.landOccluder = Var(land, "bOccluder", TBool);
  p.landPlatform = Var(land, "bPlatform", TBool);
  Var(land, "TextureOffset", TVec2);
  // Land has a string of its own besides the inherited tag, so its constructor makes two holders.
  Constructor(b, land, {spriteVars.tag, p.landMaterial});
  b.AddClass(land);
  return b;
}

bool LoadPlayScripts(const std::filesystem::path& folder) {
  // MakePlayProgram runs before the load starts, so playVars is filled even if loading fails. The
  // two callbacks run after the player's own class and native registrations.
  return fixture::player::LoadPlayerScripts(
      folder, MakePlayProgram(),
      [] {
        KEngine::AddClassFactory("ClassLand", &KEngine::MakeNativeObject<KEngine::KLand>);
        fennicks::game::RegisterLevelObjectClasses();
      },
      [] {
        fixture::sprite::RegisterTouchRecorder();
        fennicks::game::RegisterLevelObjectNatives();
      });
}

void UnloadPlayScripts() {
  // Entities go first, while the scripts and classes they were made from are still loaded.
  KEngine::DestroyAllEntities();
  fixture::player::UnloadPlayerScripts();
}

}  // namespace fixture::play
