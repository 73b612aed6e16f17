/*
 * Builds a script program for tests by adding land, edging and model classes to the entity
 * program. Each class starts from DerivedShell, gets its variables through Var and is finished by
 * AddDerived, which writes its constructor. The offsets that Var returns are kept in the global
 * layout, so layout means something only after MakeGeometryProgram has run.
 */
#include "fixture/geometry/GeometryProgram.h"

#include "fixture/EntityProgram.h"

namespace fixture::geometry {

using namespace fixture::script;
using fixture::world::entity;

GeometryLayout layout;

namespace {

// The index of the entity class within the program from MakeEntityProgram; it has to change if the
// order of classes there does.
constexpr std::uint32_t kEntityClass = 2;
constexpr std::uint32_t kConstructSlot = 9;  // after the entity's own slots

std::uint32_t Var(ClassDesc& c, const char* name, std::uint8_t type) {
  VarDesc v;
  v.name = name;
  v.type = type;
  v.saved = true;
  return c.AddVar(v);
}

// A class deriving from ClassEntity whose constructor makes the string
// holders of the entity's and its own string variables.
void AddDerived(ProgramBuilder& b, const char* name, std::initializer_list<std::uint32_t> strings,
                ClassDesc&& c) {
  Assembler& a = b.code;
  c.name = name;
  c.base = kEntityClass;
  // Here() is read before the NewString operations are emitted, so it marks where the
  // constructor's code begins.
  c.constructor = static_cast<std::int32_t>(c.AddFunc(std::string("Construct") + name, kConstructSlot, a.Here()));
  for (std::uint32_t at : {entity.tag, entity.query}) a.Emit(Op::NewString, Self(static_cast<std::int32_t>(at)));
  for (std::uint32_t at : strings) a.Emit(Op::NewString, Self(static_cast<std::int32_t>(at)));
  a.Return(0);
  b.AddClass(std::move(c));
}

// Copies the whole entity description so that its data size and slot counts carry over and new
// variables land after the inherited ones, then drops what the entity declared itself.
ClassDesc DerivedShell(ProgramBuilder& b) {
  ClassDesc c = b.Class(kEntityClass);
  c.vars.clear();
  c.funcs.clear();
  c.states.clear();
  c.initialState = 0;
  return c;
}

}  // namespace

ProgramBuilder MakeGeometryProgram() {
  ProgramBuilder b = fixture::world::MakeEntityProgram();

  ClassDesc land = DerivedShell(b);
  layout.land.material = Var(land, "Material", TString);
  layout.land.bOccluder = Var(land, "bOccluder", TBool);
  layout.land.bPlatform = Var(land, "bPlatform", TBool);
  layout.land.textureOffset = Var(land, "TextureOffset", TVec2);
  AddDerived(b, "ClassLand", {layout.land.material}, std::move(land));

  ClassDesc edging = DerivedShell(b);
  layout.edging.material = Var(edging, "Material", TString);
  layout.edging.scale = Var(edging, "Scale", TFloat);
  AddDerived(b, "ClassEdging", {layout.edging.material}, std::move(edging));

  ClassDesc model = DerivedShell(b);
  layout.model.mesh = Var(model, "Mesh", TString);
  layout.model.material = Var(model, "Material", TString);
  layout.model.scale = Var(model, "Scale", TFloat);
  layout.model.angles = Var(model, "Angles", TVec3);
  layout.model.lerp = Var(model, "AnimationLerp", TBool);
  layout.model.speed = Var(model, "AnimationSpeed", TFloat);
  AddDerived(b, "ClassModel", {layout.model.mesh, layout.model.material}, std::move(model));
  return b;
}

}  // namespace fixture::geometry
