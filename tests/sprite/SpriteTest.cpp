// Sprites: still images and animations on the quad (corners, texture
// rectangle, radius), the transform operations, collection, playback, tags,
// volumes built from the variables, and the scene.
#include <array>
#include <cmath>

#include "SpriteWorld.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Program.h"
#include "kengine/world/SceneTree.h"

namespace spritetest {
namespace {

using fixture::sprite::SaFile;
using fixture::sprite::SaFrame;
using fixture::sprite::SolidFrame;

// One 16 x 8 atlas. Clip 0 "run": 4 frames at 10 per second, frame i the 4 x 4
// pixels at (4i, 0) with the quad (-2 + i, -2) to (2 + i, 2) and the tag
// "hand" at (i, 10 + i). Clip 1 "jump": 10 frames at 20 per second. Clip 2
// "rest": no frames.
SaFile HeroAnim() {
  SaFile f;
  f.tags = {"hand"};
  f.textures = {{16, 8}};
  fixture::sprite::SaClip run{"run", 10, {}};
  for (int i = 0; i < 4; ++i) {
    SaFrame fr = SolidFrame(0, static_cast<std::uint16_t>(4 * i), 0, 4, 4, 0xFF000000u | (0x40u * i));
    fr.left = -2.0f + i;
    fr.right = 2.0f + i;
    fr.tags = {{static_cast<float>(i), 10.0f + i}};
    run.frames.push_back(fr);
  }
  fixture::sprite::SaClip jump{"jump", 20, {}};
  for (int i = 0; i < 10; ++i) {
    SaFrame fr = SolidFrame(0, 0, 4, 4, 4, 0xFFFFFFFFu);
    fr.tags = {{0.0f, 0.0f}};
    jump.frames.push_back(fr);
  }
  f.clips = {run, jump, {"rest", 5, {}}};
  return f;
}

void ExpectRect(const float* actual, std::initializer_list<float> expected, const char* what) {
  int i = 0;
  for (float e : expected) EXPECT_FLOAT_EQ(actual[i++], e) << what << " [" << i - 1 << "]";
}

using SpriteTest = SpriteWorld;

TEST_F(SpriteTest, StillImageCornersRadiusAndTexture) {
  device.images["wall.png"] = {64, 32};
  KSpritePtr s = MakeSprite("wall.png", {0, 0, 1}, "Scale = 2;\nImageOffset = " + Vec(0, 16) + ";");
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->animated);
  EXPECT_EQ(s->imageWidth, 64u);
  EXPECT_EQ(s->imageHeight, 32u);
  ExpectRect(s->quadNode.corners, {-64, 0, 64, 64}, "corners");
  EXPECT_FLOAT_EQ(s->radius, 0.5f * std::sqrt(128.0f * 128.0f + 64.0f * 64.0f));
  // Half a texel in; the lower edge shows the bottom row (the larger v).
  ExpectRect(s->quadNode.texRect, {0.5f / 64, 1 - 0.5f / 32, 1 - 0.5f / 64, 0.5f / 32}, "texture");

  // Flips exchange the texture's ends and leave the corners.
  SetInt(*s, spriteVars.flipHorizontal, 1);
  s->Update(0.0f);
  ExpectRect(s->quadNode.corners, {-64, 0, 64, 64}, "corners flipped");
  ExpectRect(s->quadNode.texRect, {1 - 0.5f / 64, 1 - 0.5f / 32, 0.5f / 64, 0.5f / 32}, "texture flipped");
  SetInt(*s, spriteVars.flipVertical, 1);
  s->Update(0.0f);
  ExpectRect(s->quadNode.texRect, {1 - 0.5f / 64, 0.5f / 32, 0.5f / 64, 1 - 0.5f / 32}, "texture flipped twice");
}

TEST_F(SpriteTest, OnlyTheLowerCaseExtensionNamesAnAnimation) {
  WriteAnim("hero.SA", HeroAnim());
  KSpritePtr s = MakeSprite("hero.SA", {0, 0, 1}, "ImageOffset = " + Vec(3, 4) + ";");
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->animated);
  EXPECT_FALSE(s->anim);
  EXPECT_NE(LogText().find("hero.SA"), std::string::npos);  // looked up as a material, not found
  EXPECT_FALSE(s->quadNode.material);
  ExpectRect(s->quadNode.corners, {3, 4, 3, 4}, "zero-size quad at the offset");
  EXPECT_EQ(s->radius, 0.0f);
}

