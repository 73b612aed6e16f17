// The profiles, options, statistics, credits and about pages: layout from
// their rules, commands, and what they change in the current profile.
#include <cmath>
#include <filesystem>
#include <string>

#include "ScreenWorld.h"
#include "fixtures/fs/PakWriter.h"
#include "game/core/GameState.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ProfilesScreen.h"
#include "game/screens/StatisticsScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/SaveNotice.h"
#include "kengine/locale/KUString.h"

namespace screens_test {
namespace {

using namespace fennicks::game;
using KEngine::KString;
using KEngine::KUString;

// Each UTF-16 unit is cut to one char, so the result is only fit for comparing ASCII text.
std::string Narrow(const KUString& s) { return std::string(s.View().begin(), s.View().end()); }
// The words of a text box, run together again.
std::string BoxText(const TextBox& box) {
  std::string text;
  // The lines are joined with nothing between them, so an expected text holds just the characters
  // that the lines themselves carry.
  for (const TextLine& line : box.Lines()) text += Narrow(line.text);
  return text;
}
// Looks a text up by its id, so that a check follows the wording of the test data instead of
// repeating it.
const KUString& Local(const char* key) { return KUString::GetLocal(KString(key)); }

// Adds to the screen fixture the texts these pages need, a way to make named profiles, and the
// clearing of the global record tables.
class MenuPagesTest : public ScreenWorld {
 protected:
  void SetUp() override {
    // The base goes first: it loads the interface texts and makes the guest that AddProfile passes
    // on as the source of new records.
    ScreenWorld::SetUp();
    // Appended after the interface texts: the first entry of an id wins, so
    // only ids the data lacks are given here.
    KEngine::ParseLocalText(
        u"PP_WARN_DELETE_TEXT\t\tDelete %s?\n"
        u"STAT_NO_RECORDS\t\tnone\n"
        u"CR_1\t\t$Team\n"
        u"CR_2\t\tAnn\n"
        u"CR_3\t\t$\n"
        u"CR_4\t\tBob\n"
        u"IK_Q\t\tQ\n"
        u"IK_W\t\tW\n"
        u"IK_E\t\tE\n"
        u"IK_OR\t\tor\n"
        u"IK_MOUSE3\t\tMouse 3\n"
        u"IK_JOYBTN\t\tJoy %i-%i\n");
  }
  // levelRecords and topScores are globals, so entries written by one test would be counted in the
  // next if they stayed.
  void TearDown() override {
    levelRecords = {};
    topScores = {};
    ScreenWorld::TearDown();
  }
  // Makes a record from the current profile, names it and marks it as no guest, but does not
  // select it. Tests keep the returned pointer while they add more profiles, so the list must not
  // move its records.
  PlayerProfile* AddProfile(const char16_t* name) {
    PlayerProfile* p = NewProfile(currentProfile, false);
    p->name = KUString(name);
    p->guest = false;
    return p;
  }
};

// Compares the page's layout with its rules, then follows one click on an entry from the highlight
// to the change of the current profile.
TEST_F(MenuPagesTest, ProfilesLayOutTheListAndGiveEntriesIdsOfTheirOwn) {
  PlayerProfile* ann = AddProfile(u"Ann");
  PlayerProfile* bob = AddProfile(u"Bob");
  AddProfile(u"Cy");
  SelectProfile(bob);
  auto* screen = OpenScreen<ProfilesScreen>(nullptr);
  Settle();
  const std::int32_t b = std::max({110, screen->CreateButton().Width()});
  // Three buttons of width b and four gaps of 20. With b = 110 the page is 410 wide, Delete starts
  // at 150 and Select at 280, which leaves 20 free at the right edge.
  const std::int32_t w = 3 * b + 80;
  EXPECT_EQ(screen->Width(), w);
  EXPECT_EQ(screen->Height(), 355);
  EXPECT_EQ(screen->DeleteButton().X(), (w - b) / 2);
  EXPECT_EQ(screen->SelectButton().X(), w - b - 20);
  EXPECT_EQ(screen->SelectButton().Y(), 305);
  EXPECT_EQ(screen->ListPanel().Width(), w - 40);
  EXPECT_EQ(screen->ScrollDown().X(), w - 52);
  EXPECT_EQ(screen->ScrollDown().Y(), 253);
  // Three entries fit into the seven visible rows, so neither arrow is shown.
  EXPECT_FALSE(screen->ScrollUp().IsVisible());
  EXPECT_FALSE(screen->ScrollDown().IsVisible());
  ASSERT_EQ(screen->EntryCount(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    ProfileListEntry& e = screen->Entry(k);
    // Rows are 35 apart below a margin of 10, which gives 10, 45 and 80.
    EXPECT_EQ(e.Y(), std::int32_t(k) * 35 + 10);
    EXPECT_EQ(e.X(), (w - 40 - e.Width()) / 2);
    EXPECT_GE(e.CommandId(), ProfilesScreen::kFirstEntryId) << "never one of the screen's commands";
  }
  // The ids must differ, or a click could not be traced back to its entry.
  EXPECT_NE(screen->Entry(0).CommandId(), screen->Entry(1).CommandId());
  EXPECT_EQ(screen->SelectedProfile(), bob);
  // The backdrop shows the favourite character of the highlighted profile.
  Step(kDt);
  EXPECT_EQ(backdropCharacter, bob->favouriteCharacter);
  // Clicking an entry highlights its profile without scrolling.
  Click(screen->Entry(0));
  EXPECT_EQ(screen->SelectedProfile(), ann);
  EXPECT_TRUE(screen->SelectButton().IsEnabled());
  // Escape does not close the page: only Select does.
  PressKey(27);
  Settle();
  EXPECT_EQ(Find<ProfilesScreen>(), screen);
  Click(screen->SelectButton());
  // Select makes the highlighted profile the current one, and this press also closes the page.
  EXPECT_EQ(currentProfile, ann);
  Settle();
  EXPECT_EQ(Find<ProfilesScreen>(), nullptr);
  // -1 stands for no character, so nothing of the closed page's choice stays on the backdrop.
  EXPECT_EQ(backdropCharacter, -1);
}

// Selects the last of nine profiles so that the page has to open already scrolled, then pushes the
// list against both of its ends.
TEST_F(MenuPagesTest, ProfilesScrollToTheSelectedEntryAndClampAtTheEnd) {
  PlayerProfile* last = nullptr;
  for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"}) last = AddProfile(n);
  SelectProfile(last);
  auto* screen = OpenScreen<ProfilesScreen>(nullptr);
  Settle();
  EXPECT_EQ(screen->FirstVisible(), 2u);  // 9 entries, 7 shown
  EXPECT_TRUE(screen->ScrollUp().IsVisible());
  EXPECT_FALSE(screen->ScrollDown().IsVisible());
  EXPECT_FALSE(screen->Entry(1).IsVisible());
  // Entry 8 stands in row 8 - 2 = 6, because positions count from the first visible entry: 6 x 35
  // + 10 = 220.
  EXPECT_EQ(screen->Entry(8).Y(), 6 * 35 + 10);
  // The last possible start is 9 - 7 = 2, so another step down must change nothing.
  screen->OnNotify(ProfilesScreen::kScrollDown, 0);
  EXPECT_EQ(screen->FirstVisible(), 2u);
  // Two steps lead from 2 to 0. The third finds nothing above and has to leave the list at 0.
  screen->OnNotify(ProfilesScreen::kScrollUp, 0);
  screen->OnNotify(ProfilesScreen::kScrollUp, 0);
  screen->OnNotify(ProfilesScreen::kScrollUp, 0);
  EXPECT_EQ(screen->FirstVisible(), 0u);
  EXPECT_TRUE(screen->Entry(0).IsVisible());
  EXPECT_EQ(screen->Entry(0).Y(), 10);
}

// Deletes the current profile through the question box, then hands the page the index of a new
// profile and one that is out of range.
TEST_F(MenuPagesTest, DeletingTheCurrentProfileLeavesAGuestWithItsOptions) {
  AddProfile(u"Ann");
  PlayerProfile* bob = AddProfile(u"Bob");
  PlayerProfile* cy = AddProfile(u"Cy");
  SelectProfile(bob);
  // An unusual value, so that finding it in the guest later shows that it came from Bob.
  bob->brightness = 0.25f;
  auto* screen = OpenScreen<ProfilesScreen>(nullptr);
  Settle();
  Click(screen->DeleteButton());
  MessageDialog* box = Find<MessageDialog>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box->Text()), "Delete Bob?");
  Settle();
  Click(box->Button(0));  // Yes
  Settle();
  EXPECT_EQ(screen->EntryCount(), 2u);
  EXPECT_EQ(profileList.size(), 2u);
  // Bob was at index 1 and Cy moves into that place. Only the highlight goes to Cy: the current
  // profile becomes a guest, as the next checks show.
  EXPECT_EQ(screen->SelectedProfile(), cy) << "the record that followed";
  ASSERT_TRUE(currentProfile->guest);
  EXPECT_FLOAT_EQ(currentProfile->brightness, 0.25f);
  // A profile made on the new-profile page arrives as its list index.
  PlayerProfile* dee = AddProfile(u"Dee");
  // The list is now Ann, Cy, Dee, so index 2 is Dee.
  screen->OnNotify(ProfilesScreen::kCreated, 2);
  EXPECT_EQ(screen->EntryCount(), 3u);
  EXPECT_EQ(screen->SelectedProfile(), dee);
  screen->OnNotify(ProfilesScreen::kCreated, 99);  // no such place: nothing
  EXPECT_EQ(screen->EntryCount(), 3u);
}

// A translated text may hold a directive that does not fit a name. It must then reach the box
// unfilled instead of being formatted with an argument of the wrong kind.
TEST_F(MenuPagesTest, ADeleteTextWhoseDirectiveDoesNotTakeANameIsShownAsItIs) {
  // The first entry of an id wins, so the table is emptied before the new text is parsed.
  // Otherwise the fixture's \"Delete %s?\" would still be found.
  KEngine::KUString::ReleaseManager();
  KEngine::KUString::InitManager();
  KEngine::ParseLocalText(u"PP_WARN_DELETE_TEXT\t\tDelete %d %s?\n");
  SelectProfile(AddProfile(u"Bob"));
  auto* screen = OpenScreen<ProfilesScreen>(nullptr);
  Settle();
  screen->OnNotify(ProfilesScreen::kDelete, 0);
  MessageDialog* box = Find<MessageDialog>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box->Text()), "Delete %d %s?");
}

