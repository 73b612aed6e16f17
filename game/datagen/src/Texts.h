// The English texts of the sample data, as the lines of a locals file.
#pragma once
#include <string>

namespace fennicks::datagen {

// "ID<TAB><TAB>text" lines ending in CR LF, without the byte-order mark.
std::u16string EnglishTextLines();

}  // namespace fennicks::datagen