TEST_F(SpriteTest, AngleScaleAndFlipsApplyOnlyWhenChanged) {
  device.images["box.png"] = {20, 10};
  KSpritePtr s = MakeSprite("box.png");
  ASSERT_TRUE(s);
  s->quadNode.rotation[0] = 42.0f;  // marks the node: an unchanged angle must not touch it
  s->SetAngle(0.0f);
  EXPECT_EQ(s->quadNode.rotation[0], 42.0f);
  SetFloat(*s, spriteVars.angle, 90.0f);
  s->Update(0.0f);
  EXPECT_FLOAT_EQ(s->quadNode.rotation[1], 1.0f);
  EXPECT_FLOAT_EQ(s->quadNode.rotation[3], -1.0f);
  EXPECT_FALSE(s->transformDirty);  // the node turns the corners; they stay unrotated
  ExpectRect(s->quadNode.corners, {-10, -5, 10, 5}, "corners");

  KVec2 lo, hi;
  s->GetBounds(lo, hi);
  EXPECT_NEAR(lo.x, -5, 1e-5);
  EXPECT_NEAR(lo.y, -10, 1e-5);
  EXPECT_NEAR(hi.x, 5, 1e-5);
  EXPECT_NEAR(hi.y, 10, 1e-5);

  s->SetScale(1.0f);
  EXPECT_FALSE(s->transformDirty);
  s->SetScale(3.0f);
  EXPECT_TRUE(s->transformDirty);
  EXPECT_EQ(Float(*s, spriteVars.scale), 3.0f);
  s->SetFlipVertical(true);
  EXPECT_EQ(Int(*s, spriteVars.flipVertical), 1);
}

// Sprites share their class's table of variable offsets. Forgetting what was
// found in the program (as a process that loads another does) must leave the
// table of a sprite that still lives readable: under the sanitizers a freed
// table would show here.
TEST_F(SpriteTest, VariableTableOutlivesAForgottenProgram) {
  device.images["box.png"] = {20, 10};
  KSpritePtr first = MakeSprite("box.png");
  ASSERT_TRUE(first);
  KSprite::ForgetProgram();
  KSpritePtr second = MakeSprite("box.png");
  ASSERT_TRUE(second);
  for (const KSpritePtr& s : {first, second}) {
    SetInt(*s, spriteVars.flipHorizontal, 1);
    SetFloat(*s, spriteVars.scale, 2.0f);
    s->Update(0.0f);
    EXPECT_TRUE(s->flipHorizontal);
    ExpectRect(s->quadNode.corners, {-20, -10, 20, 10}, "corners");
    ExpectRect(s->quadNode.texRect, {1 - 0.5f / 20, 1 - 0.5f / 10, 0.5f / 20, 0.5f / 10}, "texture");
  }
}

