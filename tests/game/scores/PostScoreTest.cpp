// Posting against a score server of our own on the loopback interface, which
// decodes each record with the protocol's table and check character.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "game/core/Settings.h"
#include "game/scores/PostScore.h"
#include "game/scores/ScoreRecordCodec.h"
#include "kengine/core/Log.h"
#include "support/LoopbackHttpServer.h"

namespace fennicks::game {
namespace {

using test::LoopbackHttpServer;

// Each test points serverAddress at its own loopback server and posts; Received then undoes the
// posting steps in reverse: it strips the path, URL-decodes the data and unscrambles the record.
// SetUp fills in the path and timeout, so a test changes only what it is about.
class PostScoreTest : public testing::Test {
 protected:
  void SetUp() override {
    KEngine::StartLog("post.log");
    gameSettings.serverPath = "/hiscore/add.php";
    scorePostTimeoutMs = 2000;
  }
  // Puts back the global settings, the server address included. The timeout is a separate variable
  // outside GameSettings, so a test that changes it relies on the next SetUp to set 2000 again.
  void TearDown() override { gameSettings = GameSettings{}; }

  // Opened in binary so that "\r\n" reaches the searches unchanged on platforms that would
  // otherwise translate line ends.
  static std::string LogText() {
    std::ifstream in("post.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What the server makes of the one request it got.
  static std::optional<ScoreRecordFields> Received(LoopbackHttpServer& server, std::string* encoded = nullptr) {
    const auto requests = server.Requests();
    // No request and a repeated request both give nullopt, so a test that gets fields back has
    // also shown that exactly one request was sent.
    if (requests.size() != 1) return std::nullopt;
    const std::string prefix = "/hiscore/add.php?data=";
    const std::string& target = requests[0].target;
    // rfind with position 0 can match only at the start, which makes this a prefix test that does
    // not scan the rest of the target.
    if (target.rfind(prefix, 0) != 0) return std::nullopt;
    // Filled before decoding, so the raw text is available to the caller even when the record
    // turns out to be unreadable.
    if (encoded != nullptr) *encoded = target.substr(prefix.size());
    const auto data = UrlDecode(target.substr(prefix.size()));
    return data ? UnscrambleScoreRecord(*data) : std::nullopt;
  }
};

TEST_F(PostScoreTest, TheServerDecodesNamesWithSpacesAccentsAndLowBytes) {
  // The accented letters are single bytes above 0x7F, not UTF-8. The empty name checks that two
  // separators in a row still give three fields.
  for (const std::string name : {"Ann Lee", "J\xF6rg \xC9mile", "", "Zed99"}) {
    SCOPED_TRACE(name);
    LoopbackHttpServer server(200);
    gameSettings.serverAddress = server.Address();
    ASSERT_TRUE(PostScore(name, 48250, 0x00C0FFEE));
    std::string encoded;
    const auto fields = Received(server, &encoded);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, name);
    EXPECT_EQ(fields->score, 48250);
    EXPECT_EQ(fields->uid, 0x00C0FFEEu);
    // Only letters, digits and "%" with two upper-case hex digits travel.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      const char c = encoded[i];
      if (c == '%') {
        // The last valid index is size - 1, and both digits must lie within it. ASSERT leaves the
        // test here, before the reads below could run past the end. The size is at least 1 inside
        // the loop, so the subtraction cannot wrap.
        ASSERT_LE(i + 2, encoded.size() - 1);
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) && !std::islower(encoded[i + 1]) &&
                    std::isxdigit(static_cast<unsigned char>(encoded[i + 2])) && !std::islower(encoded[i + 2]));
        // Skips the two digits; the loop's own increment then moves on to the next character.
        i += 2;
      } else {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
      }
    }
  }
}

TEST_F(PostScoreTest, ScrambledBytesBelowSixteenTravelAsTwoDigits) {
  // Bytes that scramble to 0x00-0x0F: index i with (i * 167 + 91) mod 256 < 16.
  std::string low;
  for (int i = 0; i < 256; ++i) {
    // i is the table index and i - 128 the signed byte it belongs to. Index 211 gives 211 * 167 +
    // 91 = 35328, which is 0 mod 256, so byte 83 ('S') is one of those collected. The field
    // separator 0x1E and the zero byte (index 128) are kept out of the name.
    if (((i * 167 + 91) & 0xFF) < 16 && i - 128 != '\x1E' && i != 128) low += static_cast<char>(i - 128);
  }
  ASSERT_FALSE(low.empty());
  LoopbackHttpServer server(200);
  gameSettings.serverAddress = server.Address();
  ASSERT_TRUE(PostScore(low, 7, 1));
  std::string encoded;
  const auto fields = Received(server, &encoded);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->name, low);
  // With a single digit a byte such as 0x05 would travel as "%5", and no "%0" would appear.
  EXPECT_NE(encoded.find("%0"), std::string::npos);
}

