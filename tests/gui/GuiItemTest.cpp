// Items in a tree: order, hit testing, click timing, focus, and notifications
// passed to listeners and parents.
#include <memory>
#include <utility>

#include "GuiFixture.h"

using namespace KEngine;
using namespace gui_test;
using Events = std::vector<std::string>;

namespace {

using GuiItemTest = GuiTest;

// a covers 0 to 50 and b 20 to 70 on both axes, so (30, 30) lies in both and the child order alone
// decides the hit.
TEST_F(GuiItemTest, TheLastChildAddedIsInFrontAndHitFirst) {
  Probe a("a", &root), b("b", &root);
  for (Probe* p : {&a, &b}) p->SetSize(50, 50);
  b.SetPosition(20, 20);
  EXPECT_EQ(root.FindItemAt(30, 30, false), &b);
  root.Draw(0, 0, nullptr);
  EXPECT_EQ(Take(), (Events{"draw0,0:a", "draw20,20:b"}));  // back to front
  b.SendToBack();
  EXPECT_EQ(root.FindItemAt(30, 30, false), &a);
  root.Draw(0, 0, nullptr);
  EXPECT_EQ(Take(), (Events{"draw20,20:b", "draw0,0:a"}));
  b.BringToFront();
  EXPECT_EQ(root.FindItemAt(30, 30, false), &b);

  // Children sit inside the parent's margins.
  Probe panel("panel", &root), inner("inner", &panel);
  panel.SetPosition(100, 100);
  panel.SetSize(50, 50);
  // The margins run left, right, top, bottom, so inner starts at (100 + 5, 100 + 7) = (105, 107).
  // At x = 104 the point is in the left margin and hits the panel itself.
  panel.SetMargins(5, 0, 7, 0);
  inner.SetSize(10, 10);
  EXPECT_EQ(root.FindItemAt(105, 107, false), &inner);
  EXPECT_EQ(root.FindItemAt(104, 107, false), &panel);
  std::int32_t x = 105, y = 107;
  inner.ScreenToLocal(x, y);
  EXPECT_EQ(std::pair(x, y), std::pair(0, 0));

  // Disabled and hidden children are passed over unless asked for.
  inner.SetEnabled(false);
  // ItemAt takes panel coordinates: (6, 8) is (1, 1) inside inner. The first flag lets disabled
  // children be found, the second hidden ones; when inner is passed over, the panel is the answer.
  EXPECT_EQ(panel.ItemAt(6, 8, false, false), &panel);
  EXPECT_EQ(panel.ItemAt(6, 8, true, false), &inner);
  inner.SetEnabled(true);
  inner.SetVisible(false);
  EXPECT_EQ(panel.ItemAt(6, 8, false, false), &panel);
  EXPECT_EQ(panel.ItemAt(6, 8, false, true), &inner);
  Take();
  root.Draw(0, 0, nullptr);
  EXPECT_EQ(std::count(events.begin(), events.end(), "draw105,107:inner"), 0);  // hidden: not drawn
}

TEST_F(GuiItemTest, ClicksAreReleasesWithin500MillisecondsAndCountOn) {
  Probe p("p", &root);
  p.SetSize(100, 100);
  MouseAt(10, 10);
  Step();
  Take();
  Press();
  // Time passes only through the seconds given to Step. The button is held for 100 ms here, well
  // inside the limit.
  Step(0.1f);
  Release();
  Step(0.1f);
  EXPECT_EQ(Take("click"), Events{"click0x1:p"});
  Step(0.1f);  // 200 ms after the release
  Press();
  Step(0.1f);
  Release();
  Step();
  EXPECT_EQ(Take("click"), Events{"click0x2:p"});  // a double click
  // The 600 ms pause separates the next press from the double click, and that press is then itself
  // held too long.
  Step(0.6f);
  Step(0.0f);
  Press();
  Step(0.6f);
  Release();
  Step();
  EXPECT_EQ(Take("click"), Events{});  // held 600 ms: no click
  Press(1);
  Step();
  Release(1);
  Step();
  EXPECT_EQ(Take("click"), Events{"click1x1:p"});  // buttons are counted apart
}

TEST_F(GuiItemTest, FocusMovesOnlyToActiveItemsAndNotWhileLocked) {
  Probe panel("panel", &root), a("a", &panel), b("b", &root), lone("lone");
  // a counts as active because its chain of parents ends at the activated root; lone has no such
  // chain.
  a.SetFocus(true);
  EXPECT_EQ(guiState.focused, &a);
  lone.SetFocus(true);  // no parent
  EXPECT_EQ(guiState.focused, &a);
  // The lock works both ways: b can't take the focus and a can't give it up.
  guiState.focusLocked = true;
  b.SetFocus(true);
  a.SetFocus(false);
  EXPECT_EQ(guiState.focused, &a);
  guiState.focusLocked = false;
  b.SetFocus(true);
  EXPECT_EQ(guiState.focused, &b);
  panel.SetVisible(false);
  a.SetFocus(true);  // its parent is hidden
  EXPECT_EQ(guiState.focused, &b);
  // Disabling the focused item clears the focus; it doesn't go back to a, which had it before.
  b.SetEnabled(false);
  EXPECT_EQ(guiState.focused, nullptr);
  panel.SetVisible(true);
  a.SetFocus(true);
  guiState.focusLocked = true;
  a.RemoveFromParent();  // the lock goes with the focus
  EXPECT_FALSE(guiState.focusLocked);
  EXPECT_EQ(guiState.focused, nullptr);
  EXPECT_EQ(panel.ChildCount(), 0u);
  {
    // The block ends the probe's life while it has the focus. guiState is global, so a pointer
    // left there would dangle into later tests.
    Probe doomed("doomed", &root);
    doomed.SetFocus(true);
    EXPECT_EQ(guiState.focused, &doomed);
  }
  EXPECT_EQ(guiState.focused, nullptr);  // destroyed: not left focused
}

TEST_F(GuiItemTest, ADestroyedItemDetachesItsChildrenWithoutDeletingThem) {
  // Declared outside the block so that it outlives its parent and can be inspected afterwards.
  Probe child("child");
  {
    Probe parent("parent", &root);
    child.SetParent(&parent);
    child.SetFocus(true);
    // Hover and capture are set by hand, with no mouse step. Losing the parent must clear them
    // along with the focus, though the child itself lives on.
    guiState.hovered = &child;
    guiState.mouseCaptured = true;
  }
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_EQ(guiState.focused, nullptr);
  EXPECT_EQ(guiState.hovered, nullptr);
  EXPECT_FALSE(guiState.mouseCaptured);
}

TEST_F(GuiItemTest, NotificationsGoToTheListenerElseUpTheParents) {
  Probe top("top", &root), listener("listener");
  GuiItem panel(&top);
  panel.SetCommandId(5);
  GuiButton button;
  button.SetParent(&panel);
  button.SetCommandId(9);
  // The button has no listener, so id 9 goes to the panel. A plain GuiItem sends it on under its
  // own id, 5, keeping the code, and the probe top logs it and stops it.
  button.SendCommand(0);
  EXPECT_EQ(Take(), Events{"notify5/0:top"});  // the panel passes on its own id
  panel.SetListener(&listener);
  button.SendCommand(3);
  EXPECT_EQ(Take(), Events{"notify5/3:listener"});
  // The button's own listener comes before its parent, so the panel is bypassed and id 9 arrives
  // unchanged.
  button.SetListener(&listener);
  button.SendCommand(1);
  EXPECT_EQ(Take(), Events{"notify9/1:listener"});
  // Id 0 means no command is sent, even with a listener set.
  button.SetCommandId(0);
  button.SendCommand(1);
  EXPECT_EQ(Take(), Events{});

  // Nowhere to go: dropped.
  GuiItem lone;
  lone.SetCommandId(4);
  lone.SendCommand(0);
  lone.OnNotify(1, 2);
  lone.OnKey(KeyEvent{65, 1});
  lone.OnChar(u'a');
  EXPECT_EQ(Take(), Events{});
}

TEST_F(GuiItemTest, ListenersAndHintsAreClearedWhenTheyAreDestroyed) {
  Probe top("top", &root);
  GuiButton button;
  button.SetParent(&top);
  button.SetCommandId(2);
  button.SetSize(10, 10);
  // Held by unique_ptr so that the test picks the moment of destruction while the button still
  // refers to both.
  auto listener = std::make_unique<Probe>("listener");
  auto hint = std::make_unique<Probe>("hint");
  button.SetListener(listener.get());
  button.SetHint(hint.get());
  listener.reset();
  hint.reset();
  EXPECT_EQ(button.Listener(), nullptr);
  EXPECT_EQ(button.Hint(), nullptr);
  // With its listener gone, the button falls back to its parent, so the command reaches top.
  button.SendCommand(0);
  EXPECT_EQ(Take(), Events{"notify2/0:top"});

  // The root forgets a hint owner that goes away.
  fixtures::RecordingCanvas canvas;
  auto owner = std::make_unique<Probe>("owner", &root);
  owner->SetSize(10, 10);
  MouseAt(5, 5);
  Step();
  root.Render(&canvas);
  // An item becomes hint owner by being hovered, even though no hint was set on it.
  EXPECT_EQ(root.HintOwner(), owner.get());
  owner.reset();
  EXPECT_EQ(root.HintOwner(), nullptr);
  EXPECT_EQ(guiState.hovered, nullptr);
}

}  // namespace