TEST_F(SpriteTest, LocalAndWorldPoints) {
  device.images["box.png"] = {20, 10};
  KSpritePtr s = MakeSprite("box.png", {100, 50, 1}, "Angle = 90;\nScale = 2;\nbFlipHorizontal = true;\nbFlipVertical = true;");
  ASSERT_TRUE(s);
  // (3, 4): x mirrored (-3, 4), scaled (-6, 8), turned a quarter (-8, -6); the
  // vertical flip is not applied.
  KVec3 w;
  s->LocalToWorld(w, {3, 4, 0.5f});
  EXPECT_NEAR(w.x, 92, 1e-4);
  EXPECT_NEAR(w.y, 44, 1e-4);
  EXPECT_FLOAT_EQ(w.z, 1.5f);
  // Back to the sprite: the mirror comes before the reverse turn, so with both
  // set the way back is not the way out: (-8, -6) mirrored (8, -6), turned back
  // (-6, -8), scaled (-3, -4).
  KVec3 back;
  s->WorldToLocal(back, w);
  EXPECT_NEAR(back.x, -3, 1e-4);
  EXPECT_NEAR(back.y, -4, 1e-4);
  EXPECT_NEAR(back.z, 0.5f, 1e-6);
  // Either alone, it is the way back.
  s->SetAngle(0.0f);
  s->LocalToWorld(w, {3, 4, 0});
  EXPECT_EQ(w, (KVec3{94, 58, 1}));
  s->WorldToLocal(back, w);
  EXPECT_EQ(back, (KVec3{3, 4, 0}));
  s->SetAngle(90.0f);
  s->SetFlipHorizontal(false);
  s->LocalToWorld(w, {3, 4, 0});
  s->WorldToLocal(back, w);
  EXPECT_NEAR(back.x, 3, 1e-4);
  EXPECT_NEAR(back.y, 4, 1e-4);

  // The centre is the quad's position plus the middle of its corners.
  s->SetColor(std::array<float, 4>{0.5f, 0.25f, 1, 1}.data());
  EXPECT_EQ(s->quadNode.color[1], 0.25f);
  EXPECT_EQ(Float(*s, spriteVars.color + 4), 0.25f);
  s->SetUserInt(7);
  EXPECT_EQ(s->quadNode.userValue, 7);
}

TEST_F(SpriteTest, HiddenQuadIsCollectedHiddenSpriteIsNot) {
  device.images["box.png"] = {20, 10};
  KSpritePtr s = MakeSprite("box.png");
  SetInt(*s, spriteVars.hidden, 1);
  s->Update(0.0f);
  RenderLayers layers;
  s->CollectRenderItems(&layers);
  EXPECT_EQ(layers.lists[RenderLayers::kQuadLayer].Count(), 1u);
  EXPECT_TRUE(s->quadNode.hidden);
  layers.Clear();
  SetInt(*s, spriteVars.hidden, 0);
  s->Update(0.0f);
  EXPECT_FALSE(s->quadNode.hidden);
  s->Hide();
  EXPECT_TRUE(s->quadNode.hidden);
  s->CollectRenderItems(&layers);
  EXPECT_EQ(layers.lists[RenderLayers::kQuadLayer].Count(), 0u);
  s->Show();
  s->CollectRenderItems(&layers);
  s->CollectRenderItems(&layers);  // collected again: still listed once
  EXPECT_EQ(layers.lists[RenderLayers::kQuadLayer].Count(), 1u);
  layers.Clear();
}