TEST_F(PostScoreTest, FailuresAreNotCountedAsPosted) {
  {
    SCOPED_TRACE("unreachable");
    // Nothing listens on this port, so the post fails while connecting or sending and not on an
    // answer.
    gameSettings.serverAddress = "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
    EXPECT_FALSE(PostScore("Ann", 10, 2));
    EXPECT_NE(LogText().find("\r\nCannot post score record. Failed to send data.\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("error status");
    LoopbackHttpServer server(500);
    gameSettings.serverAddress = server.Address();
    // Delivery alone is not success: the request arrives in full, and the status 500 still makes
    // the result false.
    EXPECT_FALSE(PostScore("Ann", 10, 2));
    EXPECT_TRUE(Received(server));  // the request did arrive
  }
  {
    SCOPED_TRACE("bad server name");
    // The space makes this an unusable host name. The log line quotes the name as it was set.
    gameSettings.serverAddress = "bad host";
    EXPECT_FALSE(PostScore("Ann", 10, 2));
    EXPECT_NE(LogText().find("\r\nCannot connect to 'bad host' to post score record.\r\n"), std::string::npos);
  }
}

TEST_F(PostScoreTest, AServerThatNeverAnswersCannotHoldTheGame) {
  LoopbackHttpServer server(0);
  gameSettings.serverAddress = server.Address();
  scorePostTimeoutMs = 200;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(PostScore("Ann", 10, 2));
  // The limit is far above the 200 ms timeout, so a slow machine does not fail the test, while a
  // wait without a timeout still would.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The request did go out, so the false above comes from the missing answer and not from a failed
  // connection.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The post on its own thread: the same outcomes, handed back when asked for,
// with their log line written then, on the asking thread.
TEST_F(PostScoreTest, APostInTheBackgroundGivesTheSameOutcomesLater) {
  // Polls until there is a result or 10 s have passed. An empty optional after the deadline
  // matches neither expected outcome, so a post that hangs fails the test instead of blocking it.
  const auto await = [](ScorePost& post) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<bool> result;
    // The condition asks whether the optional holds a value, not what the value is: a result of
    // false ends the loop just as true does.
    while (!(result = post.Result()) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return result;
  };
  {
    LoopbackHttpServer server(200);
    gameSettings.serverAddress = server.Address();
    ScorePost post("Ann Lee", 48250, 0x00C0FFEE);
    EXPECT_EQ(await(post), std::optional<bool>(true));
    // Asking does not use the result up; a second call must give the same answer.
    EXPECT_EQ(post.Result(), std::optional<bool>(true)) << "asked again";
    const auto fields = Received(server);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, "Ann Lee");
    EXPECT_EQ(fields->score, 48250);
  }
  {
    LoopbackHttpServer server(503);
    gameSettings.serverAddress = server.Address();
    ScorePost post("Ann", 10, 2);
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Gives the posting thread time to receive the 503. Without this pause the log could lack the
    // line merely because the answer had not come yet, and the next check would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(LogText().find("answered 503"), std::string::npos) << "logged off the game's thread";
    EXPECT_EQ(await(post), std::optional<bool>(false));
    EXPECT_NE(LogText().find("\r\nCannot post score record. The server answered 503.\r\n"), std::string::npos);
  }
  {
    gameSettings.serverAddress = "bad host";
    ScorePost post("Ann", 10, 2);
    EXPECT_EQ(await(post), std::optional<bool>(false));
    EXPECT_NE(LogText().find("\r\nCannot connect to 'bad host' to post score record.\r\n"), std::string::npos);
  }
}

// A server that never answers: starting the post does not wait, nor does
// giving it up, whatever the timeouts.
TEST_F(PostScoreTest, APostInTheBackgroundNeverHoldsTheCaller) {
  LoopbackHttpServer server(0);
  gameSettings.serverAddress = server.Address();
  // Far longer than the limits of 500 ms and 1 s below, so a constructor or destructor that waited
  // for the timeout would be noticed.
  scorePostTimeoutMs = 10000;
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto post = std::make_unique<ScorePost>("Ann", 10, 2);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int i = 0; i < 20; ++i) {
    // This tests for an empty optional, meaning "not known yet"; a finished post that failed would
    // hold false and count as a result here.
    EXPECT_FALSE(post->Result());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  start = Clock::now();
  // Destroys the post while its request is still unanswered; the time measured is that of the
  // destructor.
  post.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(PostScoreTest, ANameTooLongForTheRequestIsRefusedUnsent) {
  LoopbackHttpServer server(200);
  gameSettings.serverAddress = server.Address();
  // 1400 accented letters need 4200 encoded characters.
  EXPECT_FALSE(PostScore(std::string(1400, '\xE9'), 10, 2));
  // Has to come before the second post, which reaches the same server and would add a request.
  EXPECT_TRUE(server.Requests().empty());
  // 1000 of them still fit.
  EXPECT_TRUE(PostScore(std::string(1000, '\xE9'), 10, 2));
}

}  // namespace
}  // namespace fennicks::game
