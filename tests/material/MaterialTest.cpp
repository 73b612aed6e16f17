/*
 * Checks how materials are registered, built and cached, using the fixture's scratch folder and
 * recording device. A typical test names the textures the device can supply in device.loadable,
 * writes material files, calls LoadMaterials to register the definitions, and then calls
 * GetMaterial, which is the step that asks for textures and builds the render material. The
 * results are read back from three places: the device's record of requests and materials, the
 * material and texture registries, and the log file. Those registries are global, so the counts
 * rely on the fixture emptying them between tests.
 */
#include <cstring>
#include <filesystem>

#include "MaterialWorld.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"
#include "kengine/render/RenderMaterialDesc.h"

namespace mattest {
namespace {

using fixture::ObjectFile;
using fixture::Quote;
using fixture::TextObject;
using fixture::render::FakeTexture;
using namespace KEngine;

// Copies the bytes with memcpy, so a float can be compared with the raw words a stage records.
// Bits(1.0f) is 0x3F800000, not 1, and two zeros of different sign compare unequal.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The cast is unchecked, so a non-null texture must have come from the recording device. Null gets
// a printable name, which turns a missing texture into a readable mismatch instead of a crash.
std::string TextureName(RenderTexture* t) { return t ? static_cast<FakeTexture*>(t)->name : "<none>"; }

class Materials : public MaterialWorld {};

TEST_F(Materials, TextureMaterialFromAFileCarriesItsVariables) {
  device.loadable = {"rock.tga"};
  WriteMaterialFile("rock.mtl", ObjectFile({TextObject::OfClass("ClassTexture", "Rock")
                                                .Set("Texture", Quote("rock.tga"))
                                                .Set("BlendMode", "3")
                                                .Set("bTwoSided", "true")
                                                .Set("bSortFaces", "false")
                                                .Set("bAlphaTest", "true")
                                                .Set("bForceFog", "true")
                                                .Set("fAlphaRef", "0.25")
                                                .Set("FogColor", "( 1 ; 0 ; 0.5 ; 0.125 )")
                                                .Set("DepthOffset", "-7")}));
  ASSERT_TRUE(LoadMaterials());
  ASSERT_EQ(MaterialCount(), 1u);
  EXPECT_STREQ(KMaterial::Find("Rock")->SourcePath().c_str(), "Data\\Materials\\rock.mtl");

  KUnknownPtr<RenderMaterial> m = KMaterial::GetMaterial("Rock");
  ASSERT_TRUE(m);
  ASSERT_EQ(device.materials.size(), 1u);
  const auto& r = device.materials[0];
  EXPECT_EQ(r.kind, 2);
  // bit 0 two-sided, bit 3 from the class default, bit 4 alpha test, bit 5 fog.
  EXPECT_EQ(r.flags, 0b111001u);
  // 0.25, 0.5 and 0.125 are exact in binary, so the value parsed from text can be compared without
  // a tolerance.
  EXPECT_EQ(r.alphaRef, 0.25f);
  EXPECT_EQ(r.fogColor[0], 1.0f);
  EXPECT_EQ(r.fogColor[2], 0.5f);
  EXPECT_EQ(r.fogColor[3], 0.125f);
  // The signed offset is recorded as an unsigned word, so -7 is expected as 0xFFFFFFF9.
  EXPECT_EQ(r.depthOffset, static_cast<std::uint32_t>(-7));
  ASSERT_EQ(r.stages.size(), 1u);
  EXPECT_EQ(r.stages[0].blendMode, 3u);
  EXPECT_EQ(TextureName(r.stages[0].texture), "rock.tga");
  // The other stage words are those of a new stage: 0; 0 0 0; identity; 0 1 0 1.
  const float fresh[13] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1};
  EXPECT_EQ(r.stages[0].words[0], 0u);
  // Word 0 is an integer and was checked above. Words 1 to 13 hold float bits, so fresh is read
  // one place behind: words[4] is compared with fresh[3], the leading 1 of the identity.
  for (int w = 1; w < 14; ++w) EXPECT_EQ(r.stages[0].words[w], Bits(fresh[w - 1])) << w;
  EXPECT_TRUE(r.stages[0].keys.empty());
}

TEST_F(Materials, MultilayerStagesCarryTheirWordsAndKeys) {
  device.loadable = {"w1.tga", "w2.tga"};
  // The fields fill the stage's 14 words in this order: W1 is word 0, P words 1 to 3, M words 4 to
  // 9 and R words 10 to 13. The keys are kept apart from the words.
  const std::string words =
      "W1 = 5;\nP[3] = { 1.5, 2.5, 3.5 }\nM[6] = { 2, 0, 0, 0, 2, 0 }\nR[4] = { 0.25, 0.75, 0.125, 0.5 }\n"
      "Keys[2] = {\n{ A = 1; B = 2; V[3] = { 0.5, 1.5, 2.5 } },\n{ A = 3; B = 4; V[3] = { 3.5, 4.5, 5.5 } }\n}\n";
  WriteMaterialFile("water.mtl",
                    ObjectFile({TextObject::OfClass("ClassMultilayer", "Water")
                                    .Set("bNoDepthTest", "true")
                                    .SetArray("Stages", {StageText(2, "w1.tga", words), StageText(4, "missing.tga"),
                                                         StageText(6, "w2.tga")})}));
  ASSERT_TRUE(LoadMaterials());
  KUnknownPtr<RenderMaterial> m = KMaterial::GetMaterial("Water");
  ASSERT_TRUE(m);
  ASSERT_EQ(device.materials.size(), 1u);
  const auto& r = device.materials[0];
  // bNoDepthTest adds only bit 2, and the class defaults stay in place for variables the file
  // leaves out.
  EXPECT_EQ(r.flags, kDefaultFlags | (1u << 2));
  EXPECT_EQ(r.alphaRef, kDefaultAlphaRef);
  ASSERT_EQ(r.stages.size(), 3u);

  const auto& s0 = r.stages[0];
  EXPECT_EQ(s0.blendMode, 2u);
  EXPECT_EQ(TextureName(s0.texture), "w1.tga");
  // Only W1 is stored as a plain integer. The bare zeros among the float words work because 0.0f
  // has all bits clear. M's two 2s land in words 4 and 8.
  const std::uint32_t expected[14] = {5,          Bits(1.5f), Bits(2.5f),  Bits(3.5f),  Bits(2.0f),
                                      0,          0,          0,           Bits(2.0f),  0,
                                      Bits(0.25f), Bits(0.75f), Bits(0.125f), Bits(0.5f)};
  for (int w = 0; w < 14; ++w) EXPECT_EQ(s0.words[w], expected[w]) << "word " << w + 1;
  ASSERT_EQ(s0.keys.size(), 2u);
  EXPECT_EQ(s0.keys[0].value0, 1u);
  EXPECT_EQ(s0.keys[0].value1, 2u);
  EXPECT_EQ(s0.keys[0].values[2], 2.5f);
  EXPECT_EQ(s0.keys[1].value0, 3u);
  EXPECT_EQ(s0.keys[1].values[0], 3.5f);

  // A stage whose texture does not load is built without one.
  EXPECT_EQ(r.stages[1].blendMode, 4u);
  EXPECT_EQ(r.stages[1].texture, nullptr);
  EXPECT_TRUE(r.stages[1].keys.empty());
  // The failed stage keeps its place, so the third texture is still at index 2 and does not slide
  // down to index 1.
  EXPECT_EQ(TextureName(r.stages[2].texture), "w2.tga");
  EXPECT_EQ(Count("KMaterial::LoadTexture(): Texture 'missing.tga' not found.\r\n"), 1u);
}

// No material file defines this name, so the first request treats it as a texture name and
// registers a material under it. The second request finds that material and returns the same
// render material without going back to the device.
TEST_F(Materials, AnImageFileNameMakesARegisteredTextureMaterial) {
  const char* file = "Data\\Gfx\\Ui\\Background1.tga";
  device.loadable = {file};
  KUnknownPtr<RenderMaterial> first = KMaterial::GetMaterial(file);
  ASSERT_TRUE(first);
  KUnknownPtr<RenderMaterial> again = KMaterial::GetMaterial(file);
  EXPECT_EQ(again.Get(), first.Get());
  EXPECT_EQ(device.textureRequests, std::vector<std::string>{file});
  ASSERT_EQ(device.materials.size(), 1u);
  EXPECT_EQ(device.materials[0].stages[0].blendMode, 1u);
  EXPECT_EQ(device.materials[0].flags, kDefaultFlags);
  EXPECT_EQ(device.materials[0].fogColor[1], 0.5f);
  EXPECT_EQ(MaterialCount(), 1u);
  EXPECT_TRUE(KMaterial::Find(file));
}

// A failure leaves nothing behind in either registry, so the second request repeats the whole
// search, including the call to the device, and logs both messages again.
TEST_F(Materials, AMissingMaterialIsLoggedOnEveryRequest) {
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(KMaterial::GetMaterial("nope"));
  EXPECT_EQ(Count("KMaterial::LoadTexture(): Texture 'nope' not found.\r\n"), 2u);
  EXPECT_EQ(Count("KMaterial::GetMaterial(): Material 'nope' not found.\r\n"), 2u);
  EXPECT_EQ(device.textureRequests, (std::vector<std::string>{"nope", "nope"}));
  EXPECT_EQ(MaterialCount(), 0u);
  EXPECT_EQ(TextureCache().Count(), 0u);
}

// A texture the device gives nothing for is told apart by what the file
// layer finds: no such file, a file there that cannot be read (a folder in its
// place here, which no process can read as a file), or a file there, loose or
// in a pak, that the device could not decode.
TEST_F(Materials, AFailedTextureSaysWhetherItIsMissingUnreadableOrUndecodable) {
  std::filesystem::create_directories(folder.Path() / "Data" / "Gfx" / "Folder.tga");
  fixture::WriteDataFile(folder.Path(), "Data\\Gfx\\Garbled.tga", "not an image");
  // The entry is stored relative to the folder that holds the pak: Gfx\Packed.tga in Data\art.pak
  // answers to Data\Gfx\Packed.tga. The last case asks for it in different letter case, and the
  // log must quote the name as it was requested.
  fixtures::WritePak(folder.Path() / "Data" / "art.pak", {{.name = "Gfx\\Packed.tga", .data = "not an image either"}});
  // The pak has to be on disk before this call, which is why it is written first.
  KEngine::LoadPakFiles(KString("Data"));
  const struct {
    const char* name;
    const char* logged;
  } cases[] = {
      {"Data\\Gfx\\Absent.tga", "KMaterial::LoadTexture(): Texture 'Data\\Gfx\\Absent.tga' not found.\r\n"},
      {"Data\\Gfx\\Folder.tga",
       "KMaterial::LoadTexture(): Texture 'Data\\Gfx\\Folder.tga' exists but cannot be read.\r\n"},
      {"Data\\Gfx\\Garbled.tga", "KMaterial::LoadTexture(): Texture 'Data\\Gfx\\Garbled.tga' cannot be decoded.\r\n"},
      {"data\\gfx\\packed.TGA", "KMaterial::LoadTexture(): Texture 'data\\gfx\\packed.TGA' cannot be decoded.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KMaterial::LoadTexture(c.name), nullptr);
    EXPECT_EQ(Count(c.logged), 1u) << LogText();
  }
  // Counted over the whole log after all four cases, so it also catches a case that logs its own
  // message and a wrong "not found" as well.
  EXPECT_EQ(Count("not found"), 1u) << LogText();
  // The fixture's TearDown does not unload paks, so the test has to do it, or the entries would
  // still be found by later tests.
  KEngine::UnloadPakFiles();
}

TEST_F(Materials, TheEmptyNameBuildsNothingAndIsLogged) {
  EXPECT_FALSE(KMaterial::GetMaterial(""));
  EXPECT_EQ(Count("KMaterial::GetMaterial(): Material '' not found.\r\n"), 1u);
  EXPECT_TRUE(device.textureRequests.empty());  // an empty Texture is never asked for
  EXPECT_EQ(MaterialCount(), 0u);
}

TEST_F(Materials, TheLaterDefinitionOfANameIsFound) {
  device.loadable = {"a.tga", "b.tga"};
  WriteMaterialFile("dup.mtl", ObjectFile({TextObject::OfClass("ClassTexture", "Dup").Set("Texture", Quote("a.tga")),
                                           TextObject::OfClass("ClassTexture", "Dup").Set("Texture", Quote("b.tga"))}));
  ASSERT_TRUE(LoadMaterials());
  ASSERT_TRUE(KMaterial::GetMaterial("Dup"));
  // The exact list shows two things: the first definition is never built, and LoadMaterials itself
  // requests no textures.
  EXPECT_EQ(device.textureRequests, std::vector<std::string>{"b.tga"});
}

TEST_F(Materials, MaterialsSharingATextureShareOneLoad) {
  device.loadable = {"shared.tga"};
  WriteMaterialFile("a.mtl", ObjectFile({TextObject::OfClass("ClassTexture", "A").Set("Texture", Quote("shared.tga"))}));
  WriteMaterialFile("b.mtl", ObjectFile({TextObject::OfClass("ClassMultilayer", "B")
                                             .SetArray("Stages", {StageText(1, "shared.tga"), StageText(2, "shared.tga")})}));
  ASSERT_TRUE(LoadMaterials());
  ASSERT_TRUE(KMaterial::GetMaterial("A"));
  ASSERT_TRUE(KMaterial::GetMaterial("B"));
  EXPECT_EQ(device.textureRequests, std::vector<std::string>{"shared.tga"});
  ASSERT_EQ(TextureCache().Count(), 1u);
  // A raw pointer, because a KUnknownPtr here would hold a reference of its own and raise the
  // count checked below from 4 to 5.
  RenderTexture* texture = TextureCache()[0].texture.Get();
  EXPECT_EQ(device.materials[0].stages[0].texture, texture);
  EXPECT_EQ(device.materials[1].stages[0].texture, texture);
  EXPECT_EQ(device.materials[1].stages[1].texture, texture);
  // The descriptions gave their references back: the cache holds one and the
  // two render materials hold three (one per stage).
  EXPECT_EQ(texture->RefCount(), 4);
}

// A multilayer material without stages cannot be built. The failed build removes its definition,
// so the name is free and the next request takes it for a texture name.
TEST_F(Materials, AFailedBuildDestroysTheMaterialAndTheNextRequestTriesATexture) {
  WriteMaterialFile("empty.mtl", ObjectFile({TextObject::OfClass("ClassMultilayer", "Empty").Raw("Stages[0] = { }")}));
  ASSERT_TRUE(LoadMaterials());
  ASSERT_EQ(MaterialCount(), 1u);
  EXPECT_FALSE(KMaterial::GetMaterial("Empty"));
  EXPECT_EQ(MaterialCount(), 0u);
  EXPECT_TRUE(device.materials.empty());
  EXPECT_EQ(Count("KMaterial::GetMaterial(): Material 'Empty' not found.\r\n"), 1u);

  device.loadable = {"Empty"};
  EXPECT_TRUE(KMaterial::GetMaterial("Empty"));
  // Only one request in total: the first GetMaterial failed while building the definition and did
  // not fall back to a texture within the same call.
  EXPECT_EQ(device.textureRequests, std::vector<std::string>{"Empty"});
}

TEST_F(Materials, ADeviceThatFailsTheMaterialGivesNull) {
  device.loadable = {"t.tga"};
  // Only the creation of the render material fails; the texture is still loaded before that.
  device.failMaterials = true;
  EXPECT_FALSE(KMaterial::GetMaterial("t.tga"));
  EXPECT_EQ(Count("KMaterial::GetMaterial(): Material 't.tga' not found.\r\n"), 1u);
  // The texture stays cached: the next try does not load it again.
  device.failMaterials = false;
  EXPECT_TRUE(KMaterial::GetMaterial("t.tga"));
  EXPECT_EQ(device.textureRequests.size(), 1u);
}

TEST_F(Materials, ReleaseAndFreeLetGoButHeldRenderMaterialsLive) {
  device.loadable = {"t.tga"};
  KUnknownPtr<RenderMaterial> held = KMaterial::GetMaterial("t.tga");
  ASSERT_TRUE(held);
  KUnknownPtr<KMaterial> material = KMaterial::Find("t.tga");
  material->Release();
  // Release drops the built render material but keeps the definition registered, so the next
  // request can build it again.
  EXPECT_TRUE(material->Current().IsNull());
  EXPECT_TRUE(KMaterial::GetMaterial("t.tga"));  // built anew, texture from the cache
  // Two builds are on record: the one still held and its replacement.
  EXPECT_EQ(device.materials.size(), 2u);
  EXPECT_EQ(device.textureRequests.size(), 1u);

  KUnknownPtr<RenderTexture> texture = TextureCache()[0].texture;
  FreeMaterials();
  EXPECT_EQ(MaterialCount(), 0u);
  EXPECT_EQ(TextureCache().Count(), 0u);
  // A KUnknownPtr to a KMaterial does not keep it alive. The handle may still be asked whether its
  // object exists after FreeMaterials has destroyed it.
  EXPECT_FALSE(material.IsAlive());
  EXPECT_TRUE(held.IsAlive());
  // Before FreeMaterials there were four references: the cache, the two render materials and ours.
  // The cache and the rebuilt material gave theirs up.
  EXPECT_EQ(texture->RefCount(), 2);  // ours and the held render material's
}

// An empty folder makes the load fail, but an object of another class only costs a log line: the
// rest of its file is still registered. Kept has no texture, which does not matter until it is
// built.
TEST_F(Materials, LoadMaterialsNeedsAFileAndSkipsOtherClasses) {
  EXPECT_FALSE(LoadMaterials());
  EXPECT_EQ(Count("Empty folder 'Data\\Materials\\'. No materials were found.\r\n"), 1u);

  WriteMaterialFile("mixed.mtl", ObjectFile({TextObject::OfClass("ClassObject", "Stray"),
                                             TextObject::OfClass("ClassTexture", "Kept")}));
  ASSERT_TRUE(LoadMaterials());
  EXPECT_EQ(MaterialCount(), 1u);
  EXPECT_TRUE(KMaterial::Find("Kept"));
  EXPECT_EQ(Count("'Stray' in 'Data\\Materials\\mixed.mtl' is not a material"), 1u);
}

TEST_F(Materials, AMistypedClassIsNeverReadAsAString) {
  // Texture is an int holding a value that would be a wild pointer as a string.
  ASSERT_TRUE(LoadProgram({.mistypedTexture = true}));
  WriteMaterialFile("odd.mtl", ObjectFile({TextObject::OfClass("ClassTexture", "Odd").Set("Texture", "123456")}));
  ASSERT_TRUE(LoadMaterials());
  // The mismatch is found when the material is built, not when the file is loaded, so
  // LoadMaterials has already succeeded by now.
  EXPECT_FALSE(KMaterial::GetMaterial("Odd"));
  EXPECT_TRUE(device.textureRequests.empty());
  EXPECT_EQ(Count("have no variable named 'BlendMode'"), 1u);
}

}  // namespace
}  // namespace mattest
