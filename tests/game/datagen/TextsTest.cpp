// The English texts read back through the engine's own parser: every id the
// game looks up is there, formats carry the directives the game passes, and
// the credits run without a gap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fennicks/datagen/SampleLevels.h"
#include "game/core/CheckedFormat.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/screens/ControlsScreen.h"
#include "kengine/locale/KUString.h"

namespace {

using fennicks::game::FormatArg;
using fennicks::game::FormatMatches;
using KEngine::KString;
using KEngine::KUString;

class EnglishTexts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string bytes = fennicks::datagen::MakeEnglishTexts();
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));  // UTF-16LE with its mark
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
    KEngine::ParseLocalText(text);
  }
  static void TearDownTestSuite() { KUString::ReleaseManager(); }

  static std::u16string_view Text(const std::string& id) { return KUString::FindLocal(KString(id.c_str())).View(); }
};

// The ids the screens name in their code, by screen.
const char* const kScreenIds[] = {
    // start-up, dialogs and the frame of every page
    "GAME_TITLE", "M_OK", "M_CANCEL", "M_BACK", "M_PRESSANYKEY", "MB_OK", "MB_CANCEL", "MB_YES", "MB_NO",
    // main menu, quit question and the saved-game warnings
    "MM_WELCOME", "MM_CONTINUE", "MM_NEWGAME", "MM_QUICKGAME", "MM_OPTIONS", "MM_TOPSCORES", "MM_QUIT",
    "MM_ABOUT_BRIGHTWING", "MM_PROFILES", "QU_QUESTION", "QU_YES", "QU_NO", "SG_WARN_HAVESAVEDGAME_TITLE",
    "SG_WARN_HAVESAVEDGAME_TEXT", "SG_NEWLEVELS_TITLE", "SG_NEWLEVELS_TEXT",
    // profiles and the new-profile page
    "PP_NEWPROFILE", "PP_NAME", "PP_CHARACTER", "PP_CAPTION", "PP_CREATE", "PP_DELETE", "PP_SELECT",
    "PP_WARN_DELETE_TITLE", "PP_WARN_DELETE_TEXT", "CI_NAME_HOLLIS", "CI_NAME_MARIGOLD", "CI_NAME_TAMSIN",
    "CI_NAME_RUDY", "CI_NOTES_HOLLIS", "CI_NOTES_MARIGOLD", "CI_NOTES_TAMSIN", "CI_NOTES_RUDY",
    // options, controls, statistics, credits, top scores
    "OP_DIFFICULTY", "OP_DIFFICULTY_EASY", "OP_DIFFICULTY_NORMAL", "OP_DIFFICULTY_HARD", "OP_BRIGHTNESS",
    "OP_SFXVOL", "OP_MUSVOL", "OP_CONTROLS", "OP_STATS", "OP_CREDITS", "OP_APPLY", "CT_LEFT", "CT_RIGHT", "CT_UP",
    "CT_DOWN", "CT_ATTACK", "CT_JUMP", "IK_OR", "IK_JOYBTN", "STAT_TOTALTIME", "STAT_TOTALSCORE",
    "STAT_LEVELRECORDS", "STAT_TOPS_PLACE", "STAT_NO_RECORDS", "SC_PLAYER", "SC_SCORE", "SC_POST",
    "SC_CANTPOST_TITLE", "SC_CANTPOST_TEXT",
    // loading screen, HUD, pause menu, lost life, end of level, congratulations
    "LS_LOADING", "LS_NEWOBSTACLES", "IG_PAUSE", "IG_PRESSKEY", "IG_TIPMODAL_PRESSKEY", "IG_TIP_CONTROLS",
    "IG_LOSTLIFE", "IG_GAMEOVER", "IG_GRATS", "IG_CONFIRM_RESTART_TITLE", "IG_CONFIRM_RESTART_TEXT",
    "IG_CONFIRM_QUIT_TITLE", "IG_CONFIRM_QUIT_TEXT", "MM_RESUME", "MM_RESTART", "EOL_TITLE", "EOL_SCORE", "EOL_TIME",
    "EOL_SECRETS", "EOL_ITEMS", "EOL_LIVES", "EOL_RANK", "EOL_BESTSCORE", "EOL_BESTPLAYER",
    // the world map
    "WM_START", "WM_CONTINUE", "WM_QUIT", "WM_CLEARSCORE_TITLE", "WM_CLEARSCORE_TEXT", "LEVELINFO_LOCKEDLEVEL"};

