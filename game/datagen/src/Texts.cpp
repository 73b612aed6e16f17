// Settings, level list and the English texts: what start-up and the screens
// read by name.
#include <string>
#include <utility>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fixtures/app/LocalTextWriter.h"

namespace fennicks::datagen {

std::string MakeSettingsXml() {
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n\n"
         "<Settings>\n"
         "  <PostScores allow=\"0\"/>\n"
         "  <Info version=\"Version 1.0 (sample data)\" copyright=\"Sample data made by the Fennicks data generator\"/>\n"
         "  <Difficulty easyFactor=\"0.5\" normFactor=\"1.0\" hardFactor=\"2.0\"/>\n"
         "  <Intros noMusic=\"0\">\n"
         "    <BuiltIn name=\"KestrumGames\"/>\n"
         "  </Intros>\n"
         "  <Logotypes>\n"
         "    <Image name=\"mtlUiGameLogo\" x=\"20\" y=\"20\" invertAxisX=\"1\"/>\n"
         "  </Logotypes>\n"
         "</Settings>\n";
}

std::string MakeEnglishTexts() {
  static const std::vector<std::pair<const char16_t*, const char16_t*>> texts = {
      {u"GAME_TITLE", u"Fennicks"},
      {u"MM_WELCOME", u"Welcome,"},
      {u"MM_CONTINUE", u"Continue"},
      {u"MM_NEWGAME", u"New game"},
      {u"MM_QUICKGAME", u"Quick game"},
      {u"MM_OPTIONS", u"Options"},
      {u"MM_TOPSCORES", u"Top scores"},
      {u"MM_QUIT", u"Quit"},
      {u"MM_ABOUT_BRIGHTWING", u"About"},
      {u"MM_PROFILES", u"Profiles"},
      {u"MB_OK", u"OK"},
      {u"MB_CANCEL", u"Cancel"},
      {u"MB_YES", u"Yes"},
      {u"MB_NO", u"No"},
      {u"M_OK", u"OK"},
      {u"M_CANCEL", u"Cancel"},
      {u"M_BACK", u"Back"},
      {u"QU_QUESTION", u"Do you really want to quit the game?"},
      {u"QU_YES", u"Yes"},
      {u"QU_NO", u"No"},
      {u"PP_NEWPROFILE", u"New profile"},
      {u"PP_NAME", u"Your name"},
      {u"PP_CHARACTER", u"Your favourite character"},
      {u"PP_CAPTION", u"Profiles"},
      {u"PP_CREATE", u"Create"},
      {u"PP_DELETE", u"Delete"},
      {u"PP_SELECT", u"Select"},
      {u"PP_WARN_DELETE_TEXT", u"Delete the profile of %s?"},
      {u"CI_NAME_HOLLIS", u"Hollis"},
      {u"CI_NAME_MARIGOLD", u"Marigold"},
      {u"CI_NAME_TAMSIN", u"Tamsin"},
      {u"CI_NAME_RUDY", u"Rudy"},
      {u"CI_NOTES_HOLLIS", u"Quick on his feet and never tired."},
      {u"CI_NOTES_MARIGOLD", u"Climbs anything that has a rope."},
      {u"CI_NOTES_TAMSIN", u"Jumps higher than anyone."},
      {u"CI_NOTES_RUDY", u"Strong enough to push through."},
      {u"OP_DIFFICULTY", u"Difficulty"},
      {u"OP_DIFFICULTY_EASY", u"Easy"},
      {u"OP_DIFFICULTY_NORMAL", u"Normal"},
      {u"OP_DIFFICULTY_HARD", u"Hard"},
      {u"SG_WARN_HAVESAVEDGAME_TITLE", u"New game"},
      {u"SG_WARN_HAVESAVEDGAME_TEXT", u"Starting a new game loses the game you have saved. Go on?"},
      {u"LI_MEADOW", u"The meadow: a first walk in the sun."},
  };
  std::u16string text;
  for (const auto& [key, value] : texts) {
    text += key;
    text += u"\t\t";
    text += value;
    text += u"\r\n";
  }
  // The main menu's hints, one per favourite character and item.
  static const char16_t* const characters[] = {u"HOLLIS", u"MARIGOLD", u"TAMSIN", u"RUDY"};
  static const std::pair<const char16_t*, const char16_t*> items[] = {
      {u"CONTINUE", u"Go on from where you stopped."}, {u"NEWGAME", u"Start from the first level."},
      {u"QUICKGAME", u"Play any level you have opened."}, {u"OPTIONS", u"Sound, video and controls."},
      {u"TOPSCORES", u"The best runs so far."}, {u"QUIT", u"Leave the game."}};
  for (const char16_t* character : characters)
    for (const auto& [item, hint] : items) {
      text += std::u16string(u"MM_HINT_") + character + u"_" + item + u"\t\t" + hint + u"\r\n";
    }
  return fixtures::LocalTextBytes(text);
}

}  // namespace fennicks::datagen
