// The new-profile dialog: the name rule, what the name box takes, the layout,
// the difficulty and character choices, and what OK, Enter, Quit and Cancel
// do to the profiles on a first run and from the profiles screen.
#include <filesystem>
#include <string>

#include "ScreenWorld.h"
#include "fixtures/fs/PakWriter.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"

namespace screens_test {
namespace {

using namespace fennicks::game;
using KEngine::KUString;

// Opens the dialog and lets it settle, so each test starts with a dialog that already takes input.
class NewProfileTest : public ScreenWorld {
 protected:
  NewProfileScreen* Open(bool firstRun, Screen* opener = nullptr) {
    auto* s = OpenScreen<NewProfileScreen>(opener, firstRun);
    Settle();
    return s;
  }
};

// Tests the rule itself, apart from the box's own filter on typed characters.
TEST_F(NewProfileTest, TheNameRuleTakesLettersOfTheCodePageDigitsAndUnderscoresAndRefusesTakenNames) {
  PlayerProfile* taken = NewProfile(currentProfile, false);
  taken->name = KUString(u"Taken");
  NewProfileScreen* s = Open(false);
  // A digit may not come first, and a taken name is refused in any mix of cases. Letters are ASCII
  // or Cyrillic ones, so é fails although it is a letter.
  struct Case {
    const char16_t* name;
    bool valid;
  } cases[] = {
      {u"Hollis", true},    {u"_abc", true},       {u"ab_1", true},        {u"x", true},
      {u"", false},         {u"1abc", false},      {u"ab-c", false},       {u"a b", false},
      {u"Taken", false},    {u"tAKEN", false},     {u"Taken2", true},      {u"Вася", true},
      {u"Ёжик_2", true},    {u"_Мурка", true},     {u"9Вася", false},      {u"é", false},
      {u"a\u2116", false},  // the numero sign is in the code page but no letter
  };
  for (const Case& c : cases) {
    // Setting the text directly gets past the filter for typing, so names that could not be typed
    // reach the rule too.
    s->NameEdit().SetText(KUString(c.name));
    EXPECT_EQ(s->ValidateName(), c.valid) << std::u16string(c.name).size();
    // The button follows the rule in a frame update, so it is only right after a step.
    Step(kDt);
    EXPECT_EQ(s->OkButton().IsEnabled(), c.valid);
  }
}

// The box drops some characters as they are typed, while others, such as the space, get in and
// only make the name invalid.
TEST_F(NewProfileTest, TheNameBoxTakesTwelveCharactersAndOnlyCodePageLettersAboveAscii) {
  NewProfileScreen* s = Open(true);
  ASSERT_EQ(KEngine::guiState.focused, &s->NameEdit());
  Type(u"Ж\u00e9 b");  // é is no letter of the code page
  EXPECT_EQ(std::u16string(s->NameEdit().Text().View()), u"Ж b");
  EXPECT_FALSE(s->OkButton().IsEnabled());  // the space makes it invalid
  s->NameEdit().SetText(KUString());
  s->NameEdit().SetCaret(0);
  // Thirteen letters are typed and the last one, m, is dropped.
  Type(u"abcdefghijklm");
  EXPECT_EQ(std::u16string(s->NameEdit().Text().View()), u"abcdefghijkl");
}

TEST_F(NewProfileTest, TheDialogIsLaidOutFromItsWidthAndTheTallestNote) {
  NewProfileScreen* s = Open(true);
  // Notes at scale 0.6 of a 16-high font: 10 high; 320 + 10.
  EXPECT_EQ(s->Width(), 400);
  EXPECT_EQ(s->Height(), 330);
  EXPECT_EQ(s->X(), 333);  // trunc(2 x 800 / 3 - 200)
  EXPECT_EQ(s->Y(), 210);  // trunc(5 x 600 / 8 - 165)
  // The two buttons of 110 have 60 before, between and after them: 60 + 110 + 60 = 230, and 230 +
  // 110 + 60 = 400.
  EXPECT_EQ(s->OkButton().X(), 60);
  EXPECT_EQ(s->OkButton().Y(), 285);
  EXPECT_EQ(s->OkButton().Width(), 110);
  EXPECT_EQ(s->BackButton().X(), 230);
  EXPECT_EQ(std::u16string(s->BackButton().Text().View()), u"Quit");
  EXPECT_EQ(s->Arrow(0).X(), 40);
  // Mirrors the left arrow: 330 + 30 = 360, which leaves the same 40 at the right edge.
  EXPECT_EQ(s->Arrow(1).X(), 330);
  EXPECT_EQ(s->Arrow(1).Width(), 30);
  // "Quick on his feet." is 18 x 8 x 0.6 = 86.4 wide, centred.
  EXPECT_EQ(s->Notes(0).X(), (400 - 86) / 2);
  EXPECT_EQ(s->Notes(0).Y(), 250);
  NewProfileScreen* other = OpenScreen<NewProfileScreen>(nullptr, false);
  EXPECT_EQ(std::u16string(other->BackButton().Text().View()), u"Cancel");
}

TEST_F(NewProfileTest, ArrowsTurnTheSelectorAroundAndTheNotesAndBackdropFollow) {
  NewProfileScreen* s = Open(false);
  // The selector starts at 0. Arrow 0 steps back, so the first click wraps to 3, and arrow 1 steps
  // forward, so the fourth click wraps from 3 to 0.
  struct Step_ {
    int arrow, index;
  } steps[] = {{0, 3}, {0, 2}, {1, 3}, {1, 0}, {1, 1}};
  for (const Step_& st : steps) {
    Click(s->Arrow(st.arrow));
    EXPECT_EQ(s->Selector().index, st.index);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->Notes(i).IsVisible(), i == st.index);
    EXPECT_EQ(backdropCharacter, st.index);
  }
  std::vector<std::u16string> names;
  for (int i = 0; i < 4; ++i) {
    // The name is read before each click, so the first is the starting choice and the fourth shows
    // that the round has closed.
    names.push_back(std::u16string(s->DifficultyButton().Text().View()));
    Click(s->DifficultyButton());
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Normal", u"Hard", u"Easy", u"Normal"}));
  s->Close();
  Settle();
  EXPECT_EQ(backdropCharacter, -1);
}

TEST_F(NewProfileTest, OkOnAFirstRunReplacesTheGuestWithTheNewProfile) {
  PlayerProfile* guest = currentProfile;
  // A marker on the guest, looked for later in the new profile.
  guest->width = 1024;
  NewProfileScreen* s = Open(true);
  Type(u"Rudy_1");
  // Two steps forward turn character 0 into 2, and one click on the difficulty turns Normal, 1,
  // into Hard, 2.
  Click(s->Arrow(1));
  Click(s->Arrow(1));
  Click(s->DifficultyButton());
  Click(s->OkButton());
  // The guest is not in the list, so the new profile is its only entry.
  ASSERT_EQ(profileList.size(), 1u);
  PlayerProfile& p = profileList.front();
  EXPECT_EQ(currentProfile, &p);
  EXPECT_FALSE(p.guest);
  EXPECT_EQ(std::u16string(p.name.View()), u"Rudy_1");
  EXPECT_EQ(p.favouriteCharacter, 2);
  EXPECT_EQ(p.difficulty, 2);
  EXPECT_EQ(p.width, 1024);  // options come from the guest
  EXPECT_FALSE(KEngine::quitRequested);
  // On the disk at once, not only when the game ends.
  ASSERT_TRUE(std::filesystem::exists("Profiles/Rudy_1.xml"));
  const std::string file = fixtures::ReadFileBytes("Profiles/Rudy_1.xml");
  EXPECT_NE(file.find("favouriteCharacter=\"2\""), std::string::npos) << file;
  Settle();
  EXPECT_EQ(Find<NewProfileScreen>(), nullptr);
}

TEST_F(NewProfileTest, QuitOrEscapeOnAFirstRunEndsTheProgramWithoutAProfile) {
  for (bool escape : {false, true}) {
    // The flag is global, so it is cleared before each way out is tried. Otherwise the second pass
    // could succeed on the first one's request.
    KEngine::quitRequested = false;
    NewProfileScreen* s = Open(true);
    if (escape) PressKey(27);
    else Click(s->BackButton());
    EXPECT_TRUE(KEngine::quitRequested);
    EXPECT_TRUE(profileList.empty());
    EXPECT_TRUE(currentProfile->guest);
    KEngine::quitRequested = false;
    Settle();
  }
}

TEST_F(NewProfileTest, FromTheProfilesScreenOkAddsAProfileThatIsNotCurrentAndReportsIt) {
  // Stands in for the profiles screen and keeps each notification it gets as a pair of id and
  // code.
  struct Owner : Screen {
    Owner() : Screen(nullptr, false) {}
    void OnNotify(std::uint32_t id, std::uint32_t code) override { got.emplace_back(id, code); }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
  };
  PlayerProfile* first = NewProfile(currentProfile, false);
  first->name = KUString(u"First");
  SelectProfile(first);
  Owner* owner = OpenScreen<Owner>();
  Settle();
  auto* s = OpenScreen<NewProfileScreen>(owner, false);
  // The dialog reports under this id, and the listener is the one that receives it.
  s->SetCommandId(0xF0A);
  s->SetListener(owner);
  Settle();
  Type(u"Second");
  // Losing the focus after an edit creates nothing; Enter does.
  s->NameEdit().SetFocus(false);
  Step(kDt);
  EXPECT_EQ(profileList.size(), 1u);
  s->NameEdit().SetFocus(true);
  PressKey(0x0D);
  ASSERT_EQ(profileList.size(), 2u);
  // Unlike on a first run, the new profile is only added and the selection stays as it was.
  EXPECT_EQ(currentProfile, first);
  EXPECT_EQ(std::u16string(profileList.back().name.View()), u"Second");
  // Exactly one report, whose code 1 is the new profile's index in the list.
  EXPECT_EQ(owner->got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0xF0A, 1}}));
  Settle();
  // Cancel reports nothing.
  auto* again = OpenScreen<NewProfileScreen>(owner, false);
  again->SetCommandId(0xF0A);
  again->SetListener(owner);
  Settle();
  Click(again->BackButton());
  Settle();
  // Still the single report from before, so cancelling sent nothing.
  EXPECT_EQ(owner->got.size(), 1u);
  EXPECT_EQ(profileList.size(), 2u);
}

}  // namespace
}  // namespace screens_test
