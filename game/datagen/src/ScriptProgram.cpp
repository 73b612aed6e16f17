// The compiled script program: the program class, the engine's classes and
// the game's classes, each declaring the variables native code reads by name.
// The classes' behaviour lives in scripts that later data sets add; here each
// class has a constructor that makes its string holders, as compiled
// constructors do, and nothing else.
#include <string>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fixture/material/MaterialProgram.h"
#include "support/script/ProgramBuilder.h"

namespace fennicks::datagen {
namespace {

using namespace fixture::script;

struct Var {
  const char* name;
  std::uint8_t type;
  std::uint32_t count = 1;  // 0: a dynamic array
};

struct ClassSpec {
  const char* name;
  const char* base;
  std::vector<Var> vars;
};

// Parents come before their children.
const std::vector<ClassSpec>& Classes() {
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
      {"ClassPlayer", "ClassSprite", {{"Lifes", TInt}, {"Actions", TInt}}},
      {"ClassPlayerCharacter", "ClassPlayer", {{"bDucking", TInt}, {"bWalker", TInt}, {"vWalkerPosition", TVec2}}},
      {"ClassPlayerRocket", "ClassPlayer",
       {{"LevelMin", TVec2}, {"LevelMax", TVec2}, {"bSpectator", TInt}, {"movingSpeedModifier", TFloat},
        {"fAccelerationFactor", TFloat}, {"bStopCamera", TInt}}},
      {"ClassWorldMapPin", "ClassSprite", {}},
      {"ClassWorldMapWaypoint", "ClassSprite", {}},
      {"ClassLadder", "ClassSprite", {}},
      {"ClassVertLadder", "ClassSprite", {{"WayPoints", TVec2, 0}, {"bReady", TInt}}},
      {"ClassRopeLadder", "ClassSprite",
       {{"WayPoints", TVec2, 0}, {"ropeMaterial", TString}, {"length", TFloat}, {"pendulumR", TFloat},
        {"pendulumXY", TVec2}, {"swingForce", TFloat}, {"bReady", TInt}}},
      {"ClassHorizontalRope", "ClassSprite",
       {{"WayPoints", TVec2, 0}, {"ropeMaterial", TString}, {"length", TFloat}, {"bodyPos", TFloat},
        {"bodyXY", TVec2}, {"bReady", TInt}}},
      {"ClassFlora", "ClassSprite", {{"swingPart", TFloat}, {"swingAmplitude", TFloat}, {"swingFrequency", TFloat}}},
      {"ClassStoryScript", "ClassSprite",
       {{"runOrder", TInt}, {"detachCameraOnX", TInt}, {"detachCameraOnY", TInt}, {"suppressPlayerActions", TInt},
        {"forcedPlayerActions", TInt}, {"useCustomCameraPositionX", TInt}, {"useCustomCameraPositionY", TInt},
        {"customCameraPositionX", TFloat}, {"customCameraPositionY", TFloat}, {"hideArtifactArrow", TInt},
        {"Sfx_SpeechAtBegin", TString}, {"Sfx_SpeechAtEnd", TString}}},
      {"ClassStripe", "ClassEntity", {{"Material", TString}, {"EndPoint", TVec2}}},
  };
  return classes;
}

std::uint32_t IndexOf(const ProgramBuilder& b, const std::string& name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  throw std::runtime_error("data program: no class " + name);
}

// The string variables of a class and of its bases (instance offsets).
void StringOffsets(const ProgramBuilder& b, std::uint32_t index, std::vector<std::uint32_t>& out) {
  const ClassDesc& c = b.classes[index];
  for (const VarDesc& v : c.vars)
    if (v.type == TString && v.count == 1) out.push_back(v.offset);
  // Class 0 holds the globals: no instance of any class carries its variables.
  if (c.base != 0 && c.base != index) StringOffsets(b, c.base, out);
}

}  // namespace

std::string MakeScriptProgram(std::uint32_t externals) {
  ProgramBuilder b = fixture::material::MakeMaterialProgram();
  b.externals = externals;
  Assembler& a = b.code;
  // Resizes a dynamic array of vec2 (address, count) on the program thread.
  ClassDesc& program = b.Program();
  const std::uint32_t resizeSlot = program.functionSlots;
  program.AddFunc("ResizeVec2Array", resizeSlot, a.Here());
  a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(8));
  a.Return(8);

  for (const ClassSpec& spec : Classes()) {
    const std::uint32_t baseIndex = IndexOf(b, spec.base);
    const ClassDesc& base = b.classes[baseIndex];
    ClassDesc c;
    c.name = spec.name;
    c.base = baseIndex;
    c.dataSize = base.dataSize;
    c.functionSlots = base.functionSlots;
    c.stateSlots = base.stateSlots;
    for (const Var& v : spec.vars) {
      VarDesc d;
      d.name = v.name;
      d.type = v.type;
      d.count = v.count;
      d.saved = true;
      if (v.count == 0) d.resizeSlot = static_cast<std::int32_t>(resizeSlot);
      c.AddVar(d);
    }
    const std::uint32_t index = b.AddClass(c);
    std::vector<std::uint32_t> strings;
    StringOffsets(b, index, strings);
    ClassDesc& added = b.Class(index);
    const std::uint32_t slot = std::max<std::uint32_t>(added.functionSlots, 1);
    added.constructor = static_cast<std::int32_t>(added.AddFunc("Construct", slot, a.Here()));
    for (std::uint32_t at : strings) a.Emit(Op::NewString, Self(static_cast<std::int32_t>(at)));
    a.Return(0);
  }
  const std::vector<std::uint8_t> bytes = b.Build();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace fennicks::datagen
