/*
 * Ties class names and native function indices to the C++ code behind them. One function pairs
 * each native class name with a factory, and the other lets each group of natives register its own
 * indices.
 */
#include "kengine/level/Registration.h"

#include "WorldNatives.h"
#include "kengine/land/Edging.h"
#include "kengine/land/Land.h"
#include "kengine/level/LevelInfo.h"
#include "kengine/material/KMaterial.h"
#include "kengine/mesh/Model.h"
#include "kengine/object/Factory.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace KEngine {

void RegisterNativeClasses() {
  RegisterBaseClassFactories();
  RegisterBasicModelFactory();
  RegisterMaterialClassFactories();
  // Each entry pairs a class name with the C++ type its factory is instantiated for.
  AddClassFactory("ClassLevelInfo", &MakeNativeObject<KLevelInfo>);
  AddClassFactory("ClassEntity", &MakeNativeObject<KEntity>);
  AddClassFactory("ClassParticleSystem", &MakeNativeObject<KParticleSystem>);
  AddClassFactory("ClassSprite", &MakeNativeObject<KSprite>);
  RegisterModelFactory();
  AddClassFactory("ClassLand", &MakeNativeObject<KLand>);
  AddClassFactory("ClassEdging", &MakeNativeObject<KEdging>);
  RequireNativeIndex(kHighestEngineNative);
}

void RegisterEngineNatives() {
  Script::RegisterBasicNatives();
  RegisterEntityNatives();
  // A new native needs an index no group has taken: spawning holds 100 and 101, sound 149 to 156,
  // particles 170 and 171.
  level::RegisterSpawnNatives();
  level::RegisterAnimNatives();
  level::RegisterCollisionNatives();
  level::RegisterSoundNatives();
  level::RegisterParticleNatives();
}

}  // namespace KEngine
