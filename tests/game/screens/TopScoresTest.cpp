// The top-score table's layout, its highlighted place and the post button,
// posting to a score server of our own on the loopback interface.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "ScreenWorld.h"
#include "game/core/Settings.h"
#include "game/scores/PostScore.h"
#include "game/scores/ScoreRecordCodec.h"
#include "game/screens/MenuScreenOpeners.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/ScreenOpeners.h"
#include "game/screens/TopScoresScreen.h"
#include "support/LoopbackHttpServer.h"

namespace screens_test {
namespace {

using namespace fennicks::game;
using fennicks::test::LoopbackHttpServer;
using KEngine::KString;
using KEngine::KUString;

// Runs the real TopScoresScreen over a global table of five filled places, of which only the first
// three have a score above zero. SetUp fills the table, Open brings up the screen and lets its
// fade end, and the tests then read its widgets or drive it with real clicks and keys. Tests that
// post point gameSettings at their own server before Open. A post finishes over later frames, so
// AwaitPost keeps stepping the interface until the screen stops posting. Once a screen has closed
// it has deleted itself, so tests look for it with Find and leave the old pointer alone.
class TopScoresTest : public ScreenWorld {
 protected:
  void SetUp() override {
    ScreenWorld::SetUp();
    // The table is global and outlives a test, so it is cleared first; the places from 5 on then
    // hold no entry.
    topScores = {};
    topScores[0] = {0x11, KUString(u"Ann"), 9000};
    topScores[1] = {0x22, KUString(u"\u0416\u043E L"), 4500};
    topScores[2] = {0x33, KUString(u"Cy"), 120};
    topScores[3] = {0x44, KUString(u"Gone"), 0};  // empty
    topScores[4] = {0x55, KUString(u"Neg"), -3};  // empty
    // Two seconds is well inside the ten AwaitPost allows, so a post that times out still ends
    // within the wait.
    scorePostTimeoutMs = 2000;
  }
  void TearDown() override {
    topScores = {};
    ScreenWorld::TearDown();
  }
  // The place counts from 0, so 1 is the second row, and -1 highlights none. Settling matters
  // because a screen takes input only once it has fully faded in.
  TopScoresScreen* Open(std::int32_t place) {
    auto* screen = OpenScreen<TopScoresScreen>(nullptr, place);
    Settle();
    return screen;
  }
  // Cuts each UTF-16 unit down to one char, which is exact for the digits, dots and dashes it is
  // used on. Names hold Cyrillic and are compared as UTF-16 instead.
  static std::string Narrow(const KUString& s) { return std::string(s.View().begin(), s.View().end()); }
  // Frames go on while the server answers; the outcome comes in one of them.
  static void AwaitPost(TopScoresScreen* screen) {
    // The limit is real time, while each Step moves the interface by 1/16 s however long the turn
    // took.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen->Posting() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      Step(kDt);
    }
    // A failed ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_FALSE(screen->Posting());
  }
};

TEST_F(TopScoresTest, RowsShowTheTableWithDashesForEmptyPlaces) {
  TopScoresScreen* screen = Open(-1);
  EXPECT_EQ(screen->Width(), 400);
  EXPECT_EQ(screen->Height(), 360);
  struct Header {
    std::int32_t x, width;
    KUString text;
  };
  // The columns meet without gaps and fill the width: 0 + 40 = 40, 40 + 220 = 260, 260 + 140 =
  // 400.
  const Header headers[3] = {{0, 40, KUString(u"N")},
                             {40, 220, KUString::GetLocal(KString("SC_PLAYER"))},
                             {260, 140, KUString::GetLocal(KString("SC_SCORE"))}};
  for (int c = 0; c < 3; ++c) {
    const auto& label = screen->Header(c);
    EXPECT_EQ(label.X(), headers[c].x);
    EXPECT_EQ(label.Y(), 10);
    EXPECT_EQ(label.Width(), headers[c].width);
    EXPECT_EQ(label.Height(), 30);
    EXPECT_EQ(label.Text().View(), headers[c].text.View());
    EXPECT_EQ(label.Font(), Font("Title"));
  }
  // Places 3 and 4 have names but scores of 0 and -3, so the score decides whether a place counts
  // as empty.
  const std::u16string_view names[10] = {u"Ann",     u"\u0416\u043E L", u"Cy",      u"-------", u"-------",
                                         u"-------", u"-------",         u"-------", u"-------", u"-------"};
  const char* scores[10] = {"9000", "4500", "120", "---", "---", "---", "---", "---", "---", "---"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Rows start 25 apart, from 40 for place 0 to 265 for place 9, which is less than the 30
    // height of a score label.
    EXPECT_EQ(screen->NumberLabel(i).Y(), 40 + 25 * i);
    EXPECT_EQ(screen->NameLabel(i).X(), 40);
    EXPECT_EQ(screen->ScoreLabel(i).X(), 260);
    EXPECT_EQ(screen->ScoreLabel(i).Height(), 30);
    EXPECT_EQ(Narrow(screen->NumberLabel(i).Text()), std::to_string(i + 1) + ".");
    EXPECT_EQ(screen->NameLabel(i).Text().View(), names[i]);
    EXPECT_EQ(Narrow(screen->ScoreLabel(i).Text()), scores[i]);
    EXPECT_EQ(screen->NameLabel(i).Font(), Font("Normal"));
    EXPECT_FLOAT_EQ(screen->NameLabel(i).Style().r, 0.75f);
    EXPECT_FLOAT_EQ(screen->NameLabel(i).Style().scale, 0.8f);
  }
  // Posting not allowed: no post button; Back centred 40 above the bottom.
  EXPECT_FALSE(screen->HasPostButton());
  EXPECT_EQ(screen->BackButton().X(), (400 - screen->BackButton().Width()) / 2);
  EXPECT_EQ(screen->BackButton().Y(), 320);
}

TEST_F(TopScoresTest, TheHighlightedPlaceIsWhiteInTheTitleFontAndCanBePosted) {
  gameSettings.postScores = true;
  TopScoresScreen* screen = Open(1);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(screen->ScoreLabel(i).Font(), Font(i == 1 ? "Title" : "Normal"));
    EXPECT_FLOAT_EQ(screen->ScoreLabel(i).Style().g, i == 1 ? 1.0f : 0.75f);
    EXPECT_FLOAT_EQ(screen->ScoreLabel(i).Style().a, 1.0f);
  }
  MenuButton& post = screen->PostButton();
  EXPECT_TRUE(post.IsEnabled());
  EXPECT_FLOAT_EQ(post.markColour.r, 1.0f);
  EXPECT_FLOAT_EQ(post.markColour.g, 1.0f);
  // Both buttons share the larger width; half = 190.
  const std::int32_t bw = post.Width();
  EXPECT_EQ(screen->BackButton().Width(), bw);
  EXPECT_EQ(post.Height(), 30);
  // Each button is centred in its own 190 wide half, 10 in from the side. With a width of 120,
  // Back is at 35 + 10 = 45 and Post at 400 - 155 - 10 = 235, which leaves 45 on the right as
  // well.
  EXPECT_EQ(screen->BackButton().X(), (190 - bw) / 2 + 10);
  EXPECT_EQ(post.X(), 400 - (190 + bw) / 2 - 10);
  EXPECT_EQ(post.Y(), 320);
  // The pulse keeps the scale between 0.9 and 1 while the button is enabled.
  for (int i = 0; i < 20; ++i) {
    Step(kDt);
    EXPECT_GE(post.Scale(), 0.9f - 1e-5f);
    EXPECT_LE(post.Scale(), 1.0f + 1e-5f);
  }
  // A relayout keeps the two buttons apart.
  screen->OnLayout();
  // Alone, Back sits in the middle at (400 - bw) / 2; with a post button present, a relayout must
  // not move it there.
  EXPECT_EQ(screen->BackButton().X(), (190 - bw) / 2 + 10);
}