// Walks through the options page of a windowed profile: the round of difficulties, the placing of
// the two lower buttons and the way a slider's value reaches the profile.
TEST_F(MenuPagesTest, OptionsChangeTheProfileAtOnceAndShowApplyOnlyWhenWindowed) {
  currentProfile->fullscreen = false;
  currentProfile->difficulty = 1;
  auto* screen = OpenScreen<OptionsScreen>(nullptr);
  Settle();
  EXPECT_EQ(screen->Width(), 400);
  EXPECT_EQ(screen->Height(), 395);
  EXPECT_EQ(screen->Label(3).Y(), 140);
  EXPECT_EQ(screen->MusicSlider().Y(), 140);
  EXPECT_EQ(screen->DifficultyButton().Text().View(), Local("OP_DIFFICULTY_NORMAL").View());
  // From 1 the clicks go to 2, 0 and back to 1, so the last name equals the one shown at the
  // start.
  for (const char* name : {"OP_DIFFICULTY_HARD", "OP_DIFFICULTY_EASY", "OP_DIFFICULTY_NORMAL"}) {
    Click(screen->DifficultyButton());
    EXPECT_EQ(screen->DifficultyButton().Text().View(), Local(name).View());
  }
  EXPECT_EQ(currentProfile->difficulty, 1);
  // Windowed: brightness disabled, Apply shown on the right half, Back on the left.
  EXPECT_FALSE(screen->BrightnessSlider().IsEnabled());
  EXPECT_TRUE(screen->ApplyButton().IsVisible());
  // h is one half of the page inside margins of 10, here 190, and each button is centred in its
  // half. With w = 110, Back starts at (190 - 110) / 2 + 10 = 50 and Apply at 400 - 150 - 10 =
  // 240.
  const std::int32_t w = screen->BackButton().Width(), h = (400 - 20) / 2;
  EXPECT_EQ(screen->ApplyButton().Width(), w);
  EXPECT_EQ(screen->BackButton().X(), (h - w) / 2 + 10);
  EXPECT_EQ(screen->ApplyButton().X(), 400 - (w + h) / 2 - 10);
  EXPECT_EQ(screen->BackButton().Y(), 355);
  // Every page button lies inside the dialog, clear of the others.
  const MenuButton* pages[3] = {&screen->ControlsButton(), &screen->StatisticsButton(), &screen->CreditsButton()};
  // Only bounds are checked here: below 170, ending by 355 where the lower buttons begin, and at
  // least 30 between the tops of neighbours.
  for (int i = 0; i < 3; ++i) {
    EXPECT_LE(pages[i]->Y() + pages[i]->Height(), 355);
    EXPECT_GE(pages[i]->Y(), 170);
    if (i > 0) {
      EXPECT_GE(pages[i]->Y(), pages[i - 1]->Y() + 30);
    }
  }
  // The effects slider's value goes into the profile.
  screen->EffectsSlider().SetValue(0.3f);
  screen->OnNotify(OptionsScreen::kEffects, 0);
  // Compared with the slider's own value and not with 0.3, so the check holds even if the slider
  // rounds what it is given.
  EXPECT_FLOAT_EQ(currentProfile->volumeFx, screen->EffectsSlider().GetValue());
}

