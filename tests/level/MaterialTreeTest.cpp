// Objects read inside the body of a material: when the material's build fails
// at the first request for it, it is destroyed with everything below it. A
// land or an edging that made that request is destroyed by its own call and
// must stop there, touching nothing of itself (under UBSan a use of the
// destroyed object is a fault).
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
  for (const char* className : {"ClassLand", "ClassEdging"}) {
    SCOPED_TRACE(className);
    // No texture: the material's build gives nothing.
    TextObject inner = TextObject::OfClass(className, "Inner");
    inner.Set("Material", "\"mtlBroken\"");
    if (std::string_view(className) == "ClassLand")
      inner.Raw("contour\n{\nPoints[3] =\n{\n( 0 ; 0 ; 0 ),\n( 100 ; 0 ; 0 ),\n( 0 ; 100 ; 0 )\n}\n}\n");
    TextObject material = TextObject::OfClass("ClassTexture", "mtlBroken");
    material.Add(inner);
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
