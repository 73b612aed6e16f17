/*
 * Extends the entity program with two particle system classes, one derived from the entity class
 * and one directly from the root object class. Each variable is declared through an Adder, and
 * nearly all the returned offsets are stored in the globals world and gui. Those layouts are
 * therefore valid only after MakeParticleProgram has run. Each class also gets a constructor that
 * creates its string holders.
 */
#include "fixture/ParticleProgram.h"

namespace fixture::particles {

using namespace fixture::script;

WorldLayout world;
GuiLayout gui;

namespace {

// Declares saved variables on one class. It holds a reference, so the class description must
// outlive it. A count of 2 declares a two-element array.
struct Adder {
  ClassDesc& c;
  std::uint32_t operator()(const char* name, std::uint8_t type, std::uint32_t count = 1) const {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.count = count;
    v.saved = true;
    return c.AddVar(v);
  }
};

}  // namespace

ProgramBuilder MakeParticleProgram() {
  ProgramBuilder b = fixture::world::MakeEntityProgram();
  Assembler& a = b.code;
  auto self = [](std::uint32_t at) { return Self(static_cast<std::int32_t>(at)); };
  // These indices rely on the order in which MakeEntityProgram adds its classes; a change there
  // must be followed here.
  const std::uint32_t objectIndex = 1, entityIndex = 2;

  ClassDesc ps;
  ps.name = "ClassParticleSystem";
  ps.base = entityIndex;
  // Starting from the entity's data size places the new variables after the inherited ones. The
  // function and state slot counts are carried over in the same way, so inherited slots keep their
  // numbers.
  ps.dataSize = b.Class(entityIndex).dataSize;
  ps.functionSlots = b.Class(entityIndex).functionSlots;
  ps.stateSlots = b.Class(entityIndex).stateSlots;
  ps.initialState = 0;
  Adder v{ps};
  // The offset of Icon is not stored in world. The constructor finds it as ps.vars[0], so Icon
  // must remain the first variable declared.
  v("Icon", TString);
  world.bAutoDestroy = v("bAutoDestroy", TBool);
  world.coordinateSystem = v("CoordinateSystem", TInt);
  world.emitDelay = v("EmitDelay", TFloat);
  world.maxParticles = v("MaxParticles", TInt);
  world.emitterLifetime = v("EmitterLifetime", TFloat);
  world.texture = v("Texture", TString);
  world.blendMode = v("BlendMode", TInt);
  world.numUSubdivs = v("NumUSubdivs", TInt);
  world.numVSubdivs = v("NumVSubdivs", TInt);
  world.bRandomSubdiv = v("bRandomSubdiv", TBool);
  world.animStart = v("AnimStart", TInt);
  world.animEnd = v("AnimEnd", TInt);
  world.lifetime = v("Lifetime", TFloat, 2);
  world.mass = v("Mass", TFloat, 2);
  world.size = v("Size", TFloat, 2);
  world.sizeSpeed = v("SizeSpeed", TFloat, 2);
  world.rotation = v("Rotation", TFloat, 2);
  world.angularVelocity = v("AngularVelocity", TFloat, 2);
  world.emitPosition = v("EmitPosition", TVec3, 2);
  world.velocity = v("Velocity", TVec3, 2);
  world.particleColor = v("ParticleColor", TVec4, 2);
  world.bFadeByAlpha = v("bFadeByAlpha", TBool);
  world.acceleration = v("Acceleration", TVec3);
  world.bFadeIn = v("bFadeIn", TBool);
  world.fadeInEndTime = v("FadeInEndTime", TFloat);
  world.bFadeOut = v("bFadeOut", TBool);
  world.fadeOutStartTime = v("FadeOutStartTime", TFloat);
  world.bSortingByZ = v("bSortingByZ", TBool);
  // Only the most derived constructor runs: it makes the base's strings too.
  ps.constructor = static_cast<std::int32_t>(ps.AddFunc("Construct", fixture::world::kSlotConstruct, a.Here()));
  // Four holders are needed: tag and query from the entity, then Icon and Texture from this class.
  // A new string variable needs its own line here.
  a.Emit(Op::NewString, self(fixture::world::entity.tag));
  a.Emit(Op::NewString, self(fixture::world::entity.query));
  a.Emit(Op::NewString, self(ps.vars[0].offset));
  a.Emit(Op::NewString, self(world.texture));
  a.Return(0);
  b.AddClass(ps);

  // Repeats many of the world settings under the same names, but starts from a different base and
  // order, so the offsets differ. Use gui for this class and world for the other.
  ClassDesc g;
  g.name = "ClassGuiParticleSystem";
  g.base = objectIndex;
  g.dataSize = b.Class(objectIndex).dataSize;
  g.functionSlots = b.Class(objectIndex).functionSlots;
  g.stateSlots = b.Class(objectIndex).stateSlots;
  Adder w{g};
  gui.coordsType = w("CoordsType", TInt);
  gui.emitDelay = w("EmitDelay", TFloat);
  gui.maxParticles = w("MaxParticles", TInt);
  gui.emitterLifetime = w("EmitterLifetime", TFloat);
  gui.blendMode = w("BlendMode", TInt);
  gui.numUSubdivs = w("NumUSubdivs", TInt);
  gui.numVSubdivs = w("NumVSubdivs", TInt);
  gui.bRandomSubdiv = w("bRandomSubdiv", TBool);
  gui.animStart = w("AnimStart", TInt);
  gui.animEnd = w("AnimEnd", TInt);
  gui.lifetime = w("Lifetime", TFloat, 2);
  gui.mass = w("Mass", TFloat, 2);
  gui.size = w("Size", TFloat, 2);
  gui.sizeSpeed = w("SizeSpeed", TFloat, 2);
  gui.rotation = w("Rotation", TFloat, 2);
  gui.angularVelocity = w("AngularVelocity", TFloat, 2);
  // Positions and velocities have two components here, against three in the world class, while
  // Acceleration keeps three in both. Code that reads these arrays must step by the matching
  // element size.
  gui.emitPosition = w("EmitPosition", TVec2, 2);
  gui.velocity = w("Velocity", TVec2, 2);
  gui.color = w("Color", TVec4, 2);
  gui.bFadeByAlpha = w("bFadeByAlpha", TBool);
  gui.bFadeIn = w("bFadeIn", TBool);
  gui.fadeInEndTime = w("FadeInEndTime", TFloat);
  gui.bFadeOut = w("bFadeOut", TBool);
  gui.fadeOutStartTime = w("FadeOutStartTime", TFloat);
  gui.acceleration = w("Acceleration", TVec3);
  gui.positionOnScreen = w("PositionOnScreen", TVec2);
  gui.texture = w("Texture", TString);
  g.constructor = static_cast<std::int32_t>(g.AddFunc("Construct", 1, a.Here()));
  // Texture is the only string this class declares, so one holder is enough.
  a.Emit(Op::NewString, self(gui.texture));
  a.Return(0);
  b.AddClass(g);
  return b;
}

}  // namespace fixture::particles