// Replaces the page openers with ones that write down their names, so the clicks can be checked
// without opening the real pages.
TEST_F(MenuPagesTest, OptionsOpenTheirPagesAndAFullscreenProfileHasNoApply) {
  currentProfile->fullscreen = true;
  // A level in progress locks the difficulty, which is what the disabled button below depends on.
  gameState = kPlaying;
  std::vector<std::string> pages;
  const OptionsPages saved = optionsPages;
  optionsPages.controls = [&](Screen*) { pages.push_back("controls"); };
  optionsPages.statistics = [&](Screen*) { pages.push_back("statistics"); };
  optionsPages.credits = [&](Screen*) { pages.push_back("credits"); };
  auto* screen = OpenScreen<OptionsScreen>(nullptr);
  Settle();
  EXPECT_FALSE(screen->ApplyButton().IsVisible());
  // Without Apply there are no halves, so Back is centred in the whole width.
  EXPECT_EQ(screen->BackButton().X(), (400 - screen->BackButton().Width()) / 2);
  EXPECT_FALSE(screen->DifficultyButton().IsEnabled()) << "not during a level";
  EXPECT_TRUE(screen->CreditsButton().IsFramed());
  Click(screen->ControlsButton());
  Click(screen->StatisticsButton());
  Click(screen->CreditsButton());
  EXPECT_EQ(pages, (std::vector<std::string>{"controls", "statistics", "credits"}));
  // The openers are global and hold a reference to the local list, so they must not outlive this
  // test.
  optionsPages = saved;
  gameState = kNotInLevel;
}

