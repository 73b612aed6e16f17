// The localisation table: every "txt" file of "Data\Locals\" (loose files
// first, then pak members), UTF-16LE with a byte-order mark, lines of TAB-
// separated id, note and text. The first definition of an id wins.
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/locale/KUString.h"

namespace KEngine {

namespace {

struct LocalEntry {
  KString id;
  KUString text;
};

// A deque keeps the references GetLocal hands out valid while files are added.
// The index gives each id's first entry, the one a walk from the head would find.
struct LocalTableState {
  std::deque<LocalEntry> entries;
  std::unordered_map<std::string_view, const KUString*> index;
};

LocalTableState& Table() {
  static LocalTableState table;
  return table;
}

void AddEntry(KString id, KUString text) {
  LocalTableState& t = Table();
  LocalEntry& e = t.entries.emplace_back(LocalEntry{std::move(id), std::move(text)});
  t.index.emplace(e.id.View(), &e.text);  // an earlier definition stays
}

constexpr char16_t kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kQuote = 0x22, kSlash = 0x2F;
constexpr std::size_t kMaxIdLength = 255;
constexpr std::size_t kNoField = std::u16string_view::npos;

bool IsLineEnd(char16_t c) { return c == kCr || c == kLf; }

// One line from `pos`; false when only blanks are left. Comments give an empty
// line. A double quote never reaches the line: the unit after it is taken as it
// is; one just before the line end is dropped and ends the line.
bool ReadLocalLine(std::u16string_view text, std::size_t& pos, std::u16string& line) {
  line.clear();
  while (pos < text.size() && text[pos] <= 0x20) ++pos;
  if (pos == text.size()) return false;
  if (text[pos] == kSlash) {
    while (pos < text.size() && !IsLineEnd(text[pos++])) {
    }
    return true;
  }
  while (pos < text.size()) {
    char16_t c = text[pos++];
    if (IsLineEnd(c)) break;
    if (c == kQuote) {
      if (pos == text.size() || IsLineEnd(text[pos])) {
        if (pos < text.size()) ++pos;
        break;
      }
      c = text[pos++];
    }
    line += c;
  }
  return true;
}

// Copies up to a TAB or the end; the position after the TAB, or kNoField.
std::size_t NextLocalField(std::u16string_view line, std::size_t from, std::u16string& field) {
  const std::size_t tab = line.find(kTab, from);
  field.assign(line.substr(from, tab == kNoField ? kNoField : tab - from));
  return tab == kNoField ? kNoField : tab + 1;
}

// Ids are ASCII letters, underscores and (not first) digits. Ids are stored as
// 8-bit text, so a wider character would alias another id: it is refused.
bool IsIdChar(char16_t c, bool first) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') return true;
  return !first && c >= u'0' && c <= u'9';
}

// False when the line's id is refused.
bool ParseLine(std::u16string_view line) {
  std::u16string id, note, text;
  const std::size_t afterId = NextLocalField(line, 0, id);
  if (afterId == kNoField) return true;
  while (!id.empty() && id.back() <= 0x20) id.pop_back();
  if (id.size() > kMaxIdLength) id.resize(kMaxIdLength);
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (!IsIdChar(id[i], i == 0)) {
      LogError(1, "KUString::ParseLocalTextFile(): invalid string id found.");
      return false;
    }
  }
  if (id.empty()) return true;
  const std::size_t afterNote = NextLocalField(line, afterId, note);
  if (afterNote == kNoField) return true;
  NextLocalField(line, afterNote, text);
  AddEntry(KString(std::string_view(std::string(id.begin(), id.end()))), KUString(std::u16string_view(text)));
  return true;
}

// Lines of a file, each numbered where its first non-blank unit stands, so a
// refused id can be found; a CR LF pair counts once.
void ParseLocalLines(std::u16string_view text, const KString* path) {
  std::size_t pos = 0, counted = 0;
  int lineNumber = 1;
  std::u16string line;
  for (;;) {
    std::size_t start = pos;
    while (start < text.size() && text[start] <= 0x20) ++start;
    for (; counted < start; ++counted)
      if (text[counted] == kLf || (text[counted] == kCr && (counted + 1 == text.size() || text[counted + 1] != kLf)))
        ++lineNumber;
    if (!ReadLocalLine(text, pos, line)) return;
    if (!ParseLine(line) && path != nullptr)
      // The line above has no line end of its own.
      Log("\nKUString::InitManager(): the refused id is in the local text file '%s', line %d.\n", path->c_str(),
          lineNumber);
  }
}

// The whole file, read in pieces: its size is not trusted for an allocation.
bool ReadAll(KTextFile& file, std::string& bytes) {
  char chunk[64 * 1024];
  for (;;) {
    const std::int64_t n = file.Read(chunk, sizeof chunk);
    if (n <= 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

void LoadLocalFile(const KString& path) {
  KTextFile file(path);
  if (path.IsEmpty() || !file.OpenRead()) {
    LogError(1, "KUString::InitManager(): can't open local text file '%s'.", path.c_str());
    return;
  }
  std::string bytes;
  ReadAll(file, bytes);
  file.Close();
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE) {
    LogError(1, "KUString::InitManager(): local text file '%s' is not wchar_t format.", path.c_str());
    return;
  }
  // Little-endian pairs after the mark; a trailing odd byte is ignored.
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                    static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
  ParseLocalLines(text, &path);
}

const KUString* Find(const KString& id) {
  const auto& index = Table().index;
  const auto it = index.find(id.View());
  return it == index.end() ? nullptr : it->second;
}

// The text of the first entry with the id, or an empty string; an empty id is
// always logged, an unknown one only when the caller expects it to be there.
const KUString& Lookup(const KString& id, const char* caller, bool logMissing) {
  static const KUString empty;
  if (id.IsEmpty()) {
    LogError(3, "KUString::%s(): empty local string id.", caller);
    return empty;
  }
  if (const KUString* text = Find(id)) return *text;
  if (logMissing) LogError(4, "KUString::%s(): local string with id = '%s' isn't found.", caller, id.c_str());
  return empty;
}

}  // namespace

void ParseLocalText(std::u16string_view text) { ParseLocalLines(text, nullptr); }

bool KUString::InitManager() {
  KTextFile listing;
  if (!listing.FindFirst(KString("Data\\Locals"), KString("txt"))) return true;
  std::vector<KString> paths;
  do paths.push_back(listing.GetPath());
  while (listing.FindNext());
  for (const KString& path : paths) LoadLocalFile(path);
  return true;
}

bool KUString::ReleaseManager() {
  Table().index.clear();
  Table().entries.clear();
  return true;
}

const KUString& KUString::GetLocal(const KString& id) { return Lookup(id, "GetLocal", true); }

const KUString& KUString::FindLocal(const KString& id) { return Lookup(id, "FindLocal", false); }

}  // namespace KEngine