TEST_F(SpriteTest, AnimatedFrameOnTheQuad) {
  WriteAnim("hero.sa", HeroAnim());
  KSpritePtr s = MakeSprite("hero.sa", {0, 0, 1}, "ImageOffset = " + Vec(1, 0.5f) + ";");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->animated);
  ASSERT_TRUE(s->anim);
  EXPECT_EQ(s->imageWidth, 0u);
  EXPECT_EQ(s->quadNode.material.Get(), s->anim->clips[0].frames[0].material.Get());
  // Frame 0: quad (-2, -2) to (2, 2), moved by the image offset.
  ExpectRect(s->quadNode.corners, {-1, -1.5f, 3, 2.5f}, "frame 0");
  // Source (0.5, 0.5, 3, 3) of a 16 x 8 texture.
  ExpectRect(s->quadNode.texRect, {0.5f / 16, 3.5f / 8, 3.5f / 16, 0.5f / 8}, "frame 0 texture");

  // A tenth of a second at 10 per second is frame 1; its quad is (-1, -2) to (3, 2).
  s->Update(0.1f);
  EXPECT_FLOAT_EQ(s->animTime, 1.0f);
  EXPECT_EQ(s->shownFrame, 1u);
  ExpectRect(s->quadNode.corners, {0, -1.5f, 4, 2.5f}, "frame 1");
  ExpectRect(s->quadNode.texRect, {4.5f / 16, 3.5f / 8, 7.5f / 16, 0.5f / 8}, "frame 1 texture");

  // Flipped horizontally the quad mirrors about x = 0 and u runs right to left.
  SetInt(*s, spriteVars.flipHorizontal, 1);
  s->Update(0.0f);
  ExpectRect(s->quadNode.corners, {-4, -1.5f, 0, 2.5f}, "frame 1 flipped");
  ExpectRect(s->quadNode.texRect, {7.5f / 16, 3.5f / 8, 4.5f / 16, 0.5f / 8}, "frame 1 texture flipped");
  SetInt(*s, spriteVars.flipVertical, 1);
  SetFloat(*s, spriteVars.scale, 2);
  s->Update(0.0f);
  ExpectRect(s->quadNode.corners, {-8, -5, 0, 3}, "flipped both ways, scale 2");
  ExpectRect(s->quadNode.texRect, {7.5f / 16, 0.5f / 8, 4.5f / 16, 3.5f / 8}, "texture flipped both ways");
}

TEST_F(SpriteTest, PlaybackTimeEndsAndWraps) {
  WriteAnim("hero.sa", HeroAnim());
  KSpritePtr s = MakeSprite("hero.sa");
  ASSERT_TRUE(s && s->anim);
  auto endFlag = [&] { return Int(*s, spriteVars.endOfAnim); };

  // 10 frames at 20 per second, 0.6 s: time 12 is past the end.
  s->PlayClip(1, true);
  s->Update(0.6f);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_EQ(endFlag(), 1);
  s->PlayClip(1, false);
  EXPECT_EQ(endFlag(), 0);
  s->Update(0.6f);
  EXPECT_EQ(s->animTime, 9.0f);
  SetInt(*s, spriteVars.endOfAnim, 0);
  s->Update(0.6f);
  EXPECT_EQ(s->animTime, 9.0f);
  EXPECT_EQ(endFlag(), 1);

  // A clip past the count plays clip modulo the count.
  s->PlayClip(4, true);
  s->Update(0.0f);
  EXPECT_EQ(s->clip, 1u);

  // A negative time is past the end: -10 + 10 x 0.1 = -9; and -0.5, whose
  // integer part is 0, counts as negative too.
  s->PlayClip(0, true);
  s->animTime = -10.0f;
  s->Update(0.1f);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_EQ(endFlag(), 1);
  s->PlayClip(0, true);
  s->animTime = -0.5f;
  s->Update(0.0f);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_EQ(endFlag(), 1);

  // The shown frame: 12.5 on 4 frames is frame 0 at 0.5; backward frame 2.
  s->SetAnimFrame(0, 12.5f);
  EXPECT_EQ(s->shownFrame, 0u);
  EXPECT_EQ(s->animTime, 0.5f);
  s->SetAnimSpeed(-2.0f);
  EXPECT_EQ(s->speed, 2.0f);
  EXPECT_TRUE(s->backward);
  s->transformDirty = true;
  s->SetAnimFrame(0, 12.5f);
  EXPECT_EQ(s->shownFrame, 2u);
  s->SetAnimFrame(0, -1.5f);  // -1.5 + 4 = 2.5: forward frame 2, backward frame 0
  EXPECT_EQ(s->animTime, 2.5f);
  EXPECT_EQ(s->shownFrame, 0u);
  EXPECT_FLOAT_EQ(s->AnimProgress(), 2.5f / 4);
  EXPECT_EQ(s->ClipFrameCount(1), 10u);
  EXPECT_EQ(s->ClipFrameCount(3), 0u);
  EXPECT_EQ(s->ClipFrameCount(-1), 0u);
}

