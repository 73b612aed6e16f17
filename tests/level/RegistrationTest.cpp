// The engine's registration: native classes bound by script class name, the
// natives table filled at the engine's indices, and a program too small for
// that table refused at load.
#include <algorithm>
#include <typeinfo>

#include "LevelWorld.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/core/Log.h"
#include "kengine/land/Edging.h"
#include "kengine/land/Land.h"
#include "kengine/level/LevelInfo.h"
#include "kengine/level/Registration.h"
#include "kengine/material/KMaterial.h"
#include "kengine/mesh/Model.h"
#include "kengine/object/Factory.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"

namespace leveltest {
namespace {

using RegistrationTest = LevelWorld;

TEST_F(RegistrationTest, EveryEngineClassIsBuiltByItsNativeClass) {
  ASSERT_TRUE(LoadLevelScripts());
  struct Case {
    const char* className;
    const std::type_info& type;
  } cases[] = {
      {"ClassObject", typeid(ClassObject)},
      {"ClassTexture", typeid(KTextureMaterial)},
      {"ClassMultilayer", typeid(KMultilayerMaterial)},
      {"ClassLevelInfo", typeid(KLevelInfo)},
      {"ClassEntity", typeid(KEntity)},
      {"ClassParticleSystem", typeid(KParticleSystem)},
      {"ClassSprite", typeid(KSprite)},
      {"Critter", typeid(KSprite)},  // through its base, with its own class
      {"ClassModel", typeid(KModel)},  // the later registration wins
      {"ClassLand", typeid(KLand)},
      {"ClassEdging", typeid(KEdging)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    if (Script::KClass::Find(c.className) == nullptr) continue;  // not declared by the fixture
    KObjectPtr o = CreateObjectByClassName(c.className);
    ASSERT_TRUE(o);
    kept.push_back(o);
    const KObject& object = *o.Get();
    EXPECT_EQ(typeid(object), c.type);
    EXPECT_EQ(o->Class(), Script::KClass::Find(c.className));
  }
  EXPECT_FALSE(CreateObjectByClassName("Loose"));
}

TEST_F(RegistrationTest, NativesTakeTheEngineIndicesAndNoOthers) {
  ASSERT_TRUE(LoadLevelScripts());
  const std::vector<Script::KNativeFunction>& natives = Script::program.natives;
  const std::vector<std::uint32_t> engine = {80,  85,  86,  90,  91,  92,  100, 101, 105, 106, 120, 121, 122,
                                             123, 124, 125, 126, 127, 128, 130, 135, 136, 137, 140, 149, 150,
                                             151, 152, 153, 154, 155, 156, 170, 171};
  for (std::uint32_t i = 56; i < natives.size(); ++i) {
    const bool bound = std::find(engine.begin(), engine.end(), i) != engine.end();
    EXPECT_EQ(natives[i] != &Script::UnresolvedNative, bound) << i;
  }
  // The core set comes first: 1 and 30 to 54.
  EXPECT_NE(natives[1], &Script::UnresolvedNative);
  EXPECT_NE(natives[54], &Script::UnresolvedNative);
}

// The table has one entry more than the program declares externals: 171 is
// the least that holds the engine's indices.
TEST_F(RegistrationTest, ProgramWithTooFewExternalsIsRefusedAtLoad) {
  EXPECT_FALSE(LoadLevelScripts(170));
  EXPECT_EQ(lastError, 1u);
  EXPECT_NE(LogText().find("fewer externals"), std::string::npos) << LogText();
  EXPECT_FALSE(Script::program.loaded);

  Script::program.Reset();
  ASSERT_TRUE(LoadLevelScripts(kHighestEngineNative));
  EXPECT_EQ(Script::program.natives.size(), 172u);
  EXPECT_NE(Script::program.natives[171], &Script::UnresolvedNative);
}

// The requirement belongs to one load: a later load without the engine's
// registration takes a program of the basic size again.
TEST_F(RegistrationTest, RequirementLastsOneLoad) {
  ASSERT_TRUE(LoadLevelScripts());
  fixture::sprite::UnloadSpriteScripts();
  fixture::script::ProgramBuilder small;
  small.externals = Script::kHighestBasicNative;
  small.code.Return(0);
  const std::vector<std::uint8_t> bytes = small.Build();
  fixtures::WriteFileBytes(folder.Path() / "Scripts.prg", std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(LoadScripts(&RegisterBaseClassFactories, nullptr));
}

}  // namespace
}  // namespace leveltest