// Covers the time format first, then the values of the page with records of two players who share
// a name.
TEST_F(MenuPagesTest, StatisticsRoundTimeUpAndCountOnlyTheProfilesOwnRecords) {
  struct TimeCase {
    double seconds;
    const char16_t* text;
  };
  // Seconds are rounded up before they are split: 59.2 becomes 60 and reads 0:01:00, not 0:00:60,
  // and 3725.4 becomes 3726, which is 1 h 2 min 6 s. Hours run on past 99.
  for (const TimeCase& c : {TimeCase{0.0, u"0:00:00"}, TimeCase{59.2, u"0:01:00"}, TimeCase{3725.4, u"1:02:06"},
                            TimeCase{360000.0, u"100:00:00"}}) {
    EXPECT_EQ(PlayingTimeText(c.seconds), c.text);
  }
  PlayerProfile& p = *currentProfile;
  p.name = KUString(u"Ann");
  // Larger than 32 bits can hold, so a narrower type on the way to the text would show a wrong
  // number.
  p.totalScore = 5000000000ull;
  for (int level : {0, 4, 9}) levelRecords[std::size_t(level)] = {p.uid, KUString(u"Ann"), 100};
  // Records belong to a player by uid. Counting by name would give 4 levels instead of 3, and the
  // top score below would replace \"none\".
  levelRecords[5] = {p.uid + 1, KUString(u"Ann"), 100};  // same name, another player
  topScores[1] = {p.uid + 1, KUString(u"Ann"), 900};
  auto* screen = OpenScreen<StatisticsScreen>(nullptr);
  Settle();
  EXPECT_EQ(Narrow(screen->Value(1).Text()), "5000000000");
  EXPECT_EQ(Narrow(screen->Value(2).Text()), "3");
  EXPECT_EQ(Narrow(screen->Value(3).Text()), "none");
  EXPECT_EQ(screen->Value(3).Y(), 250);
  EXPECT_EQ(screen->Caption(2).Y(), 150);
  EXPECT_FLOAT_EQ(screen->Value(0).Style().b, 0.0f) << "values are yellow";
  EXPECT_EQ(screen->BackButton().Y(), 300);
  topScores[3] = {p.uid, KUString(u"Ann"), 500};
  topScores[6] = {p.uid, KUString(u"Ann"), 200};
  // Places count from one and the best is the lowest: indices 3 and 6 are places 4 and 7, so the
  // answer is 4.
  EXPECT_EQ(BestTopPlace(p), 4);
}

