// Screens fade in over their opener, show, fade out, close and delete
// themselves; commands climb to the opener; successors are made in
// destructors, never while the program quits; framed screens close on Escape
// once shown.
#include <string>
#include <utility>
#include <vector>

#include "UiWorld.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/Screen.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"

namespace gameui_test {
namespace {

using namespace fennicks::game;

std::vector<std::string> notes;

class Page : public Screen {
 public:
  Page(std::string n, Screen* opener, bool successor = false, bool passing = false)
      : Screen(opener, true), name(std::move(n)), opensSuccessor(successor) {
    givesWay = passing;
    SetSize(200, 100);
  }
  ~Page() override {
    notes.push_back("deleted " + name);
    if (opensSuccessor && !KEngine::quitRequested && !Superseded()) OpenScreen<Page>(name + "'", nullptr);
  }
  void OnNotify(std::uint32_t id, std::uint32_t code) override {
    notes.push_back(name + " got " + std::to_string(id) + "/" + std::to_string(code));
  }
  using Screen::givesWay;
  std::string name;
  bool opensSuccessor;
};

Page* Find(const std::string& name) {
  for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
    if (auto* p = dynamic_cast<Page*>(s); p && p->name == name) return p;
  return nullptr;
}

class ScreenTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    notes.clear();
    StartGui();
  }
  static constexpr float kQuarter = 1.0f / 16.0f;  // alpha 0.25 per frame, exactly
};

TEST_F(ScreenTest, ANewScreenWaitsForItsOpenerToFadeOutThenFadesInAndTakesInputOnlyWhenWhole) {
  Page* a = OpenScreen<Page>("a", nullptr);
  EXPECT_FALSE(a->IsVisible());
  Steps(4, kQuarter);
  ASSERT_EQ(a->State(), kShown);
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_EQ(KEngine::guiState.focused, a);

  Page* b = OpenScreen<Page>("b", a);
  struct Frame {
    float aAlpha, bAlpha;
    int aState, bState;
    bool bEnabled;
  } expected[] = {
      {0.75f, 0.0f, kFadeOut, kFadeIn, false}, {0.5f, 0.0f, kFadeOut, kFadeIn, false},
      {0.25f, 0.0f, kFadeOut, kFadeIn, false}, {0.0f, 0.0f, kHidden, kFadeIn, false},
      {0.0f, 0.25f, kHidden, kFadeIn, false},  {0.0f, 0.5f, kHidden, kFadeIn, false},
      {0.0f, 0.75f, kHidden, kFadeIn, false},  {0.0f, 1.0f, kHidden, kShown, true},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    Step(kQuarter);
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(a->Alpha(), expected[i].aAlpha);
    EXPECT_FLOAT_EQ(b->Alpha(), expected[i].bAlpha);
    EXPECT_EQ(a->State(), expected[i].aState);
    EXPECT_EQ(b->State(), expected[i].bState);
    EXPECT_EQ(b->IsEnabled(), expected[i].bEnabled);
    EXPECT_FALSE(a->IsEnabled());
  }

  // Closing: four frames out, deleted, the opener fades in again.
  b->Close();
  Steps(3, kQuarter);
  EXPECT_TRUE(notes.empty());
  Step(kQuarter);
  EXPECT_EQ(notes, std::vector<std::string>{"deleted b"});
  EXPECT_EQ(a->State(), kFadeInAgain);
  Steps(4, kQuarter);
  EXPECT_EQ(a->State(), kShown);
  EXPECT_EQ(KEngine::guiState.focused, a);
  EXPECT_EQ(OpenScreenList.Count(), 1u);
}

TEST_F(ScreenTest, ALongFrameRaisesAlphaByFourTimesItsLengthAndShowsInTheFrameItReachesOne) {
  Page* a = OpenScreen<Page>("a", nullptr);
  Step(0.1f);
  EXPECT_FLOAT_EQ(a->Alpha(), 0.4f);
  Step(0.1f);
  EXPECT_EQ(a->State(), kFadeIn);
  Step(0.1f);
  EXPECT_EQ(a->Alpha(), 1.0f);
  EXPECT_EQ(a->State(), kShown);
}

TEST_F(ScreenTest, ClosingWithoutAnOpenerDeletesTheScreenAndTellsNobody) {
  Page* a = OpenScreen<Page>("a", nullptr);
  Steps(4, kQuarter);
  a->Close();
  Steps(4, kQuarter);
  EXPECT_EQ(notes, std::vector<std::string>{"deleted a"});
  EXPECT_EQ(OpenScreenList.Count(), 0u);
  EXPECT_EQ(uiRoot.ChildCount(), 0u);
}

