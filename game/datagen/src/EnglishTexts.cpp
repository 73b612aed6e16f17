// Every text the game looks up by id, in English, grouped by the screen that
// shows it. Texts used as formats carry exactly the directives the game
// passes values for (it checks them before formatting).
#include <string>
#include <utility>
#include <vector>

#include "Texts.h"
#include "fennicks/datagen/SampleLevels.h"

namespace fennicks::datagen {
namespace {

// The id is plain ASCII and the text UTF-16, so the id is widened when its line is written. Both
// point at string literals, which live as long as the program.
struct Text {
  const char* id;
  const char16_t* text;
};

// Tables are added whole, so an entry put in one reaches the output with no other change, while a
// new table needs its own Add call in EnglishTextLines.
constexpr Text kCommon[] = {
    {"GAME_TITLE", u"Fennicks"},
    {"M_OK", u"OK"},
    {"M_CANCEL", u"Cancel"},
    {"M_BACK", u"Back"},
    {"M_PRESSANYKEY", u"Press any key"},
    {"MB_OK", u"OK"},
    {"MB_CANCEL", u"Cancel"},
    {"MB_YES", u"Yes"},
    {"MB_NO", u"No"},
};

// The menu's MM_HINT_ texts are not listed here: EnglishTextLines builds their ids from
// kHintCharacters and kHintItems.
constexpr Text kMainMenu[] = {
    {"MM_WELCOME", u"Welcome,"},
    {"MM_CONTINUE", u"Continue"},
    {"MM_NEWGAME", u"New game"},
    {"MM_QUICKGAME", u"Quick game"},
    {"MM_OPTIONS", u"Options"},
    {"MM_TOPSCORES", u"Top scores"},
    {"MM_QUIT", u"Quit"},
    {"MM_ABOUT_BRIGHTWING", u"About"},
    {"MM_PROFILES", u"Profiles"},
    {"MM_RESUME", u"Resume"},
    {"MM_RESTART", u"Restart level"},
    {"QU_QUESTION", u"Do you really want to quit the game?"},
    {"QU_YES", u"Yes"},
    {"QU_NO", u"No"},
    {"SG_WARN_HAVESAVEDGAME_TITLE", u"New game"},
    {"SG_WARN_HAVESAVEDGAME_TEXT", u"Starting a new game loses the game you have saved. Go on?"},
    {"SG_NEWLEVELS_TITLE", u"Well done!"},
    {"SG_NEWLEVELS_TEXT", u"You have opened the second game: the levels now hold new surprises."},
};

// The CI_NAME_ and CI_NOTES_ ids end in the same four names as kHintCharacters. A character added
// or renamed has to change in both places, or its name, notes and hints no longer go together.
constexpr Text kProfiles[] = {
    {"PP_NEWPROFILE", u"New profile"},
    {"PP_NAME", u"Your name"},
    {"PP_CHARACTER", u"Your favourite character"},
    {"PP_CAPTION", u"Profiles"},
    {"PP_CREATE", u"Create"},
    {"PP_DELETE", u"Delete"},
    {"PP_SELECT", u"Select"},
    {"PP_WARN_DELETE_TITLE", u"Delete profile"},
    {"PP_WARN_DELETE_TEXT", u"Delete the profile of %s?"},  // the profile's name
    {"CI_NAME_HOLLIS", u"Hollis"},
    {"CI_NAME_MARIGOLD", u"Marigold"},
    {"CI_NAME_TAMSIN", u"Tamsin"},
    {"CI_NAME_RUDY", u"Rudy"},
    {"CI_NOTES_HOLLIS", u"Quick on his feet and never tired."},
    {"CI_NOTES_MARIGOLD", u"Climbs anything that has a rope."},
    {"CI_NOTES_TAMSIN", u"Jumps higher than anyone."},
    {"CI_NOTES_RUDY", u"Strong enough to push through."},
};

// No text here holds a % directive; one added would need a value passed for it by the game.
constexpr Text kOptions[] = {
    {"OP_DIFFICULTY", u"Difficulty"},
    {"OP_DIFFICULTY_EASY", u"Easy"},
    {"OP_DIFFICULTY_NORMAL", u"Normal"},
    {"OP_DIFFICULTY_HARD", u"Hard"},
    {"OP_BRIGHTNESS", u"Brightness"},
    {"OP_SFXVOL", u"Sound volume"},
    {"OP_MUSVOL", u"Music volume"},
    {"OP_CONTROLS", u"Controls"},
    {"OP_STATS", u"Statistics"},
    {"OP_CREDITS", u"Credits"},
    {"OP_APPLY", u"Apply"},
    {"CT_LEFT", u"Left"},
    {"CT_RIGHT", u"Right"},
    {"CT_UP", u"Up"},
    {"CT_DOWN", u"Down"},
    {"CT_ATTACK", u"Attack"},
    {"CT_JUMP", u"Jump"},
    {"STAT_TOTALTIME", u"Time played"},
    {"STAT_TOTALSCORE", u"Total score"},
    {"STAT_LEVELRECORDS", u"Level records held"},
    {"STAT_TOPS_PLACE", u"Best place in the top scores"},
    {"STAT_NO_RECORDS", u"none yet"},
    {"SC_PLAYER", u"Player"},
    {"SC_SCORE", u"Score"},
    {"SC_POST", u"Post scores"},
    {"SC_CANTPOST_TITLE", u"Post scores"},
    {"SC_CANTPOST_TEXT", u"The scores could not be sent. Try again later."},
    {"MSG_PROFILE_NOT_SAVED", u"Your profile could not be saved. See Game.log for the reason."},
};

// Key names for the controls page.
constexpr Text kKeys[] = {
    {"IK_OR", u"or"},
    {"IK_JOYBTN", u"Joy %d button %d"},  // the joystick (1 or 2), the button from 1
    {"IK_CAPSLOCK", u"Caps Lock"},
    {"IK_SCROLLLOCK", u"Scroll Lock"},
    {"IK_SHIFT", u"Shift"},
    {"IK_CTRL", u"Ctrl"},
    {"IK_ALT", u"Alt"},
    {"IK_WIN", u"Win"},
    {"IK_PRTSCR", u"Print Screen"},
    {"IK_PAUSE", u"Pause"},
    {"IK_TAB", u"Tab"},
    {"IK_INSERT", u"Insert"},
    {"IK_DELETE", u"Delete"},
    {"IK_HOME", u"Home"},
    {"IK_END", u"End"},
    {"IK_PAGEUP", u"Page Up"},
    {"IK_PAGEDOWN", u"Page Down"},
    {"IK_LEFT", u"Left arrow"},
    {"IK_RIGHT", u"Right arrow"},
    {"IK_UP", u"Up arrow"},
    {"IK_DOWN", u"Down arrow"},
    {"IK_SPACE", u"Space"},
    {"IK_NUMLOCK", u"Num Lock"},
    {"IK_MULTIPLY", u"Num *"},
    {"IK_SUBTRACT", u"Num -"},
    {"IK_ADD", u"Num +"},
    {"IK_DECIMAL", u"Num ."},
    {"IK_DIVIDE", u"Num /"},
    {"IK_MOUSE3", u"Middle mouse button"},
};

// Neighbouring literals join into one text, as in IG_TIP_CONTROLS, so the space before a closing
// quote is what keeps the sentences apart.
constexpr Text kInGame[] = {
    {"IG_PAUSE", u"Pause"},
    {"IG_PRESSKEY", u"Press any key to go on"},
    {"IG_TIPMODAL_PRESSKEY", u"Press any key"},
    {"IG_TIP_CONTROLS",
     u"Walk with the arrow keys or A and D, climb with Up and Down. Jump with Space, attack with Ctrl. "
     u"Esc pauses the game."},
    {"IG_LOSTLIFE", u"Ouch! You lost a life"},
    {"IG_GAMEOVER", u"Game over"},
    {"IG_GRATS", u"Congratulations! You have finished the game!"},
    {"IG_CONFIRM_RESTART_TITLE", u"Restart level"},
    {"IG_CONFIRM_RESTART_TEXT", u"Start this level again from the beginning?"},
    {"IG_CONFIRM_QUIT_TITLE", u"Quit"},
    {"IG_CONFIRM_QUIT_TEXT", u"Leave the level for the main menu? The level's progress is lost."},
    {"LS_LOADING", u"Loading"},
    {"LS_NEWOBSTACLES", u"What you meet here"},
    {"EOL_TITLE", u"Level complete"},
    {"EOL_SCORE", u"Score"},
    {"EOL_TIME", u"Time"},
    {"EOL_SECRETS", u"Secrets"},
    {"EOL_ITEMS", u"Items"},
    {"EOL_LIVES", u"Lives"},
    {"EOL_RANK", u"Rank"},
    {"EOL_RANK_EXCELLENT", u"Excellent"},
    {"EOL_RANK_GOOD", u"Good"},
    {"EOL_RANK_FAIR", u"Fair"},
    {"EOL_BESTSCORE", u"Best score"},
    {"EOL_BESTPLAYER", u"Best player"},
    {"WM_START", u"Start"},
    {"WM_CONTINUE", u"Continue"},
    {"WM_QUIT", u"Quit"},
    {"WM_CLEARSCORE_TITLE", u"Start again"},
    {"WM_CLEARSCORE_TEXT", u"Playing this level starts a new run: the score of this run is lost. Go on?"},
    {"LEVELINFO_LOCKEDLEVEL", u"This level opens when you finish the one before it."},
};

// The sample levels' titles (by level index), tips, story and level information.
constexpr const char16_t* kLevelTitles[] = {u"The Meadow", u"The Forest", u"The Sky"};
// A level added without a title stops the build. The check compares only the counts, so the order
// of the titles must be kept in step with sample::kLevels by hand.
static_assert(std::size(kLevelTitles) == std::size(sample::kLevels), "one title per sample level");

// Level titles are kept apart from these because their ids are made from the level's index. The
// hints name the same keys as IG_TIP_CONTROLS, so a change of keys touches both tables.
constexpr Text kLevelTexts[] = {
    {"HINT_JUMP", u"Press Space to jump over what lies in your way."},
    {"HINT_LADDER", u"Stand at the ladder and hold Up to climb it."},
    {"HINT_ROPE", u"Jump up to the rope and hold on: Left and Right carry you along it."},
    {"HINT_ROCKET", u"The rocket flies by itself: steer it up and down past the clouds."},
    {"STORY_MEADOW", u"What a morning! Somewhere past the meadow the forest begins."},
    {"LI_MEADOW", u"The meadow: a first walk in the sun. Coins, a ladder and a row of thorns."},
    {"LI_FOREST", u"The forest: cross the pit on the rope and climb the rope ladder."},
    {"LI_SKY", u"The sky: fly the rocket and keep away from the storm clouds."},
};

// The credits, also scrolled by the congratulations page. A leading $ marks a
// heading; a line of one space keeps an empty row (an empty text ends the list).
constexpr const char16_t* kCredits[] = {
    u"$Fennicks",
    u"A small platform game",
    u" ",
    u"$Programming",
    u"The Fennicks engineers",
    u" ",
    u"$Pictures, movies and sound",
    u"Drawn and synthesised by the data generator",
    u" ",
    u"$Thanks",
    u"To everyone who plays",
};

// The main menu's hints, one per favourite character and item, each broken
// into short rows (a backslash and "n"): the speech bubble holding them must stay left of
// the menu's column at 640 x 480, where a third of the GUI's width would let
// a hint run on into the column in one row.
constexpr const char* kHintCharacters[] = {"HOLLIS", "MARIGOLD", "TAMSIN", "RUDY"};
// The second half is the end of the id, not a whole one: CONTINUE becomes MM_HINT_HOLLIS_CONTINUE
// and so on for each character, all sharing the one text.
constexpr std::pair<const char*, const char16_t*> kHintItems[] = {
    {"CONTINUE", u"Go on from where\\nyou stopped."}, {"NEWGAME", u"Start from\\nthe first level."},
    {"QUICKGAME", u"Play any level\\nyou have opened."}, {"OPTIONS", u"Sound, video\\nand controls."},
    {"TOPSCORES", u"The best runs\\nso far."},          {"QUIT", u"Leave the game."}};

// Collects the text file as one growing string, one record per Add, in the order of the calls. Ids
// are not compared with earlier ones, so a repeated id yields two records; keeping them unique is
// up to the caller.
class Lines {
 public:
  // A record is the id, two tabs, the text and a CR LF: M_OK, two tabs, OK. The text is copied as
  // it stands, so it must hold no real line break, which would cut the record in two; the hints
  // spell theirs as a backslash and n instead.
  void Add(const std::string& id, std::u16string_view text) {
    // Widens char by char without decoding, which is right for ASCII ids only.
    out_.append(id.begin(), id.end());
    out_ += u"\t\t";
    out_ += text;
    out_ += u"\r\n";
  }
  // Takes the array by reference so that its length N is deduced and a table can grow without a
  // count to update.
  template <std::size_t N>
  void Add(const Text (&texts)[N]) {
    for (const Text& t : texts) Add(t.id, t.text);
  }
  // Moves the string out instead of copying it, so it comes last: what the object holds afterwards
  // is unspecified.
  std::u16string Take() { return std::move(out_); }