// A clip of no frames plays as no animation: no frame, the end flag set, and
// nothing divided by its frame count. Clip 5 of three clips is clip 2, "rest".
TEST_F(SpriteTest, ClipWithoutFramesShowsNothing) {
  WriteAnim("hero.sa", HeroAnim());
  KSpritePtr s = MakeSprite("hero.sa");
  ASSERT_TRUE(s && s->anim);
  s->PlayClip(5, true);
  s->Update(0.1f);
  EXPECT_EQ(s->clip, 2u);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_EQ(Int(*s, spriteVars.endOfAnim), 1);
  EXPECT_FALSE(s->quadNode.material);
  EXPECT_EQ(s->lastAppliedFrame, -1);
  EXPECT_EQ(s->radius, 0.0f);
  EXPECT_EQ(s->AnimProgress(), 0.0f);
  KVec3 p{1, 1, 1};
  s->GetAttachmentPoint(p, "hand");
  EXPECT_EQ(p, KVec3{});
  // Back on a clip with frames, the frame shows again.
  s->PlayClip(0, true);
  s->Update(0.0f);
  EXPECT_TRUE(s->quadNode.material);
  EXPECT_EQ(s->lastAppliedFrame, 0);

  // An animation without clips is the same.
  SaFile none;
  none.textures = {{4, 4}};
  WriteAnim("none.sa", none);
  KSpritePtr t = MakeSprite("none.sa");
  ASSERT_TRUE(t && t->anim);
  t->Update(0.1f);
  EXPECT_EQ(Int(*t, spriteVars.endOfAnim), 1);
  EXPECT_EQ(t->AnimProgress(), 0.0f);
}

TEST_F(SpriteTest, AnimationThatFailsToLoadLeavesAnEmptyQuad) {
  KSpritePtr s = MakeSprite("missing.sa");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->animated);
  EXPECT_FALSE(s->anim);
  s->Update(0.5f);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_EQ(s->radius, 0.0f);
  EXPECT_NE(LogText().find("Couldn't load animation file 'missing.sa'"), std::string::npos);
}

TEST_F(SpriteTest, TagsGiveAttachmentPoints) {
  WriteAnim("hero.sa", HeroAnim());
  KSpritePtr s = MakeSprite("hero.sa", {100, 0, 1}, "Scale = 2;\nbFlipHorizontal = true;");
  ASSERT_TRUE(s && s->anim);
  KVec3 p;
  s->GetAttachmentPoint(p, "knee");
  EXPECT_EQ(p, KVec3{});
  s->GetAttachmentPoint(p, "hand");
  EXPECT_EQ(p, (KVec3{0, 10, 0}));
  SetInt(*s, spriteVars.flipVertical, 1);
  s->Update(0.1f);  // frame 1: the tag at (1, 11), y negated
  s->GetAttachmentPoint(p, "hand");
  EXPECT_EQ(p, (KVec3{1, -11, 0}));
  // Backward play still reads tags from the forward frame.
  s->SetAnimSpeed(-1.0f);
  s->Update(0.0f);
  s->GetAttachmentPoint(p, "hand");
  EXPECT_EQ(p, (KVec3{1, -11, 0}));

  // A child with Tag "hand" sits there; the sprite mirrors x and scales.
  KObjectPtr child = Read(TextObject::OfClass("ClassEntity", "glove").Set("Tag", fixture::Quote("hand")));
  ASSERT_TRUE(child);
  KEntity* glove = KEntity::From(child.Get());
  ASSERT_TRUE(s->Attach(child));
  glove->Init();
  s->Update(0.0f);
  float x, y;
  glove->GetWorldPosition2D(x, y);
  EXPECT_FLOAT_EQ(x, 100 - 2 * 1);
  EXPECT_FLOAT_EQ(y, 2 * -11);
}

