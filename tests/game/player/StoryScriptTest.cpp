// Story scripts: which one takes control, what it publishes, and how control
// ends with the controlling script.
#include "PlayerWorld.h"
#include "kengine/world/EntityList.h"

namespace playertest {
namespace {

using StoryScriptTest = PlayerWorld;

// The run order is written after Make has already run Init, so it counts from the script's first
// Update.
KUnknownPtr<ClassStoryScript> Story(PlayerWorld& w, const char* name, std::int32_t runOrder) {
  auto s = w.Make<ClassStoryScript>("ClassStoryScript", name);
  PlayerWorld::SetInt(*s, playerVars.runOrder, runOrder);
  return s;
}

TEST_F(StoryScriptTest, LowestRunOrderTakesControlAndEqualOrderKeepsTheFirst) {
  struct Case {
    std::int32_t first, second;
    int winner;  // 0 the first to update, 1 the second
  };
  // With 5 then 3, the first script takes control in its own update and the second displaces it in
  // the same frame. With 4 then 4, the second is not lower, so the first stays.
  const Case cases[] = {{5, 3, 1}, {3, 5, 0}, {4, 4, 0}, {-2, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    auto a = Story(*this, "a", c.first);
    auto b = Story(*this, "b", c.second);
    // Different action values show whose variables were published, not just which pointer is
    // stored.
    SetInt(*a, playerVars.forcedPlayerActions, 1);
    SetInt(*b, playerVars.forcedPlayerActions, 2);
    // The second frame lets the loser update again while the winner holds control: with 5 and 3,
    // script a must not win it back.
    for (int frame = 0; frame < 2; ++frame) {
      a->Update(kDt);
      b->Update(kDt);
    }
    ClassStoryScript* winner = c.winner == 0 ? a.Get() : b.Get();
    EXPECT_EQ(StoryControl.activeStoryScript, winner);
    EXPECT_EQ(StoryControl.forcedPlayerActions, c.winner == 0 ? 1 : 2);
    Destroy(a.Get());
    Destroy(b.Get());
    // With both scripts gone nobody holds control, so the next case starts from a free slot.
    EXPECT_EQ(StoryControl.activeStoryScript, nullptr);
  }
}

TEST_F(StoryScriptTest, PublishesEveryVariableAndRepublishesChanges) {
  auto s = Story(*this, "cut", 0);
  SetInt(*s, playerVars.detachCameraOnX, 1);
  // Any nonzero integer counts as true: 7 is published as a plain true, while the forced actions
  // below keep their number, 34.
  SetInt(*s, playerVars.detachCameraOnY, 7);
  SetInt(*s, playerVars.suppressPlayerActions, 1);
  SetInt(*s, playerVars.forcedPlayerActions, 34);
  SetInt(*s, playerVars.useCustomCameraPositionX, 1);
  SetInt(*s, playerVars.useCustomCameraPositionY, 1);
  // Both coordinates are exact in binary, so the test can compare them for equality.
  SetFloat(*s, playerVars.customCameraPositionX, 120.5f);
  SetFloat(*s, playerVars.customCameraPositionY, -40.25f);
  SetInt(*s, playerVars.hideArtifactArrow, 1);
  s->Update(kDt);
  EXPECT_EQ(StoryControl.activeStoryScript, s.Get());
  EXPECT_TRUE(StoryControl.detachCameraOnX);
  EXPECT_TRUE(StoryControl.detachCameraOnY);
  EXPECT_TRUE(StoryControl.suppressPlayerActions);
  EXPECT_EQ(StoryControl.forcedPlayerActions, 34);
  EXPECT_TRUE(StoryControl.useCustomCameraPositionX);
  EXPECT_TRUE(StoryControl.useCustomCameraPositionY);
  EXPECT_EQ(StoryControl.customCameraPositionX, 120.5f);
  EXPECT_EQ(StoryControl.customCameraPositionY, -40.25f);
  EXPECT_TRUE(StoryControl.hideArtifactArrow);

  // The script changes its settings: the next update publishes them.
  SetInt(*s, playerVars.suppressPlayerActions, 0);
  SetInt(*s, playerVars.detachCameraOnY, 0);
  // Writing the script's variable does not touch the published state by itself; the old value
  // stands until the controlling script updates.
  EXPECT_TRUE(StoryControl.suppressPlayerActions);
  s->Update(kDt);
  EXPECT_FALSE(StoryControl.suppressPlayerActions);
  EXPECT_FALSE(StoryControl.detachCameraOnY);
}

TEST_F(StoryScriptTest, ControlEndsAtThePurgeOfTheControllingScriptAndPassesOn) {
  auto first = Story(*this, "first", 1);
  auto second = Story(*this, "second", 2);
  SetInt(*first, playerVars.suppressPlayerActions, 1);
  SetFloat(*first, playerVars.customCameraPositionX, 9.0f);
  SetInt(*second, playerVars.forcedPlayerActions, 8);
  first->Update(kDt);
  second->Update(kDt);
  ASSERT_EQ(StoryControl.activeStoryScript, first.Get());

  // Marked destroyed it still holds control until the purge runs its destructor.
  first->Destroy();
  EXPECT_EQ(StoryControl.activeStoryScript, first.Get());
  // The test drops its own handles to the first script before the purge. This also empties the
  // list that teardown walks, so the second script is then held here only by its local handle.
  kept.clear();
  first = {};
  PurgeDestroyedEntities();
  EXPECT_EQ(StoryControl.activeStoryScript, nullptr);
  // Losing control also resets what was published: the suppression flag and the 9.0 camera
  // position return to false and 0.
  EXPECT_FALSE(StoryControl.suppressPlayerActions);
  EXPECT_EQ(StoryControl.customCameraPositionX, 0.0f);

  // The purge leaves control free and does not hand it over; the waiting script takes it in its
  // own next update, despite its higher run order.
  second->Update(kDt);
  EXPECT_EQ(StoryControl.activeStoryScript, second.Get());
  EXPECT_EQ(StoryControl.forcedPlayerActions, 8);
}

TEST_F(StoryScriptTest, DestroyingAScriptNotInControlChangesNothing) {
  auto boss = Story(*this, "boss", 0);
  auto idle = Story(*this, "idle", 9);
  SetInt(*boss, playerVars.hideArtifactArrow, 1);
  boss->Update(kDt);
  // Run order 9 cannot displace 0, so this update publishes nothing, and the destruction that
  // follows must not clear the state that belongs to the other script.
  idle->Update(kDt);
  Destroy(idle.Get());
  EXPECT_EQ(StoryControl.activeStoryScript, boss.Get());
  EXPECT_TRUE(StoryControl.hideArtifactArrow);
}

}  // namespace
}  // namespace playertest