TEST_F(MenuPagesTest, CreditsReadLinesUpToTheFirstGapAndForgetThemOnClose) {
  auto* screen = OpenScreen<CreditsScreen>(nullptr);
  // The texts run from CR_1 to CR_4 and there is no CR_5, so reading ends at four. The line that
  // is a lone \"$\" counts as well.
  ASSERT_EQ(CreditLines().size(), 4u);
  EXPECT_EQ(CreditLines()[0], u"$Team");
  EXPECT_EQ(screen->BackButton().Y(), 360);
  Settle();
  // After 20 s the first line (y 320 - 300 = 20) is above the window: still no restart.
  Steps(int(20.0f / kDt), kDt);
  EXPECT_GT(screen->ScrollTime(), 10.0f);
  screen->Close();
  Settle();
  // The lines are kept outside the screen, so closing has to empty them.
  EXPECT_TRUE(CreditLines().empty());
}

// Renders one frame and looks for glyph quads at the heights that the scroll time predicts.
TEST_F(MenuPagesTest, CreditLinesRiseFifteenUnitsASecondInTheirFonts) {
  auto* screen = OpenScreen<CreditsScreen>(nullptr);
  Settle();
  Steps(int(5.0f / kDt), kDt);
  // Read from the screen, since Settle has also moved the credits. At t = 5, for example, the
  // heading would be at 320 - 75 = 245 and Ann at 275.
  const float t = screen->ScrollTime();
  const auto canvas = Render();
  // One quad within half a unit of the height is enough, because a line is drawn as several quads.
  const auto near = [](const std::vector<KEngine::CanvasQuad>& quads, float y) {
    for (const auto& q : quads)
      if (std::abs(q.y - y) < 0.5f) return true;
    return false;
  };
  // Line i at 320 - 15 t + 30 i below the screen's top; "$Team" is a heading.
  const float top = float(screen->Y());
  // Each font has its own material, which is how the heading's quads are told from those of a
  // normal line.
  const auto title = gameui_test::QuadsOf(canvas, Font("Title")->Material().Get());
  const auto normal = gameui_test::QuadsOf(canvas, Font("Normal")->Material().Get());
  EXPECT_TRUE(near(title, top + 320.0f - 15.0f * t)) << "the heading";
  EXPECT_TRUE(near(normal, top + 320.0f - 15.0f * t + 30.0f)) << "Ann";
  EXPECT_FALSE(near(normal, top + 320.0f - 15.0f * t)) << "the heading is not in the normal font";
}

