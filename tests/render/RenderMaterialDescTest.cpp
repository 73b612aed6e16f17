/*
 * Pins down the rounding of sizes to powers of two and the life of a material description. Init
 * sets the defaults, SetSize builds stages that are ready to use, and Destroy lets go of the
 * textures held by the stages and by the description itself. Ownership is watched through the
 * reference count of one shared fake texture, so a missed or doubled release shows up as a wrong
 * number.
 */
#include <gtest/gtest.h>

#include "fixture/render/RecordingDevice.h"
#include "kengine/render/RenderMaterialDesc.h"

namespace {

using namespace KEngine;

TEST(NextPowerOfTwo, Table) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 1}, {1, 1}, {2, 2}, {3, 4}, {640, 1024}, {1024, 1024}, {1025, 2048},
      {0x80000000u, 0x80000000u},
      // No 32-bit power of two is at least these: 0, which no size accepts.
      {0x80000001u, 0}, {0xFFFFFFFFu, 0},
  };
  for (auto [n, expected] : cases) EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

TEST(RenderMaterialDesc, NewStagesAndKeysHoldTheirDocumentedValues) {
  RenderMaterialDesc desc;
  desc.Init();
  EXPECT_EQ(desc.flags, 0u);
  EXPECT_EQ(desc.alphaRef, 1.0f);
  EXPECT_EQ(desc.fogColor[3], 1.0f);
  EXPECT_EQ(desc.stages.Data(), nullptr);
  desc.Destroy();  // never sized: no storage to touch
  EXPECT_EQ(desc.stages.Data(), nullptr);

  desc.stages.SetSize(2);
  const RenderMaterialStage& s = desc.stages[1];
  EXPECT_EQ(s.blendMode, 0u);
  EXPECT_TRUE(s.texture.IsNull());
  const float matrix[6] = {1, 0, 0, 0, 1, 0};
  const float last[4] = {0, 1, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.matrix[i], matrix[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.words11to14[i], last[i]);
  EXPECT_EQ(s.keys.GrowthStep(), 32u);
  EXPECT_EQ(desc.stages.GrowthStep(), 32u);
}

TEST(RenderMaterialDesc, DestroyReleasesEachStageTextureOnce) {
  KUnknownPtr<RenderTexture> texture = MakeManaged<fixture::render::FakeTexture>("t");
  {
    RenderMaterialDesc desc;
    desc.Init();
    desc.stages.SetSize(3);
    for (RenderMaterialStage& s : desc.stages) s.texture = texture;
    desc.stages[0].keys.SetSize(40);  // grown past one step
    desc.extra = texture;
    // The local pointer holds one reference, the three stages one each and extra the fifth;
    // Destroy must give back exactly four.
    EXPECT_EQ(texture->RefCount(), 5);
    desc.Destroy();
    EXPECT_EQ(texture->RefCount(), 1);
    EXPECT_EQ(desc.stages.Count(), 0u);
    EXPECT_EQ(desc.stages.Data(), nullptr);
    // A destroyed description can be sized again. This texture brings the count to 2, and only the
    // end of the scope releases it.
    desc.stages.SetSize(1);
    desc.stages[0].texture = texture;
  }  // leaving the scope cleans up as Destroy does
  EXPECT_EQ(texture->RefCount(), 1);
}

}  // namespace
