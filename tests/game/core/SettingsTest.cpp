/*
 * Checks how LoadSettings turns XML text into a GameSettings: which elements and attributes it
 * reads, what stays at its default, what makes it return false, and which values it refuses or
 * clamps. Tests pass XML through the fixture's Load, which writes a file and parses it into one
 * shared settings object, then compare fields and, for bad values, the log text. The last test
 * takes the same settings from a pak instead of a loose file.
 */
#include <string>

#include "CoreFixture.h"
#include "game/core/Settings.h"

namespace {

using namespace fennicks::game;

class SettingsTest : public CoreTest {
 protected:
  // Overwrites the file and parses it into the same settings_, so a second call in one test also
  // shows what a load does with values left by the previous one.
  bool Load(const std::string& xml) {
    Write("Data/Settings.xml", xml);
    return LoadSettings(settings_, kSettingsFile);
  }
  // GoogleTest builds a new fixture for each test, so this carries over between loads within a
  // test but not between tests.
  GameSettings settings_;
};

TEST_F(SettingsTest, AFullFileFillsEveryField) {
  // The adjacent literals join into one string, so the XML has no line breaks. A \x escape takes
  // in all hex digits that follow it, so the characters after \xA9 and \xEE must not be hex
  // digits; here they are a space and a quote.
  ASSERT_TRUE(Load(
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
      "<Settings>"
      "<PostScores allow='1' address='scores.example' path='/post.php'/>"
      "<Info version='Version 1.2' copyright='\xA9 2007 \xCA\xEE'/>"
      "<Difficulty easyFactor='0.25' hardFactor='3'/>"
      "<Intros noMusic='5'>"
      "  <BuiltIn name='Logo'/><Movie name='skipped'/>"
      "  <Image name='Splash.tga'><BackColor r='0'/></Image>"
      "  <Flash name='Intro.swf'><BackColor r='300' g='127.5' b='-4'/></Flash>"
      "</Intros>"
      "<Logotypes><Image name='L1.tga' x='10' y='-20' invertAxisX='1' invertAxisY='2'/><Text name='no'/>"
      "  <Image name='L2.tga'/></Logotypes>"
      "<Unknown/>"
      "</Settings>"));
  EXPECT_TRUE(settings_.postScores);
  EXPECT_EQ(settings_.serverAddress, "scores.example");
  EXPECT_EQ(settings_.serverPath, "/post.php");
  EXPECT_EQ(settings_.version.View(), u"Version 1.2");
  EXPECT_EQ(settings_.copyright.View(), u"\u00A9 2007 \u041A\u043E");  // windows-1251 to wide
  EXPECT_EQ(settings_.easyFactor, 0.25f);
  // The XML gives no normFactor, so this is the default, while its two neighbours come from the
  // file.
  EXPECT_EQ(settings_.normFactor, 1.0f);
  EXPECT_EQ(settings_.hardFactor, 3.0f);
  // noMusic='5' counts as true, unlike allow and the invertAxis flags, where 2 is false.
  EXPECT_TRUE(settings_.noMusic);
  // Movie is skipped without failing the load, so three of the four children remain, in file
  // order.
  ASSERT_EQ(settings_.intros.size(), 3u);
  EXPECT_EQ(settings_.intros[0].kind, IntroItemKind::BuiltIn);
  EXPECT_EQ(settings_.intros[0].name, "Logo");
  // An intro without a BackColor stays opaque white.
  const float white[4] = {1, 1, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(settings_.intros[0].backColor[i], white[i]);
  EXPECT_EQ(settings_.intros[1].kind, IntroItemKind::Image);
  // Only r is given, as 0; the missing g and b keep their 1.
  const float cyan[4] = {0, 1, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(settings_.intros[1].backColor[i], cyan[i]);
  EXPECT_EQ(settings_.intros[2].kind, IntroItemKind::Flash);
  // Channels are divided by 255 and held to 0-1: 300 gives 1, 127.5 gives 0.5 and -4 gives 0.
  // Alpha stays 1.
  const float clamped[4] = {1, 0.5f, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(settings_.intros[2].backColor[i], clamped[i]);
  ASSERT_EQ(settings_.logotypes.size(), 2u);
  EXPECT_EQ(settings_.logotypes[0].name, "L1.tga");
  EXPECT_EQ(settings_.logotypes[0].x, 10);
  EXPECT_EQ(settings_.logotypes[0].y, -20);
  EXPECT_TRUE(settings_.logotypes[0].invertAxisX);
  EXPECT_FALSE(settings_.logotypes[0].invertAxisY);  // only 1 is true
  EXPECT_EQ(settings_.logotypes[1].x, 0);
  EXPECT_FALSE(settings_.logotypes[1].invertAxisX);
}

TEST_F(SettingsTest, DefaultsAndWhatMakesTheFileFail) {
  const struct {
    const char* xml;  // null: no file
    bool ok;
    // Checked even when the load fails: with allow='1' but no path or address, the flag is already
    // set when false is returned.
    bool postScores;
    // Items left after the load. The nameless Flash stops parsing, so image 'a' is kept and 'b' is
    // never reached, giving 1.
    std::size_t intros;
  } cases[] = {
      {"<Settings/>", true, false, 0},
      {"<Settings><PostScores allow='2'/></Settings>", true, false, 0},
      {"<Settings><PostScores/></Settings>", true, false, 0},
      {"<Settings><PostScores allow='1' address='a'/></Settings>", false, true, 0},
      {"<Settings><PostScores allow='1' path='p'/></Settings>", false, true, 0},
      {"<Settings><Intros><Image name='a'/><Flash/><Image name='b'/></Intros></Settings>", false, false, 1},
      {"<Settings><Logotypes><Image x='1'/></Logotypes></Settings>", false, false, 0},
      {"<Config/>", false, false, 0},
      {"<Settings>", false, false, 0},
      {"", false, false, 0},
      {nullptr, false, false, 0},
  };
  for (const auto& c : cases) {
    // Without this, the null case would read the XML written by the case before it.
    std::filesystem::remove("Data/Settings.xml");
    settings_.intros.push_back({});  // anything left from before goes
    settings_.easyFactor = 9.0f;
    // A null pointer must not reach Load, since building a std::string from it is undefined.
    const bool ok = c.xml ? Load(c.xml) : LoadSettings(settings_, kSettingsFile);
    const char* what = c.xml ? c.xml : "no file";
    EXPECT_EQ(ok, c.ok) << what;
    EXPECT_EQ(settings_.postScores, c.postScores) << what;
    EXPECT_EQ(settings_.intros.size(), c.intros) << what;
    // The 9 set above must be gone even when the file is missing or malformed, so defaults are
    // restored on failure too.
    EXPECT_EQ(settings_.easyFactor, 0.5f) << what;
    EXPECT_EQ(settings_.normFactor, 1.0f) << what;
    EXPECT_EQ(settings_.hardFactor, 2.0f) << what;
    EXPECT_FALSE(settings_.noMusic) << what;
  }
}

// Hand-edited values the game cannot use are refused (the default stays) or
// clamped, and each leaves a line in the log.
TEST_F(SettingsTest, OutOfRangeValuesAreRefusedOrClampedWithALogLine) {
  const struct {
    const char* factor;  // the text of hardFactor
    float expected;
    // NaN, zero and negatives keep the default 2, while positive values are clamped to 0.01-100,
    // both ends included. 1e40 overflows float to infinity, yet still counts as too large and
    // becomes 100.
    const char* logged;  // null: nothing is logged
  } factors[] = {
      {"3", 3.0f, nullptr},
      {"0.01", 0.01f, nullptr},
      {"100", 100.0f, nullptr},
      {"NaN", 2.0f, "LoadSettings(): hardFactor nan is not a positive number; keeping 2.\n"},
      {"-1", 2.0f, "LoadSettings(): hardFactor -1 is not a positive number; keeping 2.\n"},
      {"0", 2.0f, "LoadSettings(): hardFactor 0 is not a positive number; keeping 2.\n"},
      {"1e30", 100.0f, "LoadSettings(): hardFactor 1e+30 is out of range; using 100.\n"},
      {"1e40", 100.0f, "LoadSettings(): hardFactor inf is out of range; using 100.\n"},
      {"0.0001", 0.01f, "LoadSettings(): hardFactor 0.0001 is out of range; using 0.01.\n"},
  };
  for (const auto& c : factors) {
    SCOPED_TRACE(c.factor);
    KEngine::StartLog((scratch_.Path() / "game.log").c_str());
    // A bad factor is corrected, not treated as an error, so the load still succeeds.
    ASSERT_TRUE(Load(std::string("<Settings><Difficulty hardFactor='") + c.factor + "'/></Settings>"));
    EXPECT_EQ(settings_.hardFactor, c.expected);
    if (c.logged)
      EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
    else
      EXPECT_EQ(LogText().find("LoadSettings()"), std::string::npos) << LogText();
  }

  KEngine::StartLog((scratch_.Path() / "game.log").c_str());
  ASSERT_TRUE(Load(
      "<Settings><Intros><Image name='Splash.tga'><BackColor r='NaN' g='-4' b='1e30'/></Image>"
      "<Image name='Fine.tga'><BackColor r='0' g='255' b='51'/></Image></Intros>"
      "<Logotypes><Image name='Far.tga' x='-99999999' y='2147483647'/><Image name='Near.tga' x='-8192' y='8192'/>"
      "</Logotypes></Settings>"));
  ASSERT_EQ(settings_.intros.size(), 2u);
  // NaN has no nearest bound and becomes 0; -4 also gives 0, and 1e30 becomes 255, which is 1
  // after scaling.
  const float splash[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(settings_.intros[0].backColor[i], splash[i]) << i;
  ASSERT_EQ(settings_.logotypes.size(), 2u);
  EXPECT_EQ(settings_.logotypes[0].x, -8192);
  EXPECT_EQ(settings_.logotypes[0].y, 8192);
  // The limits themselves are accepted unchanged, and the log check below confirms that they cause
  // no message.
  EXPECT_EQ(settings_.logotypes[1].x, -8192);
  EXPECT_EQ(settings_.logotypes[1].y, 8192);
  const std::string log = LogText();
  for (const char* line : {
           "LoadSettings(): BackColor r nan of 'Splash.tga' is outside 0-255; using 0.\n",
           "LoadSettings(): BackColor g -4 of 'Splash.tga' is outside 0-255; using 0.\n",
           "LoadSettings(): BackColor b 1e+30 of 'Splash.tga' is outside 0-255; using 255.\n",
           "LoadSettings(): logotype 'Far.tga' x -99999999 is out of range; using -8192.\n",
           "LoadSettings(): logotype 'Far.tga' y 2147483647 is out of range; using 8192.\n",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("Fine.tga"), std::string::npos) << log;
  EXPECT_EQ(log.find("Near.tga"), std::string::npos) << log;
}

TEST_F(SettingsTest, ReadsAPakMemberAndTheFactorOfEachDifficulty) {
  fixtures::WritePak("Data/settings.pak",
                     {{"Settings.xml", "<Settings><Difficulty easyFactor='0.75' normFactor='1.25'/></Settings>"}});
  // The pak has to be loaded first, because this test writes no loose Settings.xml for
  // LoadSettings to find.
  KEngine::LoadPakFiles("Data");
  ASSERT_TRUE(LoadSettings(settings_, kSettingsFile));
  EXPECT_EQ(settings_.DifficultyFactor(0), 0.75f);
  EXPECT_EQ(settings_.DifficultyFactor(1), 1.25f);
  EXPECT_EQ(settings_.DifficultyFactor(2), 2.0f);
  // An index outside 0-2 falls back to the normal factor. Setting that to 1.25 tells the fallback
  // apart from a fixed 1.
  EXPECT_EQ(settings_.DifficultyFactor(7), 1.25f);
}

}  // namespace