 private:
  std::u16string out_;
};

// For the digits of std::to_string, which cannot be joined to a UTF-16 string directly. Each char
// becomes one unit, so it serves ASCII only.
std::u16string Wide(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

// Writes the fixed tables and, between them, the families of ids that follow a pattern, so those
// need no table rows.
std::u16string EnglishTextLines() {
  Lines lines;
  lines.Add(kCommon);
  lines.Add(kMainMenu);
  lines.Add(kProfiles);
  lines.Add(kOptions);
  lines.Add(kKeys);
  // F1 to F12, hence a count from 1: i = 12 gives IK_F12 with the text F12.
  for (int i = 1; i <= 12; ++i) lines.Add("IK_F" + std::to_string(i), u"F" + Wide(std::to_string(i)));
  // The prefix has to be a std::string first: adding a char to the bare literal would move a
  // pointer instead of appending.
  for (char c = 'A'; c <= 'Z'; ++c) lines.Add(std::string("IK_") + c, std::u16string(1, char16_t(c)));
  for (char c = '0'; c <= '9'; ++c) lines.Add(std::string("IK_") + c, std::u16string(1, char16_t(c)));
  // The keypad digits get ids and texts apart from those of the main row: 7 there is IK_7 with the
  // text 7, here IK_NUM7 with Num 7.
  for (int i = 0; i < 10; ++i) lines.Add("IK_NUM" + std::to_string(i), u"Num " + Wide(std::to_string(i)));
  lines.Add(kInGame);
  // Ids count from 0 like the level index: LEVELTITLE_0 is The Meadow, LEVELTITLE_2 The Sky.
  for (std::size_t i = 0; i < std::size(kLevelTitles); ++i) lines.Add("LEVELTITLE_" + std::to_string(i), kLevelTitles[i]);
  lines.Add(kLevelTexts);
  // Ids count from 1 here, so kCredits[0] is CR_1 and the eleven rows end at CR_11. They follow
  // the array without gaps, and a row put in the middle renumbers those after it.
  for (std::size_t i = 0; i < std::size(kCredits); ++i) lines.Add("CR_" + std::to_string(i + 1), kCredits[i]);
  // Every character is paired with every item, 4 x 6 = 24 records.
  for (const char* character : kHintCharacters)
    for (const auto& [item, hint] : kHintItems) lines.Add(std::string("MM_HINT_") + character + "_" + item, hint);
  return lines.Take();
}

}  // namespace fennicks::datagen
