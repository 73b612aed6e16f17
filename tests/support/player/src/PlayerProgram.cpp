/*
 * Adds the player, walking hero, rocket and story script classes to the sprite program, then
 * writes the built program to disk and loads it. AddPlayerClasses lays out the variables, stores
 * their offsets in playerVars and emits constructors, counting functions and the hero's walk
 * state, all into one assembler. LoadPlayerScripts registers the matching native classes and
 * functions and lets a caller add more of both. Offsets must be stored before code using them is
 * emitted, and a class must be complete before it is added or derived from.
 */
#include "fixture/player/PlayerProgram.h"

#include <string>
#include <vector>

#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "game/player/PlayerClasses.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"

namespace fixture::player {

using namespace fixture::script;
using fixture::sprite::spriteVars;

// Byte offsets into instance data, filled by AddPlayerClasses. The hero's and the rocket's own
// variables both start right after ClassPlayer's data, so their offsets overlap: use each set only
// on its own class.
PlayerLayout playerVars;

namespace {

std::uint32_t ClassIndex(const ProgramBuilder& b, const std::string& name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  // An unknown name gives 0, the index of the program class, without an error, so the sprite class
  // has to be in the program beforehand.
  return 0;
}

// A count of 0 declares a dynamic array, and resizeSlot then names the function slot that resizes
// it; the defaults make a single value.
std::uint32_t Var(ClassDesc& c, const char* name, std::uint8_t type, std::uint32_t count = 1,
                  std::int32_t resizeSlot = -1) {
  VarDesc v;
  v.name = name;
  v.type = type;
  v.count = count;
  v.resizeSlot = resizeSlot;
  v.saved = true;
  return c.AddVar(v);
}

Operand S(std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); }

// A class's own constructor is the only one that runs: each makes the string
// holders of the entity and the sprite, then its own defaults.
void StringHolders(Assembler& a) {
  // Emits no return, so the caller can add defaults after it and must end the function itself.
  a.Emit(Op::NewString, S(spriteVars.tag));
  a.Emit(Op::NewString, S(spriteVars.material));
}

// counter += 1, then return.
void Counter(ClassDesc& c, Assembler& a, const char* name, std::uint32_t slot, std::uint32_t counter) {
  // The entry is taken before the body is emitted, so it points at the addition. Tests can tell
  // from the counter how often the slot was called.
  c.AddFunc(name, slot, a.Here());
  a.Emit(Op::IAdd, S(counter), S(counter), Imm(1));
  a.Return(0);
}

// The walking hero's state; see the header.
void WalkState(ClassDesc& c, Assembler& a) {
  // The emitted loop runs one step per pass: read the bits, pick a step, move on the ground or
  // through the air, copy the position, yield. Native 300 gets a movement and native 305 a
  // position.
  PlayerLayout& v = playerVars;
  const std::uint32_t entry = a.Here();
  Label loop = a.NewLabel(), notLeft = a.NewLabel(), notRight = a.NewLabel(), notDuck = a.NewLabel();
  Label inAir = a.NewLabel(), air = a.NewLabel(), walk = a.NewLabel(), place = a.NewLabel();
  a.Bind(loop);
  a.Emit(Op::Move, S(v.stepX), ImmF(0.0f));
  a.Emit(Op::BAnd, S(v.scratch), S(v.actions), Imm(1));
  a.JumpIfFalse(S(v.scratch), notLeft);
  a.Emit(Op::Move, S(v.stepX), ImmF(-kWalkStep));
  a.Bind(notLeft);
  a.Emit(Op::BAnd, S(v.scratch), S(v.actions), Imm(2));
  a.JumpIfFalse(S(v.scratch), notRight);
  // Assigns instead of adding, so right wins when both directions are held.
  a.Emit(Op::Move, S(v.stepX), ImmF(kWalkStep));
  a.Bind(notRight);
  a.Emit(Op::BAnd, S(v.scratch), S(v.actions), Imm(8));
  // Ducking needs both bit 8 and the walker flag, so it ends in the air. While it lasts the step
  // is forced to 0, but a jump is still possible.
  a.Emit(Op::LAnd, S(v.ducking), S(v.scratch), S(v.walkerFlag));
  a.JumpIfFalse(S(v.ducking), notDuck);
  a.Emit(Op::Move, S(v.stepX), ImmF(0.0f));
  a.Bind(notDuck);
  a.JumpIfFalse(S(v.walkerFlag), inAir);
  a.Emit(Op::BAnd, S(v.scratch), S(v.actions), Imm(32));
  a.JumpIfFalse(S(v.scratch), walk);
  // The take-off pass jumps past the gravity step and so moves by the full kJumpSpeed; the next
  // pass in the air moves by kJumpSpeed - kGravity.
  a.Emit(Op::Move, S(v.velocityY), ImmF(kJumpSpeed));
  a.CallNative(305, {Arg{S(v.walkerPosition)}, Arg{S(v.walkerPosition + 4)}});
  a.Jump(air);
  a.Bind(walk);
  a.CallNative(300, {Arg{S(v.stepX)}, Arg{ImmF(0.0f)}});
  a.Jump(place);
  a.Bind(inAir);
  a.Emit(Op::FSub, S(v.velocityY), S(v.velocityY), ImmF(kGravity));
  a.Bind(air);
  a.CallNative(300, {Arg{S(v.stepX)}, Arg{S(v.velocityY)}});
  // Tested after the move, on take-off as well: a flag that is set at this point clears the
  // vertical speed, and with it a jump just begun.
  a.JumpIfFalse(S(v.walkerFlag), place);
  a.Emit(Op::Move, S(v.velocityY), ImmF(0.0f));
  a.Bind(place);
  a.Emit(Op::V2Move, S(spriteVars.position), S(v.walkerPosition));
  // Without this yield the endless loop would never hand control back.
  a.Wait(ImmF(0.0f));
  a.Jump(loop);
  c.AddState(StateDesc{"Walk", 1, entry, 0, {}});
  c.initialState = 1;
}

}  // namespace

