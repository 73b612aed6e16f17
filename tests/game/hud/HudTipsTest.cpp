// Tips and messages share the HUD's one panel: messages show for five seconds
// and a waiting one cuts the shown one short; a waiting tip freezes the world
// until a key is pressed and its fade-out has ended.
#include <gtest/gtest.h>

#include <cmath>

#include "HudWorld.h"
#include "game/core/GameState.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace hud_test {
namespace {

using namespace fennicks::game;

std::u16string Shown(const HudScreen& hud) {
  std::u16string s;
  for (const auto& line : hud.tipText.Lines()) s += line.text.View();
  return s;
}

TEST_F(HudWorld, AQueuedMessageCutsTheShownOneShort) {
  struct Case {
    float queuedAt;       // seconds after the first message began
    float secondStartsAt;  // half a second after the cut, or at the end of the five seconds
  };
  // The cut happens once the first has shown more than 0.5 s and less than 4.5 s.
  const Case cases[] = {{0.25f, 1.0f}, {2.0f, 2.5f}, {4.75f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queuedAt);
    HudScreen* hud = OpenHud();
    hud->QueueMessage(u"FIRST");
    Step(kDt);
    ASSERT_TRUE(hud->messageShowing);
    float t = 0.0f;
    bool queued = false;
    float started = -1.0f;
    for (int i = 0; i < 200 && started < 0.0f; ++i) {
      if (!queued && t >= c.queuedAt - 1e-4f) {
        hud->QueueMessage(u"SECOND");
        queued = true;
      }
      Step(kDt);
      t += kDt;
      if (!hud->messagePending && queued && Shown(*hud) == u"SECOND") started = t;
    }
    EXPECT_NEAR(started, c.secondStartsAt, 2.5f * kDt);
    // The second shows its own five seconds, then the panel hides.
    Steps(int(4.9f / kDt), kDt);
    EXPECT_TRUE(hud->tipShown);
    Steps(4, kDt);
    EXPECT_FALSE(hud->messageShowing);
    EXPECT_FALSE(hud->tipShown);
    HudCloseToWorldMap();
    Steps(8, kDt);
  }
}

TEST_F(HudWorld, AWaitingTipFreezesTheWorldUntilAKeyAndItsFadeOut) {
  HudScreen* hud = OpenHud();
  HudShowModalTip("IG_NO_SUCH_TEXT");
  EXPECT_EQ(Shown(*hud), u"IG_NO_SUCH_TEXT");  // no localised text: the id itself
  Step(kDt);
  EXPECT_TRUE(worldFrozen);
  EXPECT_FALSE(hud->pauseLabel.IsVisible());  // the tip is not a pause

  // Neither a plain tip nor a hide request takes it down; the plain tip's text replaces its own.
  HudShowTip("SECOND_TIP");
  HudHideTip();
  EXPECT_TRUE(hud->tipShown);
  EXPECT_TRUE(hud->tipModal);
  EXPECT_EQ(Shown(*hud), u"SECOND_TIP");
  Steps(4, kDt);
  EXPECT_FLOAT_EQ(hud->tipAlpha, 1.0f);  // 4 per second
  EXPECT_TRUE(worldFrozen);

  KEngine::input.OnKeyDown('K');
  Step(kDt);
  EXPECT_FALSE(hud->tipShown);
  EXPECT_TRUE(worldFrozen);  // until the fade-out ends
  KEngine::input.OnKeyUp('K');
  Steps(4, kDt);
  EXPECT_FALSE(worldFrozen);
  EXPECT_FALSE(hud->tipModal);
}

TEST_F(HudWorld, APlainTipStaysUntilHidden) {
  HudScreen* hud = OpenHud();
  HudShowTip("T");
  Steps(40, kDt);
  EXPECT_TRUE(hud->tipShown);
  EXPECT_FALSE(worldFrozen);
  HudHideTip();
  Steps(4, kDt);
  EXPECT_FLOAT_EQ(hud->tipAlpha, 0.0f);
}

TEST_F(HudWorld, TheFirstLevelOfAFullGameStartsWithTheControlsTip) {
  struct Case {
    bool quick;
    std::int32_t level;
    bool tip;
  };
  for (const Case& c : {Case{false, 0, true}, Case{true, 0, false}, Case{false, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.quick << " " << c.level);
    gameSession.quick = c.quick;
    gameSession.level = c.level;
    HudScreen* hud = OpenHud();
    Step(kDt);
    EXPECT_EQ(hud->tipModal, c.tip);
    EXPECT_EQ(worldFrozen, c.tip);
    KEngine::quitRequested = true;
    hud->Close();
    Steps(8, kDt);
    KEngine::quitRequested = false;
    worldFrozen = false;
  }
}

TEST_F(HudWorld, TipPanelLayoutFollowsTheTextAndTheArtefactPanel) {
  HudScreen* hud = OpenHud();
  HudShowTip("SHORT");
  // A short text: the minimum size 300 x 60, 120 from the right, 24 from the bottom.
  EXPECT_EQ(hud->tipPanel.w, 300);
  EXPECT_EQ(hud->tipPanel.h, 60);
  EXPECT_EQ(hud->tipPanel.x, 800 - 120 - 300);
  EXPECT_EQ(hud->tipPanel.y, 600 - 60 - 24);
  HudShowModalTip("SHORT");
  EXPECT_EQ(hud->tipPanel.h, std::max(60, hud->tipText.Height() + 40));
  // With the artefact panel fully in, the panel stands 120 higher.
  hud->panelShown = true;
  hud->panelTime = 1.0f;
  gameSession.artefactsTotal = 0;
  Step(kDt);
  EXPECT_FLOAT_EQ(hud->panelAlpha, 1.0f);
  EXPECT_EQ(hud->tipPanel.y, 600 - hud->tipPanel.h - 24 - 120);
}

}  // namespace
}  // namespace hud_test