TEST_F(SpriteTest, VolumesFromTheVariables) {
  const std::string box = "bv = 4;\nbvMin = " + Vec(-10, 0) + ";\nbvMax = " + Vec(20, 30) + ";\n";
  const std::string compound = "CompoundBV[3] = {\n" + fixture::sprite::CompoundText(4, -10, 0, 20, 30, 0) + ",\n" +
                               fixture::sprite::CompoundText(9, 0, 0, 1, 1, 0) + ",\n" +
                               fixture::sprite::CompoundText(2, 0, 0, 0, 0, 3, "hand") + "\n}";
  WriteAnim("hero.sa", HeroAnim());
  KSpritePtr s = MakeSprite("hero.sa", {40, 50, 1}, box + "bFlipHorizontal = true;\n" + compound);
  ASSERT_TRUE(s && s->anim);
  s->Update(0.0f);
  ASSERT_TRUE(s->mainVolume);
  ASSERT_EQ(s->mainVolume->kind, BoundingVolume::kBox);
  const auto& main = static_cast<const BoxVolume&>(*s->mainVolume);
  EXPECT_EQ(main.min, (KVec2{-20, 0}));
  EXPECT_EQ(main.max, (KVec2{10, 30}));
  EXPECT_EQ(main.position, (KVec2{40, 50}));
  ASSERT_EQ(s->compoundVolumes.Count(), 3u);
  const auto& cbox = static_cast<const BoxVolume&>(*s->compoundVolumes[0]);
  EXPECT_EQ(cbox.min, (KVec2{-20, 0}));
  EXPECT_EQ(cbox.max, (KVec2{10, 30}));
  EXPECT_EQ(s->compoundVolumes[1], nullptr);  // kind 9 is none
  EXPECT_EQ(s->compoundTags[2], 0);
  const auto& hand = static_cast<const CircleVolume&>(*s->compoundVolumes[2]);
  EXPECT_EQ(hand.centre, (KVec2{-0.0f, 10}));  // frame 0's tag, mirrored
  EXPECT_EQ(hand.radius, 3.0f);

  // The scale applies to compound volumes only; tags move with the frame.
  SetFloat(*s, spriteVars.scale, 2);
  s->Update(0.0f);  // applied after the volumes: seen at the next update
  s->Update(0.1f);  // frame 1: tag (1, 11)
  EXPECT_EQ(main.min, (KVec2{-20, 0}));
  EXPECT_EQ(cbox.min, (KVec2{-40, 0}));
  EXPECT_EQ(cbox.max, (KVec2{20, 60}));
  EXPECT_EQ(hand.centre, (KVec2{-2, 22}));
  EXPECT_EQ(hand.radius, 6.0f);

  // Touching the sprite's box from outside.
  CircleVolume probe;
  probe.position = {40 + 14, 50};  // 4 beyond the box's right side at x = 50
  probe.radius = 5.0f;
  EXPECT_TRUE(s->mainVolume->Overlaps(probe));
  probe.position.x = 40 + 16;
  probe.radius = 5.9f;
  EXPECT_FALSE(s->mainVolume->Overlaps(probe));
}

TEST_F(SpriteTest, SpritesThatDidNotMoveDoNotCross) {
  device.images["box.png"] = {20, 10};
  KSpritePtr a = MakeSprite("box.png", {0, 0, 1}, "bv = 1;");
  KSpritePtr b = MakeSprite("box.png", {300, -40, 1}, "bv = 1;");
  a->Update(0.0f);
  b->Update(0.0f);
  ASSERT_TRUE(a->mainVolume && b->mainVolume);
  EXPECT_FALSE(a->mainVolume->Overlaps(*b->mainVolume));
}