void AddPlayerClasses(ProgramBuilder& b) {
  Assembler& a = b.code;
  PlayerLayout& v = playerVars;
  const std::uint32_t spriteIndex = ClassIndex(b, "ClassSprite");

  ClassDesc p = b.Derived(spriteIndex, "ClassPlayer");
  v.lifes = Var(p, "Lifes", TInt);
  v.actions = Var(p, "Actions", TInt);
  v.maxHealth = Var(p, "MaxHealth", TFloat);
  v.totalArtefacts = Var(p, "TotalArtefacts", TInt);
  v.secretsFound = Var(p, "SecretsFound", TInt);
  v.artefactSelected = Var(p, "bArtefactSelected", TInt);
  v.artefactPos = Var(p, "ArtefactPos", TVec2);
  // Count 0 makes this a dynamic array; its resize slot is the ResizeArtefacts function added
  // below.
  v.artefacts = Var(p, "Artefacts", TInt, 0, kSlotResizeArtefacts);
  v.levelMin = Var(p, "LevelMin", TVec2);
  v.levelMax = Var(p, "LevelMax", TVec2);
  v.speechesAtBegin = Var(p, "SpeechesAtBegin", TInt);
  v.speechesAtEnd = Var(p, "SpeechesAtEnd", TInt);
  v.godModeToggles = Var(p, "GodModeToggles", TInt);
  v.respawns = Var(p, "Respawns", TInt);
  // Leaves out the return so that a class can append its own defaults. The hero and the rocket
  // repeat these instructions because the constructor of ClassPlayer does not run for them.
  auto playerConstructor = [&](ClassDesc& c) {
    c.constructor = static_cast<std::int32_t>(c.AddFunc("Construct", 1, a.Here()));
    StringHolders(a);
    a.Emit(Op::Move, S(v.lifes), Imm(3));
    a.Emit(Op::Move, S(v.maxHealth), ImmF(100.0f));
  };
  playerConstructor(p);
  a.Return(0);
  Counter(p, a, "Sfx_SpeechAtBegin", kSlotSpeechAtBegin, v.speechesAtBegin);
  Counter(p, a, "Sfx_SpeechAtEnd", kSlotSpeechAtEnd, v.speechesAtEnd);
  Counter(p, a, "ToggleGodMode", kSlotToggleGodMode, v.godModeToggles);
  Counter(p, a, "Respawn", kSlotRespawn, v.respawns);
  // ResizeArtefacts(address, count), as the compiled program resizes arrays.
  p.AddFunc("ResizeArtefacts", kSlotResizeArtefacts, a.Here());
  // The arguments are 4 bytes each: the address lies 8 bytes below the frame and the count 4
  // below. Ind follows the address to the array's pointer, and Imm(4) is the element size.
  // Return(8) then pops both.
  a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(4));
  a.Return(8);
  // Adds a copy, so later changes to `p` would not reach the program. The index is the base of the
  // next two classes.
  const std::uint32_t playerIndex = b.AddClass(p);

  ClassDesc ch = b.Derived(playerIndex, "ClassPlayerCharacter");
  v.ducking = Var(ch, "bDucking", TInt);
  v.walkerFlag = Var(ch, "bWalker", TInt);
  v.walkerPosition = Var(ch, "vWalkerPosition", TVec2);
  v.velocityY = Var(ch, "vy", TFloat);
  v.stepX = Var(ch, "dx", TFloat);
  v.scratch = Var(ch, "Scratch", TInt);
  v.spectatorToggles = Var(ch, "SpectatorToggles", TInt);
  playerConstructor(ch);
  a.Return(0);
  // The hero only counts the call. The rocket fills the same slot with a function that also flips
  // its flag, so one call by slot serves either class.
  Counter(ch, a, "ToggleSpectator", kSlotToggleSpectator, v.spectatorToggles);
  WalkState(ch, a);
  b.AddClass(ch);

  ClassDesc r = b.Derived(playerIndex, "ClassPlayerRocket");
  v.spectator = Var(r, "bSpectator", TInt);
  v.movingSpeedModifier = Var(r, "movingSpeedModifier", TFloat);
  v.accelerationFactor = Var(r, "fAccelerationFactor", TFloat);
  v.stopCamera = Var(r, "bStopCamera", TInt);
  v.rocketSpectatorToggles = Var(r, "SpectatorToggles", TInt);
  playerConstructor(r);
  // Must come before the return. It gives the speed modifier a neutral 1 where the shared defaults
  // set nothing.
  a.Emit(Op::Move, S(v.movingSpeedModifier), ImmF(1.0f));
  a.Return(0);
  // Switches spectator flight on and off.
  r.AddFunc("ToggleSpectator", kSlotToggleSpectator, a.Here());
  a.Emit(Op::IAdd, S(v.rocketSpectatorToggles), S(v.rocketSpectatorToggles), Imm(1));
  // The flag alternates while the counter only grows: after two calls the flag is 0 again and the
  // counter has gone up by 2.
  a.Emit(Op::LNot, S(v.spectator), S(v.spectator));
  a.Return(0);
  b.AddClass(r);

  // Derives from the sprite, not the player, so it has none of the player's variables and its
  // constructor makes only the string holders.
  ClassDesc s = b.Derived(spriteIndex, "ClassStoryScript");
  v.runOrder = Var(s, "runOrder", TInt);
  v.detachCameraOnX = Var(s, "detachCameraOnX", TBool);
  v.detachCameraOnY = Var(s, "detachCameraOnY", TBool);
  v.suppressPlayerActions = Var(s, "suppressPlayerActions", TBool);
  v.forcedPlayerActions = Var(s, "forcedPlayerActions", TInt);
  v.useCustomCameraPositionX = Var(s, "useCustomCameraPositionX", TBool);
  v.useCustomCameraPositionY = Var(s, "useCustomCameraPositionY", TBool);
  v.customCameraPositionX = Var(s, "customCameraPositionX", TFloat);
  v.customCameraPositionY = Var(s, "customCameraPositionY", TFloat);
  v.hideArtifactArrow = Var(s, "hideArtifactArrow", TBool);
  s.constructor = static_cast<std::int32_t>(s.AddFunc("Construct", 1, a.Here()));
  StringHolders(a);
  a.Return(0);
  b.AddClass(s);
}