TEST_F(TopScoresTest, WithoutAHighlightThePostButtonIsDisabledAndPostsNothing) {
  LoopbackHttpServer server(200);
  gameSettings.postScores = true;
  gameSettings.serverAddress = server.Address();
  TopScoresScreen* screen = Open(-1);
  EXPECT_FALSE(screen->PostButton().IsEnabled());
  const float scale = screen->PostButton().Scale();
  Steps(5, kDt);
  EXPECT_FLOAT_EQ(screen->PostButton().Scale(), scale) << "no pulse while disabled";
  // The command goes straight to the screen, past the disabled button, so the screen itself has to
  // refuse when no place is highlighted.
  screen->OnNotify(TopScoresScreen::kPostCommand, 0);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TopScoresTest, ASuccessfulPostSendsTheEntryAndDisablesTheButton) {
  LoopbackHttpServer server(200);
  gameSettings.postScores = true;
  gameSettings.serverAddress = server.Address();
  gameSettings.serverPath = "/post";
  TopScoresScreen* screen = Open(1);
  Click(screen->PostButton());
  AwaitPost(screen);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // rfind with position 0 matches only at the start, so this is a prefix test. The prefix is 11
  // characters long, hence the substr(11) below.
  ASSERT_EQ(requests[0].target.rfind("/post?data=", 0), 0u);
  const auto data = UrlDecode(requests[0].target.substr(11));
  ASSERT_TRUE(data);
  const auto fields = UnscrambleScoreRecord(*data);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->name, "\xC6\xEE L");  // windows-1251: Zhe 0xC6, o 0xEE
  EXPECT_EQ(fields->score, 4500);
  EXPECT_EQ(fields->uid, 0x22u);
  EXPECT_FALSE(screen->PostButton().IsEnabled());
  EXPECT_FLOAT_EQ(screen->PostButton().markColour.g, 0.0f);
  EXPECT_EQ(Find<MessageDialog>(), nullptr);
}