TEST_F(ScreenTest, CommandsClimbAsOwnIdAndCodeToTheListenerOrTheParent) {
  Page* a = OpenScreen<Page>("a", nullptr);
  Steps(4, kQuarter);
  FramedScreen* dialog = OpenScreen<FramedScreen>(a, KEngine::KUString(u"T"), true);
  dialog->SetSize(300, 200);
  dialog->SetPosition(100, 100);
  dialog->SetCommandId(42);
  dialog->SetListener(a);
  MenuButton button;
  button.SetParent(dialog);
  button.SetCommandId(7);
  button.SetPosition(10, 10);
  button.SetSize(100, 30);
  Steps(8, kQuarter);
  ASSERT_EQ(dialog->State(), kShown);

  // A real click: the button tells the dialog (7, 0), which passes on (42, 0).
  KEngine::input.SetMousePosition(150, 120);
  Step(kQuarter);
  KEngine::input.OnKeyDown(KEngine::kKeyMouseLeft);
  Step(kQuarter);
  KEngine::input.OnKeyUp(KEngine::kKeyMouseLeft);
  Step(kQuarter);
  EXPECT_EQ(notes, std::vector<std::string>{"a got 42/0"});

  // Without a listener the command ends at the root, which drops it.
  dialog->SetListener(nullptr);
  button.SendCommand(3);
  EXPECT_EQ(notes.size(), 1u);
  button.RemoveFromParent();
}

TEST_F(ScreenTest, SuccessorsAreMadeInDestructorsButNotWhileTheProgramQuits) {
  Page* a = OpenScreen<Page>("a", nullptr, true);
  Steps(4, kQuarter);
  a->Close();
  Steps(4, kQuarter);
  Page* next = Find("a'");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->State(), kFadeIn);

  Page* b = OpenScreen<Page>("b", next, true);
  Steps(12, kQuarter);
  KEngine::quitRequested = true;
  b->Close();
  Steps(4, kQuarter);
  EXPECT_EQ(Find("b'"), nullptr);
  EXPECT_EQ(notes, (std::vector<std::string>{"deleted a", "deleted b"}));
}

TEST_F(ScreenTest, AScreenWhoseOpenerIsDeletedFirstGoesOnAlone) {
  Page* a = OpenScreen<Page>("a", nullptr);
  Steps(4, kQuarter);
  Page* b = OpenScreen<Page>("b", a);
  Step(kQuarter);
  DeleteScreen(a);
  EXPECT_EQ(b->Opener(), nullptr);
  Steps(4, kQuarter);
  EXPECT_EQ(b->State(), kShown);
  b->Close();
  Steps(4, kQuarter);
  EXPECT_EQ(OpenScreenList.Count(), 0u);
}

// Two screens over one opener at once (a message left up when the next page
// of the run opened) would leave the older one drawn over everything that
// follows. A screen that stands there only in passing gives way: the newer
// one replaces it, the older fading out and going without waking the opener
// or handing over to a successor, while the newer fades in over the still
// hidden opener. A screen closing as it opens its successor over the same
// opener is not replaced: it is going already. Screens that do not give way
// are left alone.
TEST_F(ScreenTest, AScreenOpenedOverAnOpenerReplacesOneThatGivesWay) {
  Page* hud = OpenScreen<Page>("hud", nullptr);
  Steps(4, kQuarter);
  Page* message = OpenScreen<Page>("message", hud, true, true);
  Steps(8, kQuarter);
  ASSERT_EQ(message->State(), kShown);
  ASSERT_EQ(hud->State(), kHidden);

  Page* results = OpenScreen<Page>("results", hud);
  EXPECT_TRUE(message->Superseded());
  EXPECT_FALSE(results->Superseded());
  EXPECT_EQ(message->Opener(), nullptr);
  EXPECT_EQ(message->State(), kClosing);
  Steps(4, kQuarter);
  EXPECT_EQ(Find("message"), nullptr);
  EXPECT_EQ(results->State(), kShown);
  EXPECT_EQ(hud->State(), kHidden) << "the replaced screen woke its opener";
  EXPECT_EQ(KEngine::guiState.focused, results);
  EXPECT_EQ(notes, (std::vector<std::string>{"deleted message"}));
  EXPECT_EQ(Find("message'"), nullptr);

  // Closing, the results open their successor over the same opener: nothing is replaced.
  results->opensSuccessor = false;
  results->givesWay = true;
  results->Close();
  Page* next = OpenScreen<Page>("next", hud);
  EXPECT_FALSE(results->Superseded());
  EXPECT_EQ(results->State(), kClosing);
  Steps(4, kQuarter);
  EXPECT_EQ(Find("results"), nullptr);
  EXPECT_FALSE(next->Superseded());
  EXPECT_EQ(OpenScreenList.Count(), 2u);

  // A screen that does not give way stays.
  Page* other = OpenScreen<Page>("other", hud);
  EXPECT_FALSE(next->Superseded());
  EXPECT_NE(next->State(), kClosing);
  DeleteScreen(other);
}

TEST_F(ScreenTest, ShutdownDeletesTheRemainingScreensNewestFirst) {
  OpenScreen<Page>("a", nullptr);
  OpenScreen<Page>("b", Find("a"));
  OpenScreen<Page>("c", Find("b"));
  KEngine::quitRequested = true;
  ShutdownGui();
  EXPECT_EQ(notes, (std::vector<std::string>{"deleted c", "deleted b", "deleted a"}));
}