ProgramBuilder MakePlayerProgram() {
  // The sprite program comes first because AddPlayerClasses looks up ClassSprite in it.
  ProgramBuilder b = fixture::sprite::MakeSpriteProgram();
  AddPlayerClasses(b);
  return b;
}

bool LoadPlayerScripts(const std::filesystem::path& folder, ProgramBuilder program,
                       const std::function<void()>& moreClasses, const std::function<void()>& moreNatives) {
  // The file is written before LoadScripts is called, and an existing program of that name in the
  // folder is not kept apart from it. The result is whatever LoadScripts returns.
  const std::vector<std::uint8_t> bytes = program.Build();
  fixtures::WriteFileBytes(folder / "Scripts.prg", std::string(bytes.begin(), bytes.end()));
  using namespace KEngine;
  return LoadScripts(
      [&] {
        RegisterBaseClassFactories();
        RegisterMaterialClassFactories();
        AddClassFactory("ClassEntity", &MakeNativeObject<KEntity>);
        AddClassFactory("ClassSprite", &MakeNativeObject<KSprite>);
        fennicks::game::RegisterPlayerClasses();
        fennicks::game::RegisterStoryScriptClass();
        // An empty callback is skipped. Extra classes, like extra natives below, are registered
        // after the player's own.
        if (moreClasses) moreClasses();
      },
      [&] {
        Script::RegisterBasicNatives();
        fennicks::game::RegisterPlayerNatives();
        if (moreNatives) moreNatives();
      });
}

void UnloadPlayerScripts() {
  // Unloads the scripts before forgetting the player classes they use.
  fixture::sprite::UnloadSpriteScripts();
  fennicks::game::ForgetPlayerClasses();
}

}  // namespace fixture::player