// Checks the closing key before and after the fade, then the billboard's size and place for
// several window shapes.
TEST_F(MenuPagesTest, AboutCentresTheLargestFourByThreeBillboardAndIgnoresEarlyKeys) {
  // Set before the screen opens, which takes its size from these globals.
  guiWidth = 1000;
  guiHeight = 600;
  auto* screen = OpenScreen<AboutScreen>(nullptr);
  EXPECT_TRUE(portraitHidden);
  EXPECT_EQ(screen->Width(), 1000);
  PressKey(' ');  // still fading in
  EXPECT_EQ(Find<AboutScreen>(), screen);
  Settle();
  Step(kDt);
  PressKey(' ');
  Settle();
  EXPECT_EQ(Find<AboutScreen>(), nullptr);
  EXPECT_FALSE(portraitHidden);
  // Back to the width the other tests expect. The height was 600 already.
  guiWidth = 800;
  struct Fit {
    std::int32_t W, H;
    float x, y, w, h;
  };
  // The shorter side sets the size and the rest is split evenly. At 1000 x 600 the height allows
  // 600 x 4 / 3 = 800, leaving 100 on each side; at 800 x 700 the width allows 800 x 3 / 4 = 600,
  // leaving 50 above and below.
  for (const Fit& f : {Fit{800, 600, 0, 0, 800, 600}, Fit{1000, 600, 100, 0, 800, 600}, Fit{800, 700, 0, 50, 800, 600},
                       Fit{1280, 720, 160, 0, 960, 720}}) {
    const AboutScreen::Rect r = FitBillboard(f.W, f.H);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.w, r.h, r.dv}), (std::vector<float>{f.x, f.y, f.w, f.h, 0.75f}));
  }
}

