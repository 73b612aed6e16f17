// The message box's size and buttons and the answer it reports after its
// fade; the quit question's layout, darkening and quit.
#include <string>
#include <utility>
#include <vector>

#include "ScreenWorld.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"

namespace screens_test {
namespace {

using namespace fennicks::game;
using KEngine::KUString;

// Stands in for the screen that asks: it keeps each command id and answer it is told, together
// with whether it was already fading back in at that moment.
struct Owner : Screen {
  Owner() : Screen(nullptr, true) {}
  void OnNotify(std::uint32_t id, std::uint32_t code) override {
    got.emplace_back(id, code);
    shownWhenTold = State() == kFadeInAgain;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
  bool shownWhenTold = false;
};

class DialogTest : public ScreenWorld {
 protected:
  // Sets the command id and listener before the fade-in is run to its end, so the box that comes
  // back is ready to be clicked and will report 55 to the owner.
  MessageDialog* Ask(Owner* owner, const char16_t* text, std::int32_t kind) {
    auto* box = OpenScreen<MessageDialog>(owner, KUString(u"Title"), KUString(text), kind);
    box->SetCommandId(55);
    box->SetListener(owner);
    Settle();
    return box;
  }
};

TEST_F(DialogTest, AShortNoticeIs340WideWithOneCentredButton) {
  Owner* owner = OpenScreen<Owner>();
  MessageDialog* box = Ask(owner, u"Saved.", MessageDialog::kOk);
  EXPECT_EQ(box->Width(), 340);  // 280 + 60
  EXPECT_EQ(box->Height(), 96);  // 16 + 80
  EXPECT_EQ(box->Button(0).Width(), 100);
  // Centred: (340 - 100) / 2 = 120.
  EXPECT_EQ(box->Button(0).X(), 120);
  EXPECT_EQ(box->Button(0).Y(), 46);
  // A box of one button never attaches the second, so its parent stays null.
  EXPECT_FALSE(box->Button(1).Parent());
  // "Saved." is 6 letters of 8 each, 48 wide.
  EXPECT_EQ(box->Text().X(), (340 - 48) / 2);
  EXPECT_EQ(box->Text().Y(), 10);
}

TEST_F(DialogTest, AWideQuestionSpacesItsTwoButtonsInThirds) {
  Owner* owner = OpenScreen<Owner>();
  // One 60-letter word: a text box 480 wide (a word keeps its row).
  MessageDialog* box = Ask(owner, std::u16string(60, u'w').c_str(), MessageDialog::kYesNo);
  EXPECT_EQ(box->Text().Width(), 480);
  EXPECT_EQ(box->Width(), 540);
  // The space the two 100-wide buttons leave is cut into three gaps: 340 / 3 = 113 in whole
  // numbers. The second button starts at 100 + 226 = 326, and the lost remainder leaves a last gap
  // of 114.
  const std::int32_t x1 = (540 - 200) / 3;
  EXPECT_EQ(box->Button(0).X(), x1);
  EXPECT_EQ(box->Button(1).X(), 100 + 2 * x1);
  EXPECT_EQ(std::u16string(box->Button(1).Text().View()), u"No");
}

TEST_F(DialogTest, TheAnswerReachesTheOwnerOnlyAfterTheBoxHasFadedOut) {
  struct Case {
    const char* how;
    // Escape counts as the second button and reports 0.
    std::uint32_t answer;
  } cases[] = {{"yes", 1}, {"no", 0}, {"escape", 0}};
  for (const Case& c : cases) {
    Owner* owner = OpenScreen<Owner>();
    MessageDialog* box = Ask(owner, u"Sure?", MessageDialog::kYesNo);
    if (std::string(c.how) == "yes") Click(box->Button(0));
    else if (std::string(c.how) == "no") Click(box->Button(1));
    else PressKey(27);
    // The click only starts the fade-out, so nothing may have been told yet.
    EXPECT_TRUE(owner->got.empty()) << c.how;
    Settle();
    EXPECT_EQ(owner->got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{55, c.answer}})) << c.how;
    EXPECT_TRUE(owner->shownWhenTold) << c.how;
    DeleteScreen(owner);
  }
}

TEST_F(DialogTest, NothingIsReportedWhileTheProgramQuitsOrWithoutACommand) {
  Owner* owner = OpenScreen<Owner>();
  MessageDialog* box = Ask(owner, u"Sure?", MessageDialog::kOkCancel);
  // Deleting the box while the program quits must not report an answer. The flag is global and is
  // cleared again below, since left on it would also silence the second half and hide what command
  // id 0 does.
  KEngine::quitRequested = true;
  DeleteScreen(box);
  KEngine::quitRequested = false;
  box = Ask(owner, u"Sure?", MessageDialog::kOkCancel);
  // Ask has set 55 and a listener; id 0 alone must now keep the click from being reported.
  box->SetCommandId(0);
  Click(box->Button(0));
  Settle();
  EXPECT_TRUE(owner->got.empty());
}

TEST_F(DialogTest, TheQuitQuestionDarkensAndEndsTheProgramOnYesAndReturnsOnNo) {
  Owner* menu = OpenScreen<Owner>();
  Settle();
  auto* q = OpenScreen<QuitQuestionScreen>(menu);
  // "Do you really want to quit?": 27 x 8 = 216 wide, one row.
  EXPECT_EQ(q->Height(), 166);
  // Centred in the dialog's width of 400: (400 - 216) / 2 = 92.
  EXPECT_EQ(q->Text().X(), 92);
  EXPECT_EQ(q->YesButton().X(), 60);
  // Two buttons 120 wide with 60 outside and 40 between: 60 + 120 + 40 = 220.
  EXPECT_EQ(q->NoButton().X(), 220);
  EXPECT_EQ(q->YesButton().Y(), 96);
  Settle();
  Click(q->NoButton());
  Settle();
  EXPECT_FALSE(KEngine::quitRequested);
  EXPECT_EQ(menu->State(), kShown);
  EXPECT_EQ(overlayDirection, kOverlayUncover);

  q = OpenScreen<QuitQuestionScreen>(menu);
  Settle();
  Click(q->YesButton());
  EXPECT_EQ(overlayDirection, kOverlayCover);
  EXPECT_EQ(overlaySpeed, 4.0f);
  Step(kDt);
  // One step is 1/16 s, and at speed 4 that adds 0.25. The quit has to wait for a later step, so
  // the darkening is seen to begin first.
  EXPECT_FLOAT_EQ(overlayFade, 0.25f);
  EXPECT_FALSE(KEngine::quitRequested);
  Steps(2, kDt);
  EXPECT_TRUE(KEngine::quitRequested);
  EXPECT_EQ(Find<QuitQuestionScreen>(), nullptr);
  // Once the question is gone the overlay is turned back towards uncovering, even though the
  // program is about to end.
  EXPECT_EQ(overlayDirection, kOverlayUncover);
}

}  // namespace
}  // namespace screens_test