TEST_F(ScreenTest, ClosingAScreenUnderThePointerLeavesTheCursorIdleUnlessQuitting) {
  Page* a = OpenScreen<Page>("a", nullptr);
  uiCursor->active = uiCursor->pressed = true;
  DeleteScreen(a);
  EXPECT_FALSE(uiCursor->active);
  EXPECT_FALSE(uiCursor->pressed);
  Page* b = OpenScreen<Page>("b", nullptr);
  uiCursor->active = true;
  KEngine::quitRequested = true;
  DeleteScreen(b);
  EXPECT_TRUE(uiCursor->active);
}

TEST_F(ScreenTest, CentringBesideThePortraitKeepsTwentyUnitsFromTheEdges) {
  struct Case {
    int w, h, x, y;
  } cases[] = {
      {300, 200, 383, 275},  // trunc(533.3 - 150), trunc(375 - 100)
      {500, 500, 280, 80},   // pushed left to 800 - 500 - 20 and up to 600 - 500 - 20
      {301, 201, 382, 274},
  };
  for (const Case& c : cases) {
    Page* p = OpenScreen<Page>("p", nullptr);
    p->SetSize(c.w, c.h);
    p->Centre();
    EXPECT_EQ(p->X(), c.x) << c.w;
    EXPECT_EQ(p->Y(), c.y) << c.h;
    DeleteScreen(p);
  }
}

TEST_F(ScreenTest, AScreenNearTheTopDimsTheLogoAsItFades) {
  Page* p = OpenScreen<Page>("p", nullptr);
  p->SetPosition(0, 140);
  p->SetAlpha(1.0f);
  EXPECT_FLOAT_EQ(logoTint.r, 0.5f);
  EXPECT_FLOAT_EQ(logoTint.a, 0.5f);
  EXPECT_FALSE(logoHidden);
  p->SetPosition(0, 160);
  p->SetAlpha(1.0f);
  EXPECT_FLOAT_EQ(logoTint.r, 1.0f);
}

TEST_F(ScreenTest, EscapeClosesAFramedScreenOnlyOnceItIsShown) {
  FramedScreen* s = OpenScreen<FramedScreen>(nullptr, true);
  s->SetSize(200, 100);
  Step(kQuarter);
  KEngine::input.OnKeyDown(27);
  Step(kQuarter);
  KEngine::input.OnKeyUp(27);
  Steps(2, kQuarter);
  ASSERT_EQ(s->State(), kShown);
  KEngine::input.OnKeyDown(27);
  Step(kQuarter);
  EXPECT_EQ(s->State(), kClosing);
  KEngine::input.OnKeyUp(27);
  Steps(3, kQuarter);
  EXPECT_EQ(OpenScreenList.Count(), 0u);
}

TEST_F(ScreenTest, AnUntitledFramedScreenZoomsItsFrameWithTheFade) {
  FramedScreen* s = OpenScreen<FramedScreen>(nullptr, true);
  s->SetSize(200, 100);
  EXPECT_EQ(s->Frame().Width(), 200);
  EXPECT_EQ(s->FirstChild(), &s->Frame());  // sent to the back: drawn first
  EXPECT_FALSE(s->Frame().IsEnabled());
  Steps(2, kQuarter);
  EXPECT_FLOAT_EQ(s->Frame().alpha, 0.5f);
  // Titled: the frame widget is not attached and the title reaches 30 above.
  FramedScreen* t = OpenScreen<FramedScreen>(nullptr, KEngine::KUString(u"Title"), true);
  EXPECT_EQ(t->ChildCount(), 0u);
  EXPECT_EQ(t->TopExtent(), 30.0f);
  FramedScreen* e = OpenScreen<FramedScreen>(nullptr, KEngine::KUString(), true);
  EXPECT_EQ(e->TopExtent(), 0.0f);
  EXPECT_TRUE(e->IsTitled());
}

TEST_F(ScreenTest, TheBackButtonIsAtLeast120WideCentredAtTheBottomAndCloses) {
  // "Back" in "Button" (9 wide) at 1.1: 39.6, so the minimum holds.
  BackButtonScreen* s = OpenScreen<BackButtonScreen>(nullptr, KEngine::KUString(u"T"));
  EXPECT_EQ(s->BackButton().Width(), 120);
  EXPECT_EQ(s->BackButton().Height(), 30);
  s->SetSize(400, 300);
  s->OnLayout();
  EXPECT_EQ(s->BackButton().X(), 140);
  EXPECT_EQ(s->BackButton().Y(), 260);
  s->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(s->BackButton().Alpha(), 0.5f);
  s->OnNotify(BackButtonScreen::kBackCommand, 0);
  EXPECT_EQ(s->State(), kClosing);
}

}  // namespace
}  // namespace gameui_test