// Drives captures by handing keys straight to the screen, and checks both the two slots of an
// action and the text on its button.
TEST_F(MenuPagesTest, ControlsCaptureMovesKeysBetweenActionsAndPushesOutTheOlderOne) {
  PlayerProfile& p = *currentProfile;
  const std::int32_t Q = 'Q', W = 'W', E = 'E';
  auto* screen = OpenScreen<ControlsScreen>(nullptr);
  Settle();
  EXPECT_EQ(screen->Width(), 460);
  EXPECT_EQ(screen->BindingButton(5).Y(), 160);
  EXPECT_EQ(screen->BindingButton(5).X(), 170);
  EXPECT_EQ(screen->ActionLabel(2).Width(), 160);
  struct Case {
    std::int32_t before1, before2, pressed, after1, after2;
  };
  // Slots are filled from the first and the older key leaves when both are taken: Q, W with E
  // gives W, E. A key already held is taken out and added last, so Q, W with Q gives W, Q.
  for (const Case& c : {Case{Q, W, E, W, E}, Case{Q, W, Q, W, Q}, Case{kNoKey, kNoKey, E, E, kNoKey},
                        Case{Q, kNoKey, E, Q, E}}) {
    p.left1 = c.before1;
    p.left2 = c.before2;
    // Emptied so that the pressed key is not held by this neighbouring action as well.
    p.right1 = p.right2 = kNoKey;
    screen->OnNotify(ControlsScreen::kFirstAction, 0);
    ASSERT_TRUE(screen->Capturing());
    EXPECT_FALSE(screen->BackButton().IsEnabled()) << "the mouse cannot click during a capture";
    screen->OnKey(KEngine::KeyEvent{std::uint32_t(c.pressed), KEngine::KeyEvent::kPressed});
    EXPECT_FALSE(screen->Capturing());
    EXPECT_EQ(p.left1, c.after1);
    EXPECT_EQ(p.left2, c.after2);
  }
  // The last case left Q and E in the slots, and the button joins their names with the IK_OR text.
  EXPECT_EQ(Narrow(screen->BindingButton(0).Text()), "Q or E");
  // A key another action holds moves here.
  p.right1 = E;
  p.right2 = kNoKey;
  p.left1 = p.left2 = kNoKey;
  screen->OnNotify(ControlsScreen::kFirstAction, 0);
  screen->OnKey(KEngine::KeyEvent{std::uint32_t(E), KEngine::KeyEvent::kPressed});
  EXPECT_EQ(p.left1, E);
  // One key serves one action, so binding E to the left takes it from the right, whose button
  // falls back to question marks.
  EXPECT_EQ(p.right1, kNoKey);
  EXPECT_EQ(Narrow(screen->BindingButton(1).Text()), "???");
  EXPECT_EQ(Narrow(screen->BindingButton(0).Text()), "E");
  // Unnamed keys are ignored; middle mouse and joystick buttons bind.
  screen->OnNotify(ControlsScreen::kFirstAction + 3, 0);
  // An ignored key must leave the capture open, so a single capture serves the whole loop.
  for (std::uint32_t ignored : {13u, 256u, 257u, 268u, 301u}) {
    screen->OnKey(KEngine::KeyEvent{ignored, KEngine::KeyEvent::kPressed});
    EXPECT_TRUE(screen->Capturing()) << ignored;
  }
  screen->OnKey(KEngine::KeyEvent{258, KEngine::KeyEvent::kPressed});
  // The key before this ended the capture, so the second slot needs a new one. Two captures in a
  // row settle both slots, whatever was bound before.
  screen->OnNotify(ControlsScreen::kFirstAction + 3, 0);
  screen->OnKey(KEngine::KeyEvent{309 + 4, KEngine::KeyEvent::kPressed});
  EXPECT_EQ(p.down1, 258);
  EXPECT_EQ(p.down2, 313);
  // 313 is 309 + 4 and reads as button 5 of joystick 2, as the shown number counts from one.
  EXPECT_EQ(Narrow(screen->BindingButton(3).Text()), "Mouse 3 or Joy 2-5");
}

TEST_F(MenuPagesTest, ControlsBackspaceClearsAndEscapeEndsTheCaptureWithoutClosing) {
  PlayerProfile& p = *currentProfile;
  auto* screen = OpenScreen<ControlsScreen>(nullptr);
  Settle();
  Click(screen->BindingButton(4));
  ASSERT_TRUE(screen->Capturing());
  PressKey(8);
  // Backspace empties both slots but goes on waiting for a key. Escape is what ends the capture.
  EXPECT_TRUE(screen->Capturing());
  EXPECT_EQ(p.attack1, kNoKey);
  EXPECT_EQ(p.attack2, kNoKey);
  EXPECT_EQ(Narrow(screen->BindingButton(4).Text()), "???");
  PressKey(27);
  // Gives a page that had begun to close the time to vanish, so the next check cannot pass too
  // early.
  Settle();
  EXPECT_FALSE(screen->Capturing());
  EXPECT_EQ(Find<ControlsScreen>(), screen) << "the Escape of the capture does not close the page";
  Click(screen->BackButton());
  Settle();
  EXPECT_EQ(Find<ControlsScreen>(), nullptr);
}

