// The level information object as level files carry it: its Init sets the
// depth scale that every entity's render depth is multiplied by.
#include "LevelWorld.h"
#include "kengine/level/LevelInfo.h"
#include "kengine/object/KArchive.h"
#include "kengine/sprite/Sprite.h"

namespace leveltest {
namespace {

class LevelInfoTest : public LevelWorld {
 public:
  void SetUp() override {
    LevelWorld::SetUp();
    ASSERT_TRUE(LoadLevelScripts());
    // What the game's OnObjectLoaded does for these objects.
    SetObjectLoadedHandler([this](KObjectPtr o) {
      o->Init();
      kept.push_back(std::move(o));
    });
  }
  void TearDown() override {
    SetObjectLoadedHandler(nullptr);
    LevelWorld::TearDown();
  }
  // Writes a level of a level info with `infoBody` and a sprite at depth 1.5,
  // loads it, and answers the sprite's render depth.
  float LoadLevel(const char* file, const std::string& infoBody) {
    TextObject info = TextObject::OfClass("ClassLevelInfo", "info");
    if (!infoBody.empty()) info.Raw(infoBody);
    TextObject sprite = TextObject::OfClass("ClassSprite", std::string("s_") + file);
    sprite.Set("Position", Vec(10, 0, 1.5f)).Set("Material", fixture::Quote(""));
    fixture::WriteDataFile(folder.Path(), file, fixture::ObjectFile({info, sprite}));
    const std::size_t before = kept.size();
    EXPECT_TRUE(LoadObjectFile(file, nullptr));
    EXPECT_EQ(kept.size(), before + 2);
    auto* s = dynamic_cast<KSprite*>(kept.back().Get());
    if (s == nullptr) return -1.0f;
    s->Update(0.0f);
    return s->quadNode.position.z;
  }
  KLevelInfo* LastInfo() { return dynamic_cast<KLevelInfo*>(kept[kept.size() - 2].Get()); }
};

TEST_F(LevelInfoTest, ScaleZSetsTheDepthScaleUntilTheNextLevel) {
  // Depth 1.5: factor 1.5, key 0, so the render depth is 0.5 times the scale.
  EXPECT_FLOAT_EQ(LoadLevel("a.lvl", "ScaleZ = 2.0;\nMin = ( -100 ; -50 );\nMax = ( 300 ; 200 );\n"), 1.0f);
  EXPECT_EQ(depthScale, 2.0f);
  ASSERT_NE(LastInfo(), nullptr);
  EXPECT_EQ(LastInfo()->Min().x, -100.0f);
  EXPECT_EQ(LastInfo()->Min().y, -50.0f);
  EXPECT_EQ(LastInfo()->Max().x, 300.0f);
  EXPECT_EQ(LastInfo()->Max().y, 200.0f);

  // A level whose info keeps the default sets the scale back.
  EXPECT_FLOAT_EQ(LoadLevel("b.lvl", ""), 0.5f);
  EXPECT_EQ(depthScale, 1.0f);
  EXPECT_EQ(LastInfo()->ScaleZ(), 1.0f);

  EXPECT_FLOAT_EQ(LoadLevel("c.lvl", "ScaleZ = 0.25;\n"), 0.125f);
}

TEST_F(LevelInfoTest, DefaultsHoldBeforeInitAndWithoutValues) {
  KObjectPtr o = Read(TextObject::OfClass("ClassLevelInfo", "info"), false);
  auto* info = dynamic_cast<KLevelInfo*>(o.Get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Float(*info, fixture::level::levelInfo.scaleZ), 1.0f);
  EXPECT_EQ(info->Min().x, 0.0f);
  EXPECT_EQ(info->Max().y, 0.0f);
  depthScale = 3.0f;
  info->Init();
  EXPECT_EQ(depthScale, 1.0f);
}

TEST_F(LevelInfoTest, MissingLevelFileChangesNothing) {
  depthScale = 2.0f;
  EXPECT_FALSE(LoadObjectFile("Data\\Levels\\missing.lvl", nullptr));
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(depthScale, 2.0f);
}

}  // namespace
}  // namespace leveltest
