// The climbables' scripts. Touched by the hero, each says what it is through
// "gClimbKind" (the vertical ladder also where it stands); the hero decides to
// climb or hang ("gHeroMode", HeroScripts.cpp). A rope or rope ladder the hero
// hangs from takes hold of it through its natives, moves the hold point with
// the player's actions and publishes it in "gHangXY"; when the hero lets go
// it lets go too.
#include <string>

#include "GameScripts.h"
#include "fennicks/datagen/SampleLevels.h"

namespace fennicks::datagen::script {
namespace {

namespace sample = fennicks::datagen::sample;

enum : std::int32_t { kLadder = 1, kRope = 2, kRopeLadder = 3 };
enum : std::int32_t { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };
constexpr float kSwingForce = 1.0f;

Operand Field(Operand v, int k) { return Self(std::int32_t(v.field) + 4 * k); }

// The ladder's box (bvMin, bvMax about its Position) is what can be climbed.
void VertLadder(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand pos = k.Var(c, "Position");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  a.Emit(Op::Move, k.Glob("gClimbKind"), Imm(kLadder));
  a.Emit(Op::Move, k.Glob("gClimbX"), pos);
  a.Emit(Op::FAdd, k.Glob("gClimbBottom"), Field(pos, 1), Field(k.Var(c, "bvMin"), 1));
  a.Emit(Op::FAdd, k.Glob("gClimbTop"), Field(pos, 1), Field(k.Var(c, "bvMax"), 1));
  a.Return(0);
}

// Shared frame of the rope and the rope ladder: `kind` is the hero mode that
// means "hanging from this kind"; `hold` takes hold, `move` runs while held
// (with t a scratch int), `release` lets go, `point` is the hold point.
template <class Hold, class Move, class Release>
void Hanger(Kit& k, std::uint32_t c, std::int32_t kind, Operand point, Hold hold, Move move, Release release) {
  Assembler& a = k.a;
  const Operand touched = k.Var(c, "bTouched"), attached = k.Var(c, "bAttached"), mode = k.Glob("gHeroMode");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  a.Emit(Op::Move, k.Glob("gClimbKind"), Imm(kind));
  a.Emit(Op::Move, touched, Imm(1));
  a.Return(0);

  k.InitialState(c, "Hang");
  Label top = a.NewLabel(), free = a.NewLabel(), next = a.NewLabel(), held = a.NewLabel();
  a.Bind(top);
  a.JumpIfFalse(attached, free);
  a.Emit(Op::IEq, touched, mode, Imm(kind));  // touched as scratch: it is cleared below
  a.JumpIfTrue(touched, held);
  release();
  a.Emit(Op::Move, attached, Imm(0));
  a.Jump(next);
  a.Bind(held);
  move();
  a.Emit(Op::V2Move, k.Glob("gHangXY"), point);
  a.Jump(next);
  a.Bind(free);
  a.JumpIfFalse(touched, next);
  a.Emit(Op::IEq, touched, mode, Imm(kind));
  a.JumpIfFalse(touched, next);
  hold();
  a.Emit(Op::Move, attached, Imm(1));
  a.Emit(Op::V2Move, k.Glob("gHangXY"), point);
  a.Bind(next);
  a.Emit(Op::Move, touched, Imm(0));
  k.NextFrame(top);
}

// Left and Right slide along the rope.
void HorizontalRope(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand bodyPos = k.Var(c, "bodyPos"), step = k.Var(c, "F0"), actions = k.Glob("gActions");
  const Operand scratch = k.Var(c, "bTouched");
  const Operand heroPos = k.Glob("gHeroPos");
  Hanger(
      k, c, kRope, k.Var(c, "bodyXY"),
      [&] {
        a.CallNative(kRopeAttach, {Arg{heroPos}, Arg{Global(std::int32_t(heroPos.field) + 4)}});
      },
      [&] {
        a.Emit(Op::FMul, step, Kit::FrameTime(), ImmF(sample::kRopeSpeed));
        Nudge(k, actions, kLeft, kRight, scratch, bodyPos, step);
      },
      [&] { a.CallNative(kRopeDetach); });
}

// Up and Down climb (the hold point nears or leaves the pivot), Left and
// Right push the swing.
void RopeLadder(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand r = k.Var(c, "pendulumR"), step = k.Var(c, "F0"), force = k.Var(c, "swingForce"),
                actions = k.Glob("gActions");
  const Operand scratch = k.Var(c, "bTouched");
  Hanger(
      k, c, kRopeLadder, k.Var(c, "pendulumXY"),
      [&] { a.CallNative(kRopeLadderGrab, {Arg{k.Glob("gHangXY"), 8}, Arg{ImmF(0.0f)}}); },
      [&] {
        Label low = a.NewLabel();
        a.Emit(Op::FMul, step, Kit::FrameTime(), ImmF(sample::kClimbSpeed));
        Nudge(k, actions, kUp, kDown, scratch, r, step);
        // Never above the pivot's first rung.
        a.Emit(Op::FLt, scratch, r, ImmF(20.0f));
        a.JumpIfFalse(scratch, low);
        a.Emit(Op::Move, r, ImmF(20.0f));
        a.Bind(low);
        a.Emit(Op::Move, force, ImmF(0.0f));
        Nudge(k, actions, kLeft, kRight, scratch, force, ImmF(kSwingForce));
      },
      [&] {
        a.Emit(Op::Move, force, ImmF(0.0f));
        a.CallNative(kRopeLadderRelease);
      });
}

}  // namespace

void AddClimbBehaviour(Kit& k, std::uint32_t c) {
  const std::string& name = k.b.classes[c].name;
  if (name == "ClassVertLadder") VertLadder(k, c);
  if (name == "ClassHorizontalRope") HorizontalRope(k, c);
  if (name == "ClassRopeLadder") RopeLadder(k, c);
}

}  // namespace fennicks::datagen::script