// What the options and controls pages change is on the disk once they close,
// so that a crash later in the run loses none of it.
TEST_F(MenuPagesTest, OptionsAndControlsSaveTheProfileWhenTheyClose) {
  PlayerProfile* ann = AddProfile(u"Ann");
  SelectProfile(ann);
  // Gives an empty text when there is no file, so the searches below fail with a plain message
  // instead of reading a missing file.
  const auto saved = [] {
    return std::filesystem::exists("Profiles/Ann.xml") ? fixtures::ReadFileBytes("Profiles/Ann.xml") : std::string();
  };
  {
    auto* screen = OpenScreen<OptionsScreen>(nullptr);
    Settle();
    Click(screen->DifficultyButton());
    EXPECT_FALSE(std::filesystem::exists("Profiles/Ann.xml")) << "saved before the page closed";
    Click(screen->BackButton());
    Settle();
    ASSERT_EQ(Find<OptionsScreen>(), nullptr);
    // One click leads from 0 to 1, and closing writes that value.
    EXPECT_NE(saved().find("difficulty = \"1\""), std::string::npos) << saved();
  }
  {
    auto* screen = OpenScreen<ControlsScreen>(nullptr);
    Settle();
    Click(screen->BindingButton(4));
    PressKey(8);  // Backspace clears the attack keys
    // Ends the capture first, because Back is disabled while one is running.
    PressKey(27);
    Settle();
    Click(screen->BackButton());
    Settle();
    ASSERT_EQ(Find<ControlsScreen>(), nullptr);
    EXPECT_NE(saved().find("attack1 = \"27\""), std::string::npos) << saved();
    EXPECT_NE(saved().find("attack2 = \"27\""), std::string::npos) << saved();
  }
}

// A profile file made read-only stays as it is when the options page closes,
// and the player is told on screen, as for any failed save.
TEST_F(MenuPagesTest, AReadOnlyProfileIsKeptWhenTheOptionsCloseAndThePlayerIsTold) {
  TakeProfileSaveFailure();  // a notice another test left
  PlayerProfile* ann = AddProfile(u"Ann");
  SelectProfile(ann);
  // The file has to exist before it can be made read-only, and its bytes are the measure for the
  // comparison later.
  ASSERT_TRUE(SaveProfiles());
  const std::string before = fixtures::ReadFileBytes("Profiles/Ann.xml");
  std::filesystem::permissions("Profiles/Ann.xml", std::filesystem::perms(0444));
  // A frame in which a pending notice would appear, so the zero below shows that none is left.
  Step(kDt);
  ASSERT_EQ(SaveNoticeTimeLeft(), 0.0f);

  auto* screen = OpenScreen<OptionsScreen>(nullptr);
  Settle();
  Click(screen->DifficultyButton());
  Click(screen->BackButton());
  Settle();
  ASSERT_EQ(Find<OptionsScreen>(), nullptr);
  // The change stays in memory although the file could not take it.
  EXPECT_EQ(currentProfile->difficulty, 1);
  EXPECT_EQ(fixtures::ReadFileBytes("Profiles/Ann.xml"), before);
  EXPECT_EQ(std::filesystem::status("Profiles/Ann.xml").permissions(), std::filesystem::perms(0444));
  EXPECT_GT(SaveNoticeTimeLeft(), 0.0f);
  // The log must give the reason from the file layer and also name the profile concerned.
  const std::string log = LogText();
  EXPECT_NE(log.find("Ann.xml' (replace failed: the file is read-only)."), std::string::npos) << log;
  EXPECT_NE(log.find("The profile 'Ann' could not be saved."), std::string::npos) << log;
  // Writable again, so that later writes or the clearing of the folder are not held up by this
  // file.
  std::filesystem::permissions("Profiles/Ann.xml", std::filesystem::perms(0644));
  // The notice is global and would otherwise still be running when the next test starts.
  HideSaveNotice();
}

}  // namespace
}  // namespace screens_test
