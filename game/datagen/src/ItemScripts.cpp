// The scripts of what lies about in the levels: coins, artefacts and secrets
// the hero collects, hazards that cost a life, the goal, tip areas, the start
// marker and the story moment. All of them react to the hero through the
// engine's OnTouchPlayer event (bTouchPlayer set in their prefab or level).
#include <string>

#include "GameScripts.h"
#include "fennicks/datagen/SampleLevels.h"

namespace fennicks::datagen::script {
namespace {

namespace sample = fennicks::datagen::sample;

// Once: scores the points, tells the loading screen's count, disappears.
void Coin(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand taken = k.Var(c, "bTaken");
  k.Func(c, "OnSpawn", std::int32_t(k.events.onSpawn));
  a.CallNative(kCountItem);
  a.Return(0);
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  Label done = a.NewLabel();
  a.JumpIfTrue(taken, done);
  a.Emit(Op::Move, taken, Imm(1));
  a.CallNative(kAddPlayerScore, {Arg{k.Var(c, "Points")}});
  a.CallNative(kCountItemCollected, {Arg{Imm(1)}});
  a.CallNative(kPlaySound, {Arg{k.Var(c, "PickupSound")}});  // plays on after the coin is gone
  a.CallNative(kDestroySelf);
  a.Bind(done);
  a.Return(0);
}

// Artefacts and secrets: once, the hero's function (with the artefact's
// icon), the points, then gone.
void Valuable(Kit& k, std::uint32_t c, bool artefact) {
  Assembler& a = k.a;
  const Operand taken = k.Var(c, "bTaken"), hero = k.Var(c, "Hero");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  Label done = a.NewLabel();
  a.JumpIfTrue(taken, done);
  FindHero(k, hero, k.Var(c, "HeroName"), taken, done);
  a.Emit(Op::Move, taken, Imm(1));
  if (artefact)
    a.CallIndirect(hero, k.hero.addArtefact, {Arg{k.Var(c, "Icon")}});
  else
    a.CallIndirect(hero, k.hero.addSecret);
  a.Emit(Op::ReleaseRef, hero);
  a.CallNative(kAddPlayerScore, {Arg{k.Var(c, "Points")}});
  a.CallNative(kPlaySound, {Arg{k.Var(c, "PickupSound")}});
  a.CallNative(kDestroySelf);
  a.Bind(done);
  a.Return(0);
}

void Hazard(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand hero = k.Var(c, "Hero");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer), 4);
  Label done = a.NewLabel();
  FindHero(k, hero, k.Var(c, "HeroName"), Assembler::Local(0), done);
  a.CallIndirect(hero, k.hero.hurt);
  a.Emit(Op::ReleaseRef, hero);
  a.Bind(done);
  a.Return(0);
}

// Once, and never for a dying hero: a lost life ends in a respawn or in game
// over, so the goal waits for the hero's next try.
void Goal(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand reached = k.Var(c, "bReached");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  Label done = a.NewLabel();
  a.JumpIfTrue(reached, done);
  a.JumpIfTrue(k.Glob("gHeroDying"), done);
  a.Emit(Op::Move, reached, Imm(1));
  a.CallNative(kCompleteLevel);
  a.Bind(done);
  a.Return(0);
}

// The tip shows while the hero is in the area. The touch of a frame comes
// after the frame's script step, so each step answers the previous touch.
void Hint(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand touched = k.Var(c, "bTouched"), shown = k.Var(c, "bShown"), text = k.Var(c, "TextId");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  a.Emit(Op::Move, touched, Imm(1));
  a.Return(0);
  k.InitialState(c, "Watch");
  Label top = a.NewLabel(), away = a.NewLabel(), next = a.NewLabel();
  a.Bind(top);
  a.JumpIfFalse(touched, away);
  a.JumpIfTrue(shown, next);
  a.Emit(Op::Move, shown, Imm(1));
  a.CallNative(kHudShowTip, {Arg{text}});  // reads the text; the holder stays ours
  a.Jump(next);
  a.Bind(away);
  a.JumpIfFalse(shown, next);
  a.Emit(Op::Move, shown, Imm(0));
  a.CallNative(kHudHideTip);
  a.Bind(next);
  a.Emit(Op::Move, touched, Imm(0));
  k.NextFrame(top);
}