TEST_F(TopScoresTest, AFailedPostShowsTheMessageAndCanBeTriedAgain) {
  LoopbackHttpServer server(500);
  gameSettings.postScores = true;
  gameSettings.serverAddress = server.Address();
  TopScoresScreen* screen = Open(0);
  Click(screen->PostButton());
  EXPECT_EQ(Find<MessageDialog>(), nullptr) << "the outcome comes in a later frame";
  AwaitPost(screen);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(screen->PostButton().IsEnabled());
  MessageDialog* box = Find<MessageDialog>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Title().View(), KUString::GetLocal(KString("SC_CANTPOST_TITLE")).View());
  EXPECT_FALSE(box->Button(1).Parent()) << "OK only";
  // The box must finish fading in before it takes the click. The second Settle covers its fade out
  // and the return of the score screen.
  Settle();
  Click(box->Button(0));
  Settle();
  EXPECT_EQ(Find<MessageDialog>(), nullptr);
  EXPECT_EQ(screen->State(), kShown);
  Click(screen->PostButton());
  AwaitPost(screen);
  // The server keeps counting from the first attempt: one failed post and one retry make 2.
  EXPECT_EQ(server.Requests().size(), 2u);
}

// A server that takes the request and never answers: the screen goes on with
// its frames and takes Escape, and closing it gives the post up at once.
TEST_F(TopScoresTest, AServerThatNeverAnswersLeavesTheScreenRunning) {
  LoopbackHttpServer server(0);
  gameSettings.postScores = true;
  gameSettings.serverAddress = server.Address();
  // Longer than every limit checked below, so running into the timeout cannot make the test pass.
  scorePostTimeoutMs = 10000;
  TopScoresScreen* screen = Open(0);
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  Click(screen->PostButton());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "the click waited for the server";
  // The pauses alone add up to 50 x 5 = 250 ms, far short of the timeout, so the post must still
  // be pending afterwards.
  for (int i = 0; i < 50; ++i) {
    const auto frame = Clock::now();
    Step(kDt);
    ASSERT_LT(Clock::now() - frame, std::chrono::milliseconds(500)) << "frame " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(screen->Posting());
  Click(screen->PostButton());  // a second press while waiting sends nothing more
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Find<MessageDialog>(), nullptr);

  start = Clock::now();
  PressKey(27);  // Escape
  // The closing fade ends with the screen deleting itself, so screen must not be used from here
  // on.
  Settle();
  EXPECT_EQ(Find<TopScoresScreen>(), nullptr);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "closing waited for the server";
}

TEST_F(TopScoresTest, TheOpenerTableOpensTheScreenAtThePlaceGiven) {
  RegisterMenuScreenOpeners();
  ASSERT_TRUE(screenOpeners.topScores);
  screenOpeners.topScores(nullptr, 2);
  auto* screen = Find<TopScoresScreen>();
  ASSERT_NE(screen, nullptr);
  // Checked before any frame has run: the place is set as soon as the screen is opened.
  EXPECT_EQ(screen->Highlighted(), 2);
  // Framed screens ignore Escape until they are fully shown, so the fade has to end before the key
  // is pressed.
  Settle();
  PressKey(27);
  Settle();
  EXPECT_EQ(Find<TopScoresScreen>(), nullptr);
}

}  // namespace
}  // namespace screens_test
