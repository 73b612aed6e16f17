// Objects read inside the body of a material: when the material's build fails
// at the first request for it, it is destroyed with everything below it. An
// object that made that request, or whose child made it, is destroyed during
// its own Init and must stop there, touching nothing of itself (under UBSan a
// use of the destroyed object is a fault).
#include <string>
#include <string_view>

#include "LevelWorld.h"
#include "fennicks/datagen/DataSet.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/level/Registration.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"

namespace leveltest {
namespace {

using MaterialTreeTest = LevelWorld;

TEST_F(MaterialTreeTest, GeometryInsideAMaterialThatFailsStopsWhenDestroyed) {
  // The sample data's program: its land and edging classes have a Material variable.
  fixtures::WriteFileBytes(folder.Path() / "Scripts.prg", fennicks::datagen::MakeScriptProgram());
  ASSERT_TRUE(LoadScripts(&RegisterNativeClasses, &RegisterEngineNatives));
  struct Case {
    const char* outer;  // an object between the material and the one asking, or null
    const char* inner;  // the object that asks for the material
  };
  const Case cases[] = {
      {nullptr, "ClassLand"},
      {nullptr, "ClassEdging"},
      {nullptr, "ClassSprite"},
      {nullptr, "ClassParticleSystem"},
      // Destroyed while its children initialise.
      {"ClassLand", "ClassLand"},
      {"ClassEdging", "ClassLand"},
      {"ClassSprite", "ClassLand"},
      {"ClassParticleSystem", "ClassLand"},
      {"ClassModel", "ClassLand"},
      {"ClassLevelInfo", "ClassLand"},
      {"ClassEntity", "ClassLand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outer ? c.outer : "-") + " / " + c.inner);
    // No texture: the material's build gives nothing.
    TextObject inner = TextObject::OfClass(c.inner, "Inner");
    inner.Set(std::string_view(c.inner) == "ClassParticleSystem" ? "Texture" : "Material", "\"mtlBroken\"");
    if (std::string_view(c.inner) == "ClassLand")
      inner.Raw("contour\n{\nPoints[3] =\n{\n( 0 ; 0 ; 0 ),\n( 100 ; 0 ; 0 ),\n( 0 ; 100 ; 0 )\n}\n}\n");
    TextObject material = TextObject::OfClass("ClassTexture", "mtlBroken");
    if (c.outer != nullptr) {
      TextObject outer = TextObject::OfClass(c.outer, "Outer");
      outer.Add(inner);
      material.Add(outer);
    } else {
      material.Add(inner);
    }
    KObjectPtr read = Read(material, false);
    ASSERT_TRUE(read);
    KObjectPtr child = read->FirstChild();
    ASSERT_TRUE(child);
    read->Init();
    EXPECT_FALSE(read.IsAlive());
    EXPECT_FALSE(child.IsAlive());
    EXPECT_EQ(KMaterial::Find("mtlBroken").Get(), nullptr);
  }
}

}  // namespace
}  // namespace leveltest
