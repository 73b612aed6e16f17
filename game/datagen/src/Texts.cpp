// Settings, level list and the English texts: what start-up and the screens
// read by name.
#include <string>
#include <utility>
#include <vector>

#include "Texts.h"
#include "fennicks/datagen/DataSet.h"
#include "fixtures/app/LocalTextWriter.h"

namespace fennicks::datagen {

// The text declares windows-1251 but holds only ASCII, whose bytes are the same in that encoding.
// Any other character added here must be written as its windows-1251 byte.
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
         "    <Image name=\"mtlUiStudioEmblem\" x=\"20\" y=\"20\" invertAxisX=\"1\"/>\n"
         "  </Logotypes>\n"
         "</Settings>\n";
}

// The lines come as UTF-16 without a byte-order mark; LocalTextBytes turns them into the bytes of
// the file.
std::string MakeEnglishTexts() { return fixtures::LocalTextBytes(EnglishTextLines()); }

}  // namespace fennicks::datagen