void Start(Kit& k, std::uint32_t c) {
  k.Func(c, "OnSpawn", std::int32_t(k.events.onSpawn));
  k.a.Emit(Op::V2Move, k.Glob("gStart"), k.Var(c, "Position"));
  k.a.Return(0);
}

// Waits for the hero; then, for "Seconds", the player's actions stop, the
// camera looks "CameraShift" ahead and the tip "TextId" shows; then the
// story ends and the object goes.
void Story(Kit& k, std::uint32_t c) {
  Assembler& a = k.a;
  const Operand touched = k.Var(c, "bTouched"), timer = k.Var(c, "Timer"), text = k.Var(c, "TextId");
  const Operand suppress = k.Var(c, "suppressPlayerActions"), useX = k.Var(c, "useCustomCameraPositionX");
  k.Func(c, "OnTouchPlayer", std::int32_t(k.events.onTouchPlayer));
  a.Emit(Op::Move, touched, Imm(1));
  a.Return(0);
  k.InitialState(c, "Wait");
  Label waiting = a.NewLabel(), running = a.NewLabel(), over = a.NewLabel();
  a.Bind(waiting);
  a.JumpIfTrue(touched, running);
  k.NextFrame(waiting);
  a.Bind(running);
  a.Emit(Op::Move, suppress, Imm(1));
  a.Emit(Op::Move, useX, Imm(1));
  a.Emit(Op::FAdd, k.Var(c, "customCameraPositionX"), k.Var(c, "Position"), k.Var(c, "CameraShift"));
  a.Emit(Op::Move, timer, k.Var(c, "Seconds"));
  a.CallNative(kHudShowTip, {Arg{text}});
  Label tick = a.NewLabel();
  a.Bind(tick);
  a.Wait(ImmF(0.0f));
  a.Emit(Op::FSub, timer, timer, Kit::FrameTime());
  a.Emit(Op::FGt, k.Var(c, "bTouched"), timer, ImmF(0.0f));
  a.JumpIfTrue(k.Var(c, "bTouched"), tick);
  a.Bind(over);
  a.Emit(Op::Move, suppress, Imm(0));
  a.Emit(Op::Move, useX, Imm(0));
  a.CallNative(kHudHideTip);
  a.CallNative(kDestroySelf);
  Label rest = a.NewLabel();
  a.Bind(rest);
  k.NextFrame(rest);
}

}  // namespace

void ItemDefaults(Kit& k, std::uint32_t c) {
  const std::string& name = k.b.classes[c].name;
  Assembler& a = k.a;
  if (name == "ClassArtefact" || name == "ClassSecrete" || name == "ClassHazard")
    a.Emit(Op::StringAssign, k.Var(c, "HeroName"), Imm(std::int32_t(k.b.String("MainHero"))));
  if (name == "ClassArtefact") a.Emit(Op::Move, k.Var(c, "Points"), Imm(sample::kArtefactPoints));
  if (name == "ClassSecrete") a.Emit(Op::Move, k.Var(c, "Points"), Imm(sample::kSecretPoints));
  if (name == "ClassStoryScript") {
    a.Emit(Op::Move, k.Var(c, "Seconds"), ImmF(2.0f));
    a.Emit(Op::Move, k.Var(c, "CameraShift"), ImmF(sample::kStoryCameraShift));
  }
}

void AddItemBehaviour(Kit& k, std::uint32_t c) {
  const std::string& name = k.b.classes[c].name;
  if (name == "ClassCoin") Coin(k, c);
  if (name == "ClassArtefact") Valuable(k, c, true);
  if (name == "ClassSecrete") Valuable(k, c, false);
  if (name == "ClassHazard") Hazard(k, c);
  if (name == "ClassLevelGoal") Goal(k, c);
  if (name == "ClassHint") Hint(k, c);
  if (name == "ClassPlayerStart") Start(k, c);
  if (name == "ClassStoryScript") Story(k, c);
}

}  // namespace fennicks::datagen::script
