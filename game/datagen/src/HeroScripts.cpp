// The heroes' scripts. Both heroes respawn at the level's start marker, lose
// a life when hurt, collect artefacts and secrets for the HUD, say a line
// over lowered music when the game asks and fly freely as spectators. The walking
// hero walks, jumps and falls through its surface walker at the speeds of
// SampleLevels.h, climbs vertical ladders, hangs from ropes and rope ladders
// (whose own scripts move their hold point, ClimbScripts.cpp) and loses a life
// when it falls out of the level, unless god mode spares it. The rocket's
// flight is native.
#include <string>

#include "GameScripts.h"
#include "fennicks/datagen/SampleLevels.h"

namespace fennicks::datagen::script {
namespace {

namespace sample = fennicks::datagen::sample;

// The hero's modes, shared with the climbables through "gHeroMode".
enum Mode : std::int32_t { kFree = 0, kOnLadder = 1, kOnRope = 2, kOnRopeLadder = 3 };
// What the climbables say they are when the hero touches them ("gClimbKind").
enum Climbable : std::int32_t { kNoClimbable = 0, kLadder = 1, kRope = 2, kRopeLadder = 3 };
// Action bits.
enum Action : std::int32_t { kLeft = 1, kRight = 2, kUp = 4, kDown = 8, kJump = 32 };
// Clips of the walking hero's animation.
enum Clip : std::int32_t { kIdle = 0, kWalk = 1, kJumpClip = 2, kClimb = 3 };

Operand Field(Operand v, int k) { return Self(std::int32_t(v.field) + 4 * k); }
Operand GField(Operand v, int k) { return Global(std::int32_t(v.field) + 4 * k); }

// A line the hero says: the music is lowered for as long as the sound lasts.
void Speech(Kit& k, std::uint32_t c, const char* function, const char* sound) {
  Assembler& a = k.a;
  const Operand line = k.Var(c, "SpeechSound"), seconds = Assembler::Local(0);
  k.Func(c, function, -1, 4);
  a.Emit(Op::StringAssign, line, Imm(std::int32_t(k.b.String(sound))));
  a.CallNative(kGetSoundLength, {Arg{line}}, seconds);
  a.CallNative(kDuckMusic, {Arg{seconds}});
  a.CallNative(kPlaySound, {Arg{line}});
  a.Return(0);
}

// ClassPlayer: the functions level objects call on the hero, and the lines
// the game has it say when play starts and when a rocket level ends.
void PlayerFunctions(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand lifes = k.Var(c, "Lifes"), dying = k.Var(c, "bDying"), health = k.Var(c, "Health");
  // Respawn: each hero has its own; the base does nothing.
  k.hero.respawn = k.Func(c, "Respawn");
  a.Return(0);
  // Hurt: one life per accident; the lost-life screen respawns the hero or
  // ends the game ("Lifes" below 0). Until then the hero is dying, which the
  // level objects read in "gHeroDying": a dying hero reaches no goal.
  const Operand god = k.Var(c, "bGodMode");
  k.hero.hurt = k.Func(c, "Hurt");
  Label done = a.NewLabel();
  a.JumpIfTrue(dying, done);
  a.JumpIfTrue(god, done);
  a.Emit(Op::Move, dying, Imm(1));
  a.Emit(Op::Move, k.Glob("gHeroDying"), Imm(1));
  a.Emit(Op::ISub, lifes, lifes, Imm(1));
  a.Emit(Op::Move, health, ImmF(0.0f));
  a.CallNative(kPlayerLostLife, {Arg{Imm(1)}});
  a.Bind(done);
  a.Return(0);
  // ToggleGodMode (the cheat chord, the debug key I): a hero in god mode is not hurt.
  k.Func(c, "ToggleGodMode");
  {
    Label on = a.NewLabel();
    a.JumpIfTrue(god, on);
    a.Emit(Op::Move, god, Imm(1));
    a.Return(0);
    a.Bind(on);
    a.Emit(Op::Move, god, Imm(0));
    a.Return(0);
  }
  // AddArtefact(icon): appended to "Artefacts"; the HUD shows the panel.
  k.hero.addArtefact = k.b.Class(c).AddFunc("AddArtefact", std::max<std::uint32_t>(k.b.Class(c).functionSlots, 1),
                                            a.Here(), Assembler::FunctionFrame(12));
  {
    const Operand artefacts = k.Var(c, "Artefacts");
    const Operand n = Assembler::Local(0), grown = Assembler::Local(4), at = Assembler::Local(8);
    a.Emit(Op::ArrayLength, n, artefacts);
    a.Emit(Op::IAdd, grown, n, Imm(1));
    a.Emit(Op::ArrayResize, artefacts, grown, Imm(4));
    a.Emit(Op::Move, a.Element(artefacts, n, 4, at), Assembler::ArgFromEnd(1));
    a.CallNative(kHudRefreshArtefacts);
    a.Return(4);
  }
  // AddSecret: one more secret found.
  k.hero.addSecret = k.Func(c, "AddSecret");
  const Operand secrets = k.Var(c, "SecretsFound");
  a.Emit(Op::IAdd, secrets, secrets, Imm(1));
  a.Return(0);
  Speech(k, c, "Sfx_SpeechAtBegin", sample::kSpeechAtBegin);
  Speech(k, c, "Sfx_SpeechAtEnd", sample::kSpeechAtEnd);
}

// Position x, y := the walker's.
void FollowWalker(Kit& k, std::uint32_t c) {
  k.a.Emit(Op::V2Move, k.Var(c, "Position"), k.Var(c, "vWalkerPosition"));
}

// Leaves a ladder or rope at the hero's place with an upward speed.
void LetGo(Kit& k, std::uint32_t c, Operand upSpeed) {
  Assembler& a = k.a;
  const Operand pos = k.Var(c, "Position");
  a.Emit(Op::Move, k.Glob("gHeroMode"), Imm(kFree));
  a.Emit(Op::Move, k.Glob("gGrabDelay"), ImmF(sample::kGrabDelay));
  a.Emit(Op::Move, k.Var(c, "vy"), upSpeed);
  a.CallNative(kPlaceWalker, {Arg{Field(pos, 0)}, Arg{Field(pos, 1)}});
}

// The walking hero's respawn: at the start marker, standing on the ground below it.
void CharacterRespawn(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand pos = k.Var(c, "Position"), start = k.Glob("gStart"), f0 = k.Var(c, "F0");
  k.Func(c, "Respawn", std::int32_t(k.hero.respawn));
  a.Emit(Op::Move, k.Var(c, "bDying"), Imm(0));
  a.Emit(Op::Move, k.Glob("gHeroDying"), Imm(0));
  a.Emit(Op::Move, k.Var(c, "Health"), k.Var(c, "MaxHealth"));
  a.Emit(Op::Move, k.Var(c, "vy"), ImmF(0.0f));
  a.Emit(Op::Move, k.Glob("gHeroMode"), Imm(kFree));
  a.Emit(Op::Move, k.Glob("gGrabDelay"), ImmF(0.0f));
  a.Emit(Op::FAdd, f0, GField(start, 1), ImmF(2.0f));
  a.CallNative(kPlaceWalker, {Arg{GField(start, 0)}, Arg{f0}});
  a.CallNative(kWalkerStep, {Arg{ImmF(0.0f)}, Arg{ImmF(-4.0f)}});
  FollowWalker(k, c);
  a.Emit(Op::V2Move, k.Glob("gHeroPos"), pos);
  a.Return(0);
}

// One frame of the walking hero.
void CharacterState(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand actions = k.Var(c, "Actions"), pos = k.Var(c, "Position"), dx = k.Var(c, "dx"),
                vy = k.Var(c, "vy"), onSurface = k.Var(c, "bWalker"), walker = k.Var(c, "vWalkerPosition"),
                t0 = k.Var(c, "T0"), t1 = k.Var(c, "T1"), f0 = k.Var(c, "F0"), f1 = k.Var(c, "F1"),
                clip = k.Var(c, "Clip"), levelMin = k.Var(c, "LevelMin"), levelMax = k.Var(c, "LevelMax"),
                flip = k.Var(c, "bFlipHorizontal"), climbX = k.Var(c, "ClimbX"),
                climbBottom = k.Var(c, "ClimbBottom"), climbTop = k.Var(c, "ClimbTop"),
                ducking = k.Var(c, "bDucking");
  const Operand mode = k.Glob("gHeroMode"), climbKind = k.Glob("gClimbKind"), hang = k.Glob("gHangXY"),
                grabDelay = k.Glob("gGrabDelay");
  const Operand dt = Kit::FrameTime();

  k.InitialState(c, "Play");
  Label top = a.NewLabel(), endFrame = a.NewLabel(), publish = a.NewLabel();
  a.Bind(top);
  a.Emit(Op::Move, k.Glob("gActions"), actions);
  a.JumpIfTrue(k.Var(c, "bDying"), publish);
  // Spectator flight: the four directions move the hero, nothing holds it.
  {
    Label walking = a.NewLabel();
    a.JumpIfFalse(k.Var(c, "bSpectator"), walking);
    a.Emit(Op::FMul, f1, dt, ImmF(sample::kSpectatorSpeed));
    Nudge(k, actions, kLeft, kRight, t0, Field(pos, 0), f1);
    Nudge(k, actions, kDown, kUp, t0, Field(pos, 1), f1);
    a.Jump(publish);
    a.Bind(walking);
  }
  a.Emit(Op::FSub, grabDelay, grabDelay, dt);

  // Walking intent: dx this frame, facing the way walked.
  a.Emit(Op::Move, dx, ImmF(0.0f));
  a.Emit(Op::FMul, f1, dt, ImmF(sample::kWalkSpeed));
  {
    Label notLeft = a.NewLabel(), notRight = a.NewLabel();
    UnlessBit(k, actions, kLeft, t0, notLeft);
    a.Emit(Op::FNeg, dx, f1);
    a.Emit(Op::Move, flip, Imm(1));
    a.Bind(notLeft);
    UnlessBit(k, actions, kRight, t0, notRight);
    a.Emit(Op::Move, dx, f1);
    a.Emit(Op::Move, flip, Imm(0));
    a.Bind(notRight);
  }
  a.Emit(Op::Move, ducking, Imm(0));

  Label ladder = a.NewLabel(), hanging = a.NewLabel(), free = a.NewLabel();
  a.Emit(Op::IEq, t0, mode, Imm(kOnLadder));
  a.JumpIfTrue(t0, ladder);
  a.Emit(Op::IGe, t0, mode, Imm(kOnRope));
  a.JumpIfTrue(t0, hanging);

  // Free: catch a climbable the hero touches.
  {
    Label noGrab = a.NewLabel(), notLadder = a.NewLabel(), notRope = a.NewLabel(), upLadder = a.NewLabel();
    a.Emit(Op::FGt, t0, grabDelay, ImmF(0.0f));
    a.JumpIfTrue(t0, noGrab);
    // A ladder: Up below its top, or Down standing at its top.
    a.Emit(Op::IEq, t0, climbKind, Imm(kLadder));
    a.JumpIfFalse(t0, notLadder);
    a.Emit(Op::BAnd, t0, actions, Imm(kUp));
    a.Emit(Op::FSub, f0, k.Glob("gClimbTop"), ImmF(5.0f));
    a.Emit(Op::FLt, t1, Field(pos, 1), f0);
    a.Emit(Op::LAnd, t0, t0, t1);
    a.JumpIfTrue(t0, upLadder);
    a.Emit(Op::BAnd, t0, actions, Imm(kDown));
    a.Emit(Op::LAnd, t0, t0, onSurface);
    a.Emit(Op::FSub, f0, Field(pos, 1), k.Glob("gClimbTop"));
    a.CallNative(45, {Arg{f0}}, f0);  // |dy|
    a.Emit(Op::FLt, t1, f0, ImmF(10.0f));
    a.Emit(Op::LAnd, t0, t0, t1);
    a.JumpIfFalse(t0, noGrab);
    a.Bind(upLadder);
    a.Emit(Op::Move, mode, Imm(kOnLadder));
    a.Emit(Op::Move, climbX, k.Glob("gClimbX"));
    a.Emit(Op::Move, climbBottom, k.Glob("gClimbBottom"));
    a.Emit(Op::Move, climbTop, k.Glob("gClimbTop"));
    a.Jump(ladder);
    a.Bind(notLadder);
    // A rope: caught in the air. A rope ladder: in the air or with Up.
    a.Emit(Op::IEq, t0, climbKind, Imm(kRope));
    a.JumpIfFalse(t0, notRope);
    a.JumpIfTrue(onSurface, noGrab);
    a.Emit(Op::Move, mode, Imm(kOnRope));
    a.Jump(hanging);
    a.Bind(notRope);
    a.Emit(Op::IEq, t0, climbKind, Imm(kRopeLadder));
    a.JumpIfFalse(t0, noGrab);
    a.Emit(Op::BAnd, t0, actions, Imm(kUp));
    a.Emit(Op::LNot, t1, onSurface);
    a.Emit(Op::LOr, t0, t0, t1);
    a.JumpIfFalse(t0, noGrab);
    a.Emit(Op::Move, mode, Imm(kOnRopeLadder));
    a.Jump(hanging);
    a.Bind(noGrab);
  }
  a.Bind(free);
  {
    // No walking out of the level's sides.
    Label inside = a.NewLabel(), stop = a.NewLabel(), air = a.NewLabel(), placed = a.NewLabel();
    a.Emit(Op::FAdd, f0, Field(pos, 0), dx);
    a.Emit(Op::FAdd, f1, Field(levelMin, 0), ImmF(30.0f));
    a.Emit(Op::FLt, t0, f0, f1);
    a.JumpIfTrue(t0, stop);
    a.Emit(Op::FSub, f1, Field(levelMax, 0), ImmF(30.0f));
    a.Emit(Op::FGt, t0, f0, f1);
    a.JumpIfFalse(t0, inside);
    a.Bind(stop);
    a.Emit(Op::Move, dx, ImmF(0.0f));
    a.Bind(inside);
    a.JumpIfFalse(onSurface, air);
    {
      Label walk = a.NewLabel(), noDuck = a.NewLabel();
      UnlessBit(k, actions, kDown, t0, noDuck);
      a.Emit(Op::Move, ducking, Imm(1));
      a.Bind(noDuck);
      UnlessBit(k, actions, kJump, t0, walk);
      a.Emit(Op::Move, vy, ImmF(sample::kJumpSpeed));
      a.CallNative(kPlaceWalker, {Arg{Field(walker, 0)}, Arg{Field(walker, 1)}});
      a.Emit(Op::FMul, f0, vy, dt);
      a.CallNative(kWalkerStep, {Arg{dx}, Arg{f0}});
      a.Jump(placed);
      a.Bind(walk);
      a.CallNative(kWalkerStep, {Arg{dx}, Arg{ImmF(0.0f)}});
      a.Jump(placed);
    }
    a.Bind(air);
    {
      Label slowEnough = a.NewLabel();
      a.Emit(Op::FMul, f0, dt, ImmF(sample::kGravity));
      a.Emit(Op::FSub, vy, vy, f0);
      a.Emit(Op::FLt, t0, vy, ImmF(-sample::kFallSpeedMax));
      a.JumpIfFalse(t0, slowEnough);
      a.Emit(Op::Move, vy, ImmF(-sample::kFallSpeedMax));
      a.Bind(slowEnough);
      a.Emit(Op::FMul, f0, vy, dt);
      a.CallNative(kWalkerStep, {Arg{dx}, Arg{f0}});
      Label flying = a.NewLabel();
      a.JumpIfFalse(onSurface, flying);
      a.Emit(Op::Move, vy, ImmF(0.0f));
      a.Bind(flying);
    }
    a.Bind(placed);
    FollowWalker(k, c);
    // Out of the level at the bottom: a life lost.
    Label alive = a.NewLabel();
    a.Emit(Op::FAdd, f0, Field(levelMin, 1), ImmF(sample::kFallOutMargin));
    a.Emit(Op::FLt, t0, Field(pos, 1), f0);
    a.JumpIfFalse(t0, alive);
    a.CallOwn(k.hero.hurt);
    a.Bind(alive);
    // The clip: jumping in the air, walking while moving, else standing.
    Label moving = a.NewLabel();
    a.Emit(Op::Move, clip, Imm(kJumpClip));
    a.JumpIfFalse(onSurface, endFrame);
    a.Emit(Op::Move, clip, Imm(kWalk));
    a.Emit(Op::FNe, t0, dx, ImmF(0.0f));
    a.JumpIfTrue(t0, moving);
    a.Emit(Op::Move, clip, Imm(kIdle));
    a.Bind(moving);
    a.Jump(endFrame);
  }

  // On a ladder: up and down between its ends; off at the top onto what is
  // there, off at the bottom with Down, off anywhere with Jump.
  a.Bind(ladder);
  {
    Label belowTop = a.NewLabel(), aboveBottom = a.NewLabel(), stay = a.NewLabel();
    a.Emit(Op::Move, clip, Imm(kClimb));
    a.Emit(Op::Move, Field(pos, 0), climbX);
    a.Emit(Op::FMul, f1, dt, ImmF(sample::kClimbSpeed));
    Nudge(k, actions, kDown, kUp, t0, Field(pos, 1), f1);
    a.Emit(Op::FLt, t0, Field(pos, 1), climbTop);
    a.JumpIfTrue(t0, belowTop);
    // Over the top: stand on what lies under the ladder's top.
    a.Emit(Op::Move, Field(pos, 1), climbTop);
    a.Emit(Op::Move, mode, Imm(kFree));
    a.Emit(Op::Move, grabDelay, ImmF(sample::kGrabDelay));
    a.Emit(Op::Move, vy, ImmF(0.0f));
    a.Emit(Op::FAdd, f0, climbTop, ImmF(2.0f));
    a.CallNative(kPlaceWalker, {Arg{climbX}, Arg{f0}});
    a.CallNative(kWalkerStep, {Arg{ImmF(0.0f)}, Arg{ImmF(-40.0f)}});
    FollowWalker(k, c);
    a.Jump(endFrame);
    a.Bind(belowTop);
    a.Emit(Op::FGt, t0, Field(pos, 1), climbBottom);
    a.JumpIfTrue(t0, aboveBottom);
    a.Emit(Op::Move, Field(pos, 1), climbBottom);
    a.Emit(Op::BAnd, t0, actions, Imm(kDown));
    a.JumpIfFalse(t0, aboveBottom);
    LetGo(k, c, ImmF(0.0f));
    a.Jump(endFrame);
    a.Bind(aboveBottom);
    UnlessBit(k, actions, kJump, t0, stay);
    LetGo(k, c, ImmF(sample::kJumpSpeed * 0.5f));
    a.Bind(stay);
    a.Jump(endFrame);
  }

  // Hanging: the hands follow the hold point the rope publishes; Jump lets go
  // upwards, Down drops.
  a.Bind(hanging);
  {
    Label noJump = a.NewLabel(), stay = a.NewLabel();
    a.Emit(Op::Move, clip, Imm(kClimb));
    a.Emit(Op::Move, Field(pos, 0), GField(hang, 0));
    a.Emit(Op::FSub, Field(pos, 1), GField(hang, 1), ImmF(sample::kHangOffset));
    UnlessBit(k, actions, kJump, t0, noJump);
    LetGo(k, c, ImmF(sample::kJumpSpeed * 0.7f));
    a.Jump(endFrame);
    a.Bind(noJump);
    a.Emit(Op::IEq, t1, mode, Imm(kOnRope));
    a.JumpIfFalse(t1, stay);
    UnlessBit(k, actions, kDown, t0, stay);
    LetGo(k, c, ImmF(0.0f));
    a.Bind(stay);
  }

  a.Bind(endFrame);
  {
    Label same = a.NewLabel();
    a.Emit(Op::IEq, t0, clip, k.Var(c, "HeroClip"));
    a.JumpIfTrue(t0, same);
    a.Emit(Op::Move, k.Var(c, "HeroClip"), clip);
    a.CallNative(kPlayClip, {Arg{clip}});
    a.Bind(same);
  }
  a.Bind(publish);
  // What the climbables read: where the hero is, whether in the air, and
  // before a grab, where its hands are.
  a.Emit(Op::V2Move, k.Glob("gHeroPos"), pos);
  a.Emit(Op::LNot, k.Glob("gHeroInAir"), onSurface);
  a.Emit(Op::IEq, t0, mode, Imm(kFree));
  {
    Label held = a.NewLabel();
    a.JumpIfFalse(t0, held);
    a.Emit(Op::Move, GField(hang, 0), Field(pos, 0));
    a.Emit(Op::FAdd, GField(hang, 1), Field(pos, 1), ImmF(sample::kHangOffset));
    a.Bind(held);
  }
  a.Emit(Op::Move, climbKind, Imm(kNoClimbable));
  k.NextFrame(top);
}

// The debug key S: spectator flight on, or off again, the walker then placed
// where the flight ended so that the hero falls from there.
void CharacterToggleSpectator(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand spectator = k.Var(c, "bSpectator"), pos = k.Var(c, "Position");
  k.Func(c, "ToggleSpectator");
  Label land = a.NewLabel();
  a.JumpIfTrue(spectator, land);
  a.Emit(Op::Move, spectator, Imm(1));
  a.Emit(Op::Move, k.Glob("gHeroMode"), Imm(kFree));
  a.Return(0);
  a.Bind(land);
  a.Emit(Op::Move, spectator, Imm(0));
  a.Emit(Op::Move, k.Var(c, "vy"), ImmF(0.0f));
  a.CallNative(kPlaceWalker, {Arg{Field(pos, 0)}, Arg{Field(pos, 1)}});
  a.Return(0);
}

void RocketRespawn(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand pos = k.Var(c, "Position");
  k.Func(c, "Respawn", std::int32_t(k.hero.respawn));
  a.Emit(Op::Move, k.Var(c, "bDying"), Imm(0));
  a.Emit(Op::Move, k.Glob("gHeroDying"), Imm(0));
  a.Emit(Op::Move, k.Var(c, "bStopCamera"), Imm(0));
  a.Emit(Op::Move, k.Var(c, "Health"), k.Var(c, "MaxHealth"));
  a.Emit(Op::V2Move, pos, k.Glob("gStart"));
  a.Emit(Op::V2Move, k.Glob("gHeroPos"), pos);
  a.Return(0);
}

// The debug key S: the rocket's flight is native, and "bSpectator" switches
// it to free flight.
void RocketToggleSpectator(Kit& k, std::uint32_t c) {
  const Operand spectator = k.Var(c, "bSpectator");
  k.Func(c, "ToggleSpectator");
  k.a.Emit(Op::LNot, spectator, spectator);
  k.a.Return(0);
}

// A hurt rocket stops where it was hit (its speeds die away) until the respawn.
void RocketState(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  k.InitialState(c, "Fly");
  Label top = a.NewLabel(), flying = a.NewLabel();
  a.Bind(top);
  a.JumpIfFalse(k.Var(c, "bDying"), flying);
  a.Emit(Op::Move, k.Var(c, "bStopCamera"), Imm(1));
  a.Bind(flying);
  a.Emit(Op::V2Move, k.Glob("gHeroPos"), k.Var(c, "Position"));
  k.NextFrame(top);
}

}  // namespace

void HeroDefaults(Kit& k, std::uint32_t c) {
  const std::string& name = k.b.classes[c].name;
  const bool rocket = name == "ClassPlayerRocket";
  if (name != "ClassPlayer" && name != "ClassPlayerCharacter" && !rocket) return;
  Assembler& a = k.a;
  a.Emit(Op::Move, k.Var(c, "Lifes"), Imm(sample::kHeroLives));
  a.Emit(Op::Move, k.Var(c, "MaxHealth"), ImmF(sample::kHeroHealth));
  a.Emit(Op::Move, k.Var(c, "Health"), ImmF(sample::kHeroHealth));
  a.Emit(Op::Move, k.Var(c, "HeroClip"), Imm(-1));
  // The touch box the level objects test against.
  const sample::Box box = rocket ? sample::kRocketBox : sample::kHeroBox;
  a.Emit(Op::Move, k.Var(c, "bv"), Imm(4));
  const Operand lo = k.Var(c, "bvMin"), hi = k.Var(c, "bvMax");
  a.Emit(Op::Move, lo, ImmF(box.minX));
  a.Emit(Op::Move, Field(lo, 1), ImmF(box.minY));
  a.Emit(Op::Move, hi, ImmF(box.maxX));
  a.Emit(Op::Move, Field(hi, 1), ImmF(box.maxY));
  if (rocket) a.Emit(Op::Move, k.Var(c, "movingSpeedModifier"), ImmF(1.0f));
}

void AddHeroBehaviour(Kit& k, std::uint32_t c) {
  const std::string& name = k.b.classes[c].name;
  if (name == "ClassPlayer") {
    PlayerFunctions(k, c);
  } else if (name == "ClassPlayerCharacter") {
    CharacterRespawn(k, c);
    CharacterToggleSpectator(k, c);
    CharacterState(k, c);
  } else if (name == "ClassPlayerRocket") {
    RocketRespawn(k, c);
    RocketToggleSpectator(k, c);
    RocketState(k, c);
  }
}

}  // namespace fennicks::datagen::script