// The radius is read when the sprite enters the scene, also before Init.
TEST_F(SpriteTest, SceneInsertionUsesTheRadiusAndRaisesOnSpawn) {
  KSpritePtr early = ReadSprite(TextObject::OfClass("ClassSprite", "early").Set("Position", Vec(10, 10, 1)));
  ASSERT_TRUE(early);
  float r = -1;
  early->GetRadius(r);
  EXPECT_EQ(r, 0.0f);
  KSceneTree tree(4096, 300);
  early->AddToScene(&tree);
  EXPECT_NE(early->cell, nullptr);
  EXPECT_EQ(Int(*early, spriteVars.spawns), 1);

  device.images["wide.png"] = {1000, 10};
  KSpritePtr wide = MakeSprite("wide.png", {0, 0, 1}, "", "Critter");
  ASSERT_TRUE(wide);
  EXPECT_NEAR(wide->radius, 0.5f * std::sqrt(1000.0f * 1000 + 100), 1e-3);
  wide->AddToScene(&tree);
  ASSERT_NE(wide->cell, nullptr);
  EXPECT_GE(wide->cell->half, wide->radius);
  EXPECT_EQ(Int(*wide, spriteVars.spawns), 1);  // a derived class raises it too
  EXPECT_EQ(LoadWord<std::int32_t>(Script::program.programThread->instance + fixture::sprite::kSpawnCount), 2);
  early->RemoveFromScene();
  wide->RemoveFromScene();
}

TEST_F(SpriteTest, DebugMarkersAreBuiltPlacedAndCollected) {
  DebugMarkers = true;
  ShowDebugMarkers = true;
  WriteAnim("hero.sa", HeroAnim());
  const std::string extra = "bv = 3;\nbvMin = " + Vec(0, 0) + ";\nbvMax = " + Vec(0, 10) + ";\nbvRadius = 2;\n" +
                            "CompoundBV[2] = {\n" + fixture::sprite::CompoundText(4, -1, -1, 1, 1, 0) + ",\n" +
                            fixture::sprite::CompoundText(0, 0, 0, 0, 0, 0) + "\n}\nScale = 2;\nbFlipHorizontal = true;";
  KSpritePtr s = MakeSprite("hero.sa", {50, 20, 1}, extra);
  ASSERT_TRUE(s && s->anim);
  ASSERT_TRUE(s->mainMarker);
  EXPECT_EQ(s->mainMarker->segmentCount, 32u);
  ASSERT_TRUE(s->compoundMarkers[0]);
  EXPECT_EQ(s->compoundMarkers[0]->segmentCount, 4u);
  EXPECT_FALSE(s->compoundMarkers[1]);
  ASSERT_EQ(s->tagMarkerCount, 1u);
  s->Update(0.0f);
  // Tag (0, 10) of frame 0, scaled by 2 and mirrored in x, from the quad's position.
  EXPECT_FLOAT_EQ(s->tagMarkers[0].position.x, s->quadNode.position.x);
  EXPECT_FLOAT_EQ(s->tagMarkers[0].position.y, s->quadNode.position.y + 20);
  EXPECT_FALSE(s->tagMarkers[0].hidden);
  EXPECT_EQ(s->mainMarker->scale, (KVec3{-1, 1, 0}));
  // The compound box, scaled and mirrored: (-2, -2) to (2, 2) drawn from (x0, y0) = (2, -2).
  EXPECT_EQ(s->compoundMarkers[0]->segments[0].start, (KVec3{2, -2, 0}));
  EXPECT_EQ(s->compoundMarkers[0]->segments[0].end, (KVec3{-2, -2, 0}));
  RenderLayers layers;
  s->CollectRenderItems(&layers);
  EXPECT_EQ(layers.lists[RenderLayers::kQuadLayer].Count(), 1u);
  EXPECT_EQ(layers.lists[RenderLayers::kLineLayer].Count(), 3u);
  layers.Clear();
  ShowDebugMarkers = false;
  s->Update(0.0f);
  EXPECT_TRUE(s->tagMarkers[0].hidden);
  EXPECT_TRUE(s->mainMarker->hidden);
}

}  // namespace
}  // namespace spritetest
