// The root: hover and capture from the mouse, keys and characters to the
// focused item, activation, the GUI scale, hints and cursors.
#include <utility>

#include "GuiFixture.h"

using namespace KEngine;
using namespace gui_test;
using Events = std::vector<std::string>;

namespace {

using GuiRootTest = GuiTest;

TEST_F(GuiRootTest, HoverFollowsTheMouseUntilAButtonCapturesIt) {
  GuiButton button;
  button.SetParent(&root);
  button.SetSize(100, 40);
  button.SetCommandId(7);
  Probe listener("listener"), other("other", &root);
  button.SetListener(&listener);
  other.SetPosition(0, 100);
  other.SetSize(100, 40);

  MouseAt(10, 110);
  Step();
  MouseAt(10, 10);
  Step();
  // The button isn't a Probe and logs nothing, so its own hover is checked through guiState.
  EXPECT_EQ(Take(), (Events{"enter:other", "leave:other"}));
  EXPECT_EQ(guiState.hovered, &button);

  // Pressed, dragged off and released: captured throughout, no command.
  Press();
  Step();
  EXPECT_TRUE(guiState.mouseCaptured);
  EXPECT_TRUE(button.LooksPressed());
  // The mouse is now over the other item, yet the button stays captured; it only stops looking
  // pressed while the mouse is outside it.
  MouseAt(10, 110);
  Step();
  EXPECT_FALSE(button.LooksPressed());
  Release();
  Step();
  EXPECT_EQ(Take(), Events{});  // no enter for the other item while captured, no command
  EXPECT_FALSE(guiState.mouseCaptured);
  // The step that handles the release ends the capture; hover moves to the item under the mouse
  // one step later.
  Step();
  EXPECT_EQ(Take(), Events{"enter:other"});

  // Pressed, dragged off and back on before the release: the command goes.
  MouseAt(10, 10);
  Step();
  Press();
  Step();
  MouseAt(10, 110);
  Step();
  MouseAt(20, 20);
  Step();
  Release();
  Step();
  EXPECT_EQ(Take(), (Events{"leave:other", "notify7/0:listener"}));
}

TEST_F(GuiRootTest, KeysAndCharactersReachTheFocusedItemAndItsAncestors) {
  Probe parent("parent", &root), child("child", &parent);
  input.OnKeyDown(65);
  input.OnChar(u'q');
  Step();
  EXPECT_EQ(Take(), Events{});  // nothing focused: dropped at the root
  child.SetFocus(true);
  input.OnKeyDown(65);
  input.OnKeyUp(65);
  Step();
  // Kind 2 is the press and 0 the release. Each goes from child to parent before the next is
  // handled, because Probe::OnKey calls the base.
  EXPECT_EQ(Take(), (Events{"key65/2:child", "key65/2:parent", "key65/0:child", "key65/0:parent"}));

  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetFocus(true);
  // The literal is split because \x07c would be read as one hex escape. The loop also visits the
  // literal's closing null, another control character that must not reach the text.
  for (char16_t c : u"ab\x07" u"c") input.OnChar(c);  // the bell is a control character: never queued
  Step();
  EXPECT_EQ(edit.Text(), KUString(u"abc"));
}

TEST_F(GuiRootTest, DeactivationLetsHoverAndFocusGoAndStopsListening) {
  Probe hovered("hovered", &root), listener("listener");
  hovered.SetSize(50, 50);
  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetPosition(0, 100);
  edit.SetCommandId(3);
  edit.SetListener(&listener);
  MouseAt(5, 5);
  Step();
  edit.SetFocus(true);
  input.OnChar(u'a');
  Step();
  Take();
  root.Deactivate();
  // Hover is let go before focus. The edit reports because the typed character changed its text,
  // and losing the focus sends the command.
  EXPECT_EQ(Take(), (Events{"leave:hovered", "notify3/0:listener"}));  // the modified text is reported
  EXPECT_EQ(guiState.hovered, nullptr);
  EXPECT_EQ(guiState.focused, nullptr);
  input.OnChar(u'b');
  // Equal read and write positions mean the queue is empty: the character sent after Deactivate
  // was never stored.
  EXPECT_EQ(root.charListener.readPos, root.charListener.writePos);  // not listening
  root.Activate();
  // The mouse is still over the item, but activation alone doesn't restore the hover.
  EXPECT_EQ(guiState.hovered, nullptr);
}

TEST_F(GuiRootTest, TheGuiScaleMapsTheWindowOntoGuiCoordinates) {
  root.SetScale(0.5f, 0.5f);
  MouseAt(100, 51);
  const MouseState m = root.MouseNow();
  // 100 x 0.5 = 50 and 51 x 0.5 = 25.5, which rounds to 26. The canvas shrinks likewise, from 1280
  // x 960 to 640 x 480.
  EXPECT_EQ(std::pair(m.x, m.y), std::pair(50, 26));
  fixtures::RecordingCanvas canvas(1280, 960);
  root.Render(&canvas);
  EXPECT_EQ(canvas.GetWidth(), 640u);
  EXPECT_EQ(canvas.GetHeight(), 480u);
  root.SetScale(1.0f, 1.0f);
  // Cleared so that only the second Render is examined: at scale 1 the canvas size is left alone.
  canvas.calls.clear();
  root.Render(&canvas);
  EXPECT_TRUE(canvas.Of("SetWidth").empty());
}

TEST_F(GuiRootTest, HintsShowFromTheSecondFrameAndCursorsComeFromTheNearestAncestor) {
  // Declared before the items that point to them, so they are destroyed after them.
  Cursor rootCursor("root"), panelCursor("panel");
  panelCursor.height = 16;
  panelCursor.hotSpotX = 2;
  panelCursor.hotSpotY = 3;
  root.SetCursor(&rootCursor);
  Probe panel("panel", &root), item("item", &panel), outside("outside", &root), hint("hint");
  panel.SetSize(50, 50);
  panel.SetCursor(&panelCursor);
  item.SetSize(20, 20);
  item.SetHint(&hint);
  outside.SetPosition(100, 0);
  outside.SetSize(20, 20);
  fixtures::RecordingCanvas canvas;
  auto frame = [&] {
    Step(0.1f);
    // Drops what Step logged, such as enter and leave, so only Render's events remain; the filter
    // below then removes draws of items other than the hint.
    events.clear();
    root.Render(&canvas);
    Events shown;
    for (auto& e : events)
      if (e.rfind("draw", 0) != 0 || e.find(":hint") != std::string::npos) shown.push_back(e);
    return shown;
  };
  MouseAt(10, 10);
  EXPECT_EQ(frame(), Events{"cursor:panel@10,10"});
  // x is 10 - 2 = 8, the mouse less the hot spot; y is 10 - 3 + 16 = 23, the bottom of the cursor
  // image.
  EXPECT_EQ(frame(), (Events{"draw8,23:hint", "cursor:panel@10,10"}));  // below the cursor image
  MouseAt(110, 10);
  EXPECT_EQ(frame(), Events{"cursor:root@110,10"});
  root.SetCursorVisible(false);
  EXPECT_EQ(frame(), Events{});
  // The root is a fixture member and outlives this local cursor, so the pointer is taken back
  // before the test ends.
  root.SetCursor(nullptr);
}

}  // namespace
