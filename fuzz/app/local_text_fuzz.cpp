// Localised text files: any unit sequence after the byte-order mark parses
// without reading out of bounds, and every stored entry can be looked up, both
// through the parser and through the loader that reads the data folder's
// files (byte-order mark, byte pairs).
//
// The entries are predicted by a reading of the file format written here, apart
// from the parser: lines (blanks skipped at the start, '/' a comment, a double
// quote taking the next unit as it is, or ending the line when a line end or the
// end follows), then id TAB note TAB text, with the id trimmed of trailing blanks,
// cut to 255 units and made of ASCII letters, '_' and (not first) digits. The
// first definition of an id is the one looked up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/locale/KUString.h"

namespace {

bool LineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && text[pos] <= 0x20) ++pos;
    if (pos == text.size()) return lines;
    std::u16string& line = lines.emplace_back();
    if (text[pos] == u'/') {
      while (pos < text.size() && !LineEnd(text[pos])) ++pos;
      continue;  // the line end goes with the blanks
    }
    while (pos < text.size() && !LineEnd(text[pos])) {
      if (text[pos] == u'"') {
        if (++pos == text.size()) break;
        if (LineEnd(text[pos])) break;
      }
      line += text[pos++];
    }
  }
}

bool IdChar(char16_t c, bool first) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (!first && c >= u'0' && c <= u'9');
}

// Id -> text of its first definition.
std::map<std::string, std::u16string> Entries(std::u16string_view text) {
  std::map<std::string, std::u16string> entries;
  for (std::u16string_view line : Lines(text)) {
    const std::size_t tab1 = line.find(u'\t');
    const std::size_t tab2 = tab1 == line.npos ? line.npos : line.find(u'\t', tab1 + 1);
    if (tab2 == line.npos) continue;
    std::u16string_view id = line.substr(0, tab1);
    while (!id.empty() && id.back() <= 0x20) id.remove_suffix(1);
    id = id.substr(0, 255);
    bool valid = !id.empty();
    for (std::size_t i = 0; valid && i < id.size(); ++i) valid = IdChar(id[i], i == 0);
    if (!valid) continue;
    const std::u16string_view rest = line.substr(tab2 + 1);
    entries.emplace(std::string(id.begin(), id.end()), std::u16string(rest.substr(0, rest.find(u'\t'))));
  }
  return entries;
}

std::u16string Pairs(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return text;
}

void ExpectEntries(std::u16string_view text) {
  for (const auto& [id, expected] : Entries(text))
    if (KEngine::KUString::FindLocal(KEngine::KString(std::string_view(id))).View() != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::KeepArtifactsHere(argc, argv);
  KEngine::StartLog("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The parser on the input's byte pairs.
  const std::u16string text = Pairs(data, size);
  KEngine::ParseLocalText(text);
  ExpectEntries(text);
  KEngine::KUString::ReleaseManager();

  // The same bytes as a file of the data folder, read as the game reads it:
  // entries only after the byte-order mark FF FE; an odd last byte is dropped.
  fuzz::ProgramFolder().Write("Data\\Locals\\fuzz.txt", std::span<const std::uint8_t>(data, size));
  {
    fuzz::EnterFolder in(fuzz::ProgramFolder());
    KEngine::KUString::InitManager();
  }
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) ExpectEntries(Pairs(data + 2, size - 2));
  KEngine::KUString::ReleaseManager();
  return 0;
}
