// The compiled script program: the program class, the engine's classes and
// the game's classes, each declaring the variables native code reads by name,
// and the gameplay scripts of the sample levels (GameScripts.h): the heroes,
// the valuables, hazards, goals, tips, the story moment and the climbables.
// Every class has a constructor that makes its string holders, as compiled
// constructors do, and gives the defaults the levels rely on (only a class's
// own constructor runs).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameScripts.h"
#include "fennicks/datagen/DataSet.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixture/material/MaterialProgram.h"

namespace fennicks::datagen {
namespace {

using namespace script;

// One variable to declare, for a class or for the globals. Trailing members may be left out, so
// {"Scale", TFloat} is a single float. elementType counts only when count is 0, and left at 0 it
// falls back to type: WayPoints gives none and is an array of TVec2.
struct Var {
  const char* name;
  std::uint8_t type;
  std::uint32_t count = 1;  // 0: a dynamic array
  std::uint8_t elementType = 0;
};

// One row of the class table. The base is looked up by name among the classes already in the
// builder, and Kit::ClassIndex throws if it is not there. ClassObject has no row here, so it has
// to come with the material program.
struct ClassSpec {
  const char* name;
  const char* base;
  std::vector<Var> vars;
};

// Parents come before their children.
const std::vector<ClassSpec>& Classes() {
  // The order of rows matters: MakeScriptProgram adds them one by one, and each copies its base's
  // data size and slot counts as they stand at that moment. A child placed above its parent would
  // make ClassIndex throw.
  static const std::vector<ClassSpec> classes = {
      // The engine's classes.
      {"ClassEntity", "ClassObject",
       {{"Position", TVec3}, {"Offset", TFloat}, {"bStatic", TBool}, {"Tag", TString}, {"Color", TVec4}}},
      {"ClassSprite", "ClassEntity",
       {{"Material", TString}, {"Angle", TFloat}, {"Scale", TFloat}, {"bFlipHorizontal", TBool},
        {"bFlipVertical", TBool}, {"bHidden", TBool}, {"ImageOffset", TVec2}, {"bEndOfAnim", TBool},
        {"bv", TInt}, {"bvMin", TVec2}, {"bvMax", TVec2}, {"bvRadius", TFloat}, {"bTouchWalls", TBool},
        {"bTouchPlayer", TBool}, {"bTouchEntities", TBool}}},
      {"ClassLevelInfo", "ClassObject", {{"ScaleZ", TFloat}, {"Min", TVec2}, {"Max", TVec2}, {"Music", TString}}},
      {"ClassLand", "ClassEntity",
       {{"Material", TString}, {"bOccluder", TBool}, {"bPlatform", TBool}, {"TextureOffset", TVec2}}},
      {"ClassEdging", "ClassEntity", {{"Material", TString}, {"Scale", TFloat}}},
      {"ClassModel", "ClassEntity",
       {{"Mesh", TString}, {"Material", TString}, {"Scale", TFloat}, {"Angles", TVec3}, {"AnimationLerp", TBool},
        {"AnimationSpeed", TFloat}}},
      {"ClassParticleSystem", "ClassEntity",
       {{"Icon", TString}, {"bAutoDestroy", TBool}, {"CoordinateSystem", TInt}, {"EmitDelay", TFloat},
        {"MaxParticles", TInt}, {"EmitterLifetime", TFloat}, {"Texture", TString}, {"BlendMode", TInt},
        {"NumUSubdivs", TInt}, {"NumVSubdivs", TInt}, {"bRandomSubdiv", TBool}, {"AnimStart", TInt},
        {"AnimEnd", TInt}, {"Lifetime", TFloat, 2}, {"Mass", TFloat, 2}, {"Size", TFloat, 2},
        {"SizeSpeed", TFloat, 2}, {"Rotation", TFloat, 2}, {"AngularVelocity", TFloat, 2},
        {"EmitPosition", TVec3, 2}, {"Velocity", TVec3, 2}, {"ParticleColor", TVec4, 2}, {"bFadeByAlpha", TBool},
        {"Acceleration", TVec3}, {"bFadeIn", TBool}, {"FadeInEndTime", TFloat}, {"bFadeOut", TBool},
        {"FadeOutStartTime", TFloat}, {"bSortingByZ", TBool}}},
      {"ClassGuiParticleSystem", "ClassObject",
       {{"CoordsType", TInt}, {"EmitDelay", TFloat}, {"MaxParticles", TInt}, {"EmitterLifetime", TFloat},
        {"BlendMode", TInt}, {"NumUSubdivs", TInt}, {"NumVSubdivs", TInt}, {"bRandomSubdiv", TBool},
        {"AnimStart", TInt}, {"AnimEnd", TInt}, {"Lifetime", TFloat, 2}, {"Mass", TFloat, 2},
        {"Size", TFloat, 2}, {"SizeSpeed", TFloat, 2}, {"Rotation", TFloat, 2}, {"AngularVelocity", TFloat, 2},
        {"EmitPosition", TVec2, 2}, {"Velocity", TVec2, 2}, {"Color", TVec4, 2}, {"bFadeByAlpha", TBool},
        {"bFadeIn", TBool}, {"FadeInEndTime", TFloat}, {"bFadeOut", TBool}, {"FadeOutStartTime", TFloat},
        {"Acceleration", TVec3}, {"PositionOnScreen", TVec2}, {"Texture", TString}}},
      // The game's classes.
      {"ClassPlayer", "ClassSprite",
       {{"Lifes", TInt}, {"Actions", TInt}, {"Health", TFloat}, {"MaxHealth", TFloat}, {"TotalArtefacts", TInt},
        {"SecretsFound", TInt}, {"bArtefactSelected", TInt}, {"ArtefactPos", TVec2}, {"Artefacts", TInt, 0, TInt},
        {"LevelMin", TVec2}, {"LevelMax", TVec2}, {"bDying", TInt}, {"HeroClip", TInt}, {"bGodMode", TInt},
        {"SpeechSound", TString}}},
      {"ClassPlayerCharacter", "ClassPlayer",
       {{"bDucking", TInt}, {"bWalker", TInt}, {"vWalkerPosition", TVec2}, {"vy", TFloat}, {"dx", TFloat},
        {"Mode", TInt}, {"ClimbX", TFloat}, {"ClimbBottom", TFloat}, {"ClimbTop", TFloat}, {"Clip", TInt},
        {"T0", TInt}, {"T1", TInt}, {"F0", TFloat}, {"F1", TFloat}, {"bSpectator", TInt}}},
      {"ClassPlayerRocket", "ClassPlayer",
       {{"bSpectator", TInt}, {"movingSpeedModifier", TFloat}, {"fAccelerationFactor", TFloat},
        {"bStopCamera", TInt}}},
      {"ClassWorldMapPin", "ClassSprite", {{"levelNumber", TInt}}},
      {"ClassWorldMapWaypoint", "ClassSprite", {{"levelNumber", TInt}, {"waypointNumber", TInt}}},
      {"ClassLadder", "ClassSprite", {}},
      {"ClassVertLadder", "ClassSprite", {{"WayPoints", TVec2, 0}, {"bReady", TInt}}},
      {"ClassRopeLadder", "ClassSprite",
       {{"WayPoints", TVec2, 0}, {"ropeMaterial", TString}, {"length", TFloat}, {"pendulumR", TFloat},
        {"pendulumXY", TVec2}, {"swingForce", TFloat}, {"bReady", TInt}, {"bTouched", TInt}, {"bAttached", TInt},
        {"F0", TFloat}}},
      {"ClassHorizontalRope", "ClassSprite",
       {{"WayPoints", TVec2, 0}, {"ropeMaterial", TString}, {"length", TFloat}, {"bodyPos", TFloat},
        {"bodyXY", TVec2}, {"bReady", TInt}, {"bTouched", TInt}, {"bAttached", TInt}, {"F0", TFloat}}},
      {"ClassFlora", "ClassSprite", {{"swingPart", TFloat}, {"swingAmplitude", TFloat}, {"swingFrequency", TFloat}}},
      {"ClassStoryScript", "ClassSprite",
       {{"runOrder", TInt}, {"detachCameraOnX", TInt}, {"detachCameraOnY", TInt}, {"suppressPlayerActions", TInt},
        {"forcedPlayerActions", TInt}, {"useCustomCameraPositionX", TInt}, {"useCustomCameraPositionY", TInt},
        {"customCameraPositionX", TFloat}, {"customCameraPositionY", TFloat}, {"hideArtifactArrow", TInt},
        {"Sfx_SpeechAtBegin", TString}, {"Sfx_SpeechAtEnd", TString}, {"TextId", TString}, {"Seconds", TFloat},
        {"bTouched", TInt}, {"Timer", TFloat}, {"CameraShift", TFloat}}},
      {"ClassStripe", "ClassEntity", {{"Material", TString}, {"EndPoint", TVec2}}},
      // The sample levels' own classes.
      {"ClassBackground", "ClassSprite", {}},
      {"ClassPlayerStart", "ClassSprite", {}},
      {"ClassInfo_RocketHeightLimit", "ClassEntity", {}},
      {"ClassCoin", "ClassSprite", {{"Points", TInt}, {"bTaken", TInt}, {"PickupSound", TString}}},
      {"ClassArtefact", "ClassSprite", {{"Icon", TInt}, {"Points", TInt}, {"bTaken", TInt}, {"Hero", TObject},
                                         {"HeroName", TString}, {"PickupSound", TString}}},
      {"ClassSecrete", "ClassSprite",
       {{"Points", TInt}, {"bTaken", TInt}, {"Hero", TObject}, {"HeroName", TString}, {"PickupSound", TString}}},
      {"ClassHazard", "ClassSprite", {{"Hero", TObject}, {"HeroName", TString}}},
      {"ClassLevelGoal", "ClassSprite", {{"bReached", TInt}}},
      {"ClassHint", "ClassSprite", {{"TextId", TString}, {"bTouched", TInt}, {"bShown", TInt}}},
  };
  return classes;
}

// The program's globals, after the frame time and the word the material
// program keeps: what the hero shares with the level objects each frame.
const std::vector<Var>& Globals() {
  // These become variables of class 0, where Kit::Glob finds them by name. They are described with
  // resize slot -1, so a dynamic array listed here would have no function to resize it.
  static const std::vector<Var> globals = {
      {"gStart", TVec2},      {"gHeroPos", TVec2},    {"gActions", TInt},     {"gHeroMode", TInt},
      {"gHeroInAir", TInt},   {"gClimbKind", TInt},   {"gClimbX", TFloat},    {"gClimbBottom", TFloat},
      {"gClimbTop", TFloat},  {"gHangXY", TVec2},     {"gGrabDelay", TFloat}, {"gHeroDying", TInt},
  };
  return globals;
}

// Turns a table row into the builder's description. The offset is not set here, and the resize
// slot is passed on only for a dynamic array, so callers may hand one in for any variable.
VarDesc Describe(const Var& v, std::int32_t resizeSlot) {
  VarDesc d;
  d.name = v.name;
  d.type = v.type;
  d.count = v.count;
  d.saved = true;
  if (v.count == 0) d.resizeSlot = resizeSlot;
  return d;
}

// Follows the base links upwards from the class itself, so a class counts as derived from itself.
// The walk ends before class 0, which therefore never matches, not even by its own name.
bool Derives(const ProgramBuilder& b, std::uint32_t index, const std::string& base) {
  for (std::uint32_t c = index; c != 0; c = b.classes[c].base) {
    if (b.classes[c].name == base) return true;
    // A class that is its own base would otherwise keep the loop going for ever.
    if (b.classes[c].base == c) break;
  }
  return false;
}

// The string variables of a class and of its bases (instance offsets).
void StringOffsets(const ProgramBuilder& b, std::uint32_t index, std::vector<std::uint32_t>& out) {
  // Appends the class's own strings first, then those of each base in turn: for ClassCoin that is
  // PickupSound, then Material from ClassSprite, then Tag from ClassEntity. Arrays of strings are
  // left out.
  const ClassDesc& c = b.classes[index];
  for (const VarDesc& v : c.vars)
    if (v.type == TString && v.count == 1) out.push_back(v.offset);
  // Class 0 holds the globals: no instance of any class carries its variables.
  if (c.base != 0 && c.base != index) StringOffsets(b, c.base, out);
}

// The constructor's defaults: entities are drawn untinted and sprites at
// their own size; the rest is each class's own.
void Defaults(Kit& k, std::uint32_t index) {
  Assembler& a = k.a;
  const ProgramBuilder& b = k.b;
  // The two tests are separate because not every class is an entity, nor every entity a sprite.
  // ClassLevelInfo gets neither default, and ClassLand gets the colour but no scale.
  if (Derives(b, index, "ClassEntity")) {
    const Operand color = k.Var(index, "Color");
    // Color is four floats side by side, so the moves go to its offset plus 0, 4, 8 and 12.
    for (int i = 0; i < 4; ++i) a.Emit(Op::Move, Self(std::int32_t(color.field) + 4 * i), ImmF(1.0f));
  }
  if (Derives(b, index, "ClassSprite")) a.Emit(Op::Move, k.Var(index, "Scale"), ImmF(1.0f));
  // Emitted last, so it also runs last in the constructor: a class's own value for Color or Scale
  // wins over the 1.0 set above.
  ClassDefaults(k, index);
}

}  // namespace

// Builds on the material program: adds the two resize functions and the globals to the program
// class, then for each table row lays out the variables, emits the constructor and adds the
// behaviour. The order of steps counts, because slots, offsets and code positions are all taken
// from the builder's state at that moment.
std::string MakeScriptProgram(std::uint32_t externals) {
  ProgramBuilder b = fixture::material::MakeMaterialProgram();
  b.externals = externals;
  Kit k(b);
  // The same assembler as k.a. All code goes into this one stream, so a.Here() has to be read just
  // before a function's first instruction is emitted.
  Assembler& a = b.code;
  // Resizes a dynamic array (address, count) on the program thread.
  ClassDesc& program = b.Program();
  // The next free slot, noted before AddFunc takes it. The same read for resizeInt comes after
  // that call and relies on the count having gone up.
  const std::uint32_t resizeVec2 = program.functionSlots;
  program.AddFunc("ResizeVec2Array", resizeVec2, a.Here());
  // The last argument is the new count, the one before it the array's address. Imm(8) is the size
  // of one element, two 4-byte floats.
  a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(8));
  a.Return(8);
  const std::uint32_t resizeInt = program.functionSlots;
  program.AddFunc("ResizeIntArray", resizeInt, a.Here());
  // The same function for 4-byte elements. Only the element size changes: Return keeps its 8,
  // since the arguments are the same two.
  a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(4));
  a.Return(8);
  // Done before the classes, so that behaviour code can look globals up by name as it is emitted.
  for (const Var& g : Globals()) program.AddVar(Describe(g, -1));

  for (const ClassSpec& spec : Classes()) {
    const std::uint32_t baseIndex = k.ClassIndex(spec.base);
    // A reference into the builder's class list, used only until AddClass puts another class in
    // that list.
    const ClassDesc& base = b.classes[baseIndex];
    ClassDesc c;
    c.name = spec.name;
    c.base = baseIndex;
    // Starting from the base's size places the new variables after the inherited ones, so a base
    // variable keeps its offset in every child. VarOf and StringOffsets rely on this when they use
    // a base's offsets on an instance of the child. The slot counts are carried over in the same
    // way, so fresh slots do not collide with inherited ones.
    c.dataSize = base.dataSize;
    c.functionSlots = base.functionSlots;
    c.stateSlots = base.stateSlots;
    for (const Var& v : spec.vars) {
      // Picks the resize function by element type: WayPoints falls back to TVec2 and gets the
      // 8-byte one, Artefacts is TInt and gets the 4-byte one. Everything but TVec2 takes the
      // 4-byte function, so an array with elements of another size needs a function of its own.
      const std::uint8_t element = v.count == 0 ? (v.elementType ? v.elementType : v.type) : v.type;
      c.AddVar(Describe(v, std::int32_t(element == TVec2 ? resizeVec2 : resizeInt)));
    }
    // The strings are collected only after this, because StringOffsets reads the class and its
    // offsets from the builder by index.
    const std::uint32_t index = b.AddClass(c);
    std::vector<std::uint32_t> strings;
    StringOffsets(b, index, strings);
    ClassDesc& added = b.Class(index);
    // Never slot 0, the same rule as in Kit::Func: a class that inherits no slots puts its
    // constructor at 1.
    const std::uint32_t slot = std::max<std::uint32_t>(added.functionSlots, 1);
    added.constructor = static_cast<std::int32_t>(added.AddFunc("Construct", slot, a.Here()));
    // Inherited strings are included, since no base constructor will run to make them. The holders
    // come before the defaults, so that a default can already use them.
    for (std::uint32_t at : strings) a.Emit(Op::NewString, Self(static_cast<std::int32_t>(at)));
    Defaults(k, index);
    // Closes the constructor before AddBehaviour emits further functions into the same stream.
    a.Return(0);
    // Behaviour before any child copies the slot count.
    AddBehaviour(k, index);
  }
  const std::vector<std::uint8_t> bytes = b.Build();
  // The program is binary and may hold zero bytes. Copying by range keeps them, where a C string
  // would end at the first.
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace fennicks::datagen