TEST_F(EnglishTexts, EveryIdTheGameLooksUpHasAText) {
  std::vector<std::string> ids(std::begin(kScreenIds), std::end(kScreenIds));
  // The main menu builds its hints from the favourite character and the item.
  for (const char* character : {"HOLLIS", "MARIGOLD", "TAMSIN", "RUDY"})
    for (const char* item : {"CONTINUE", "NEWGAME", "QUICKGAME", "OPTIONS", "TOPSCORES", "QUIT"})
      ids.push_back(std::string("MM_HINT_") + character + "_" + item);
  // The end-of-level page's three ranks, as the game picks them.
  const std::pair<int, int> ranks[] = {{9, 10}, {6, 10}, {1, 10}};
  for (const auto& [collected, total] : ranks) ids.push_back(fennicks::game::EndOfLevelRankKey(collected, total));
  // The sample levels' titles on the loading screen and the ids their scripts and list name.
  for (const auto* level : fennicks::datagen::sample::kLevels) ids.push_back("LEVELTITLE_" + std::to_string(level->index));
  for (const char* id : fennicks::datagen::sample::kLevelTextIds) ids.push_back(id);
  for (const auto* level : fennicks::datagen::sample::kLevels) {
    for (const auto& hint : level->hints) ids.push_back(hint.textId);
    for (const auto& story : level->stories) ids.push_back(story.textId);
  }
  for (const std::string& id : ids) EXPECT_FALSE(Text(id).empty()) << id;
}

TEST_F(EnglishTexts, TheControlsPageNamesEveryKeyItKnows) {
  // Windows virtual-key codes: letters, digits, the number pad, F1-F12 and the named keys.
  std::vector<std::int32_t> codes = {20, 145, 16, 17, 18, 93, 44, 19, 9,   45,  46,  36,  35,  33,
                                     34, 37,  39, 38, 40, 32, 144, 106, 109, 107, 110, 111, 258};
  for (std::int32_t c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (std::int32_t c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (std::int32_t c = 96; c <= 105; ++c) codes.push_back(c);
  for (std::int32_t c = 112; c <= 123; ++c) codes.push_back(c);
  for (std::int32_t code : codes) EXPECT_FALSE(fennicks::game::KeyName(code).empty()) << code;
  // A joystick button goes through the format with the stick and the button.
  EXPECT_EQ(fennicks::game::KeyName(309 + 4), u"Joy 2 button 5");
}

TEST_F(EnglishTexts, FormatsTakeWhatTheGamePassesAndOtherTextsTakeNothing) {
  EXPECT_TRUE(FormatMatches(Text("PP_WARN_DELETE_TEXT").data(), {FormatArg::Wide}));
  EXPECT_TRUE(FormatMatches(Text("IK_JOYBTN").data(), {FormatArg::Int, FormatArg::Int}));
  // Texts the HUD shows go through the formatter as they are: a stray directive would show as garbage.
  for (const char* id : {"IG_TIP_CONTROLS", "IG_PRESSKEY", "LS_LOADING", "EOL_TITLE"})
    EXPECT_TRUE(FormatMatches(Text(id).data(), {})) << id;
  for (const char* id : fennicks::datagen::sample::kLevelTextIds) EXPECT_TRUE(FormatMatches(Text(id).data(), {})) << id;
}

TEST_F(EnglishTexts, TheCreditsRunFromOneWithHeadingsAndNoEmptyLine) {
  int lines = 0, headings = 0;
  for (int n = 1; !Text("CR_" + std::to_string(n)).empty(); ++n) {
    ++lines;
    headings += Text("CR_" + std::to_string(n)).front() == u'$' ? 1 : 0;
  }
  EXPECT_GE(lines, 5);
  EXPECT_GE(headings, 2);
  // The list ends where the ids stop, so nothing past the end is lost.
  EXPECT_TRUE(Text("CR_" + std::to_string(lines + 2)).empty());
}

}  // namespace
