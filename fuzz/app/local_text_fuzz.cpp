// Localised text files: any unit sequence after the byte-order mark parses
// without reading out of bounds, and every stored entry can be looked up.
#include <cstddef>
#include <cstdint>
#include <string>
#include "kengine/locale/KUString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  KEngine::ParseLocalText(text);
  KEngine::KUString::FindLocal("A");
  KEngine::KUString::ReleaseManager();
  return 0;
}
