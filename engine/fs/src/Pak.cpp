/*
 * Gathers the members of a folder's archives into one table and finds them by path, ignoring case.
 * Loading reads each archive's directory, keeps the members whose range and checksum hold, sorts
 * the table and then indexes it. Opening a member looks up its entry and joins the archive's
 * shared stream with the member's offset and size in a KPakStream. The table, the open archives
 * and the lookup form one state for the whole process.
 */
#include <algorithm>
#include <new>
#include <string>
#include <unordered_set>

#include <windows.h>

#include "kengine/core/ByteReader.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"

namespace KEngine {

namespace {

// Names compare as _stricmp does: ASCII letters folded, up to the terminator.
unsigned char FoldByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // 'A' (65) becomes 'a' (97); bytes above 127 stay as they are.
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

std::uint64_t FoldedHash(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  // Hashing folded bytes starts names that differ only in case at the same slot, which Probe
  // relies on.
  for (char c : text) h = (h ^ FoldByte(c)) * 1099511628211ull;
  return h;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldByte(a[i]) != FoldByte(b[i])) return false;
  return true;
}

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(FoldByte(c));
  return out;
}

// Open addressing over member indices. Filled in table order and never holding two
// names that are equal ignoring case, so a hit is exactly the member a linear
// search from the first entry would find, in time that does not grow with the table.
class PakLookup {
 public:
  void Build(const std::vector<KPakMember>& members) {
    // A power of two lets Probe wrap with a mask, and at least half the slots stay empty, so each
    // probe ends. 100 members get 256 slots.
    std::size_t capacity = 16;
    while (capacity < members.size() * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    for (std::uint32_t i = 0; i < members.size(); ++i) {
      const std::string_view name = members[i].name.c_str();
      std::size_t slot = Probe(members, name);
      // A taken slot already holds an equal name from earlier in the table, and that one wins.
      if (slots_[slot] == kEmpty) slots_[slot] = i;
    }
    built_ = members.size();
  }

  const KPakMember* Find(const std::vector<KPakMember>& members, std::string_view name) {
    // Catches members added by ReadPakDirectory since the last build. Only the count is compared,
    // so reordering the table needs an explicit Build.
    if (slots_.empty() || built_ != members.size()) Build(members);
    const std::uint32_t index = slots_[Probe(members, name)];
    return index == kEmpty ? nullptr : &members[index];
  }

  void Clear() {
    slots_.clear();
    built_ = 0;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  // The slot holding the name, or the empty slot where it would go.
  std::size_t Probe(const std::vector<KPakMember>& members, std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = FoldedHash(name) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t index = slots_[slot];
      if (index == kEmpty || FoldedEqual(members[index].name.c_str(), name)) return slot;
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t built_ = 0;
};

struct PakState {
  std::vector<KPakMember> members;  // sorted by name, byte order
  // KPakMember::archive is an index into this list, so archives must keep their places while
  // members refer to them.
  std::vector<std::shared_ptr<KDiskStream>> archives;
  PakLookup lookup;
};

PakState& State() {
  static PakState state;
  return state;
}

// Lists what a search pattern finds, in the order of the search.
template <class Visit>
void SearchFolder(const KString& pattern, Visit visit) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // FindFirstFileA has already filled in the first entry, so the visit comes before the next
  // search. The buffer is reused, so visitors must copy the name.
  do visit(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

KString MakePath(const KString& folder, const KString& name, const KString& extension) {
  std::string path;
  if (folder.IsEmpty()) {
    path = ".\\";
  } else {
    path = folder.View();
    if (path.back() != '\\') path += '\\';
  }
  // Without a name the result is the folder with its trailing backslash, and the extension is
  // ignored.
  if (name.IsEmpty()) return KString(std::string_view(path));
  path += name.View();
  if (!extension.IsEmpty()) {
    if (extension.View().front() != '.') path += '.';
    path += extension.View();
  }
  return KString(std::string_view(path));
}

int ReadPakDirectory(const KString& folderPath, KStream& archive, std::uint32_t archiveIndex) {
  std::uint8_t header[12];
  if (archive.Read(header, sizeof header) != sizeof header) return -1;
  ByteReader fields(header, sizeof header);
  const std::uint32_t count = fields.U32();
  const std::uint32_t directory = fields.U32();
  const std::uint32_t sizeField = fields.U32();
  const std::int64_t archiveSize = archive.Size();
  // The stored size must match the real one, so a truncated or extended archive is rejected before
  // its directory is read.
  if (archiveSize != sizeField || archive.Seek(directory) != directory) return -1;

  // The directory is read in one piece: no further than the end of the file, nor
  // than count entries with the longest names could reach.
  constexpr std::int64_t kLongestEntry = 16 + 0xFFFF;
  // Each entry is 16 fixed bytes plus a name of at most 65535, so a count of 2 reads at most
  // 131102 bytes. The 64-bit product can't overflow for any 32-bit count.
  const std::int64_t span = std::min<std::int64_t>(archiveSize - directory, count * kLongestEntry);
  std::vector<std::uint8_t> bytes;
  if (span > 0) {
    try {
      bytes.resize(static_cast<std::size_t>(span));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    const std::int64_t got = archive.Read(bytes.data(), span);
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
  }

  PakState& s = State();
  ByteReader entries(bytes.data(), bytes.size());
  int added = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t size = entries.U32();
    const std::uint32_t offset = entries.U32();
    const std::uint32_t checksum = entries.U32();
    entries.Skip(2);
    const std::uint16_t nameLength = entries.U16();
    // The next entry can't be located after a broken one, so reading stops and the members already
    // added stay. A bad range or checksum below skips just that member, since its name has been
    // consumed.
    if (entries.Failed() || nameLength == 0) break;
    const std::string_view name = entries.String(nameLength);
    if (entries.Failed()) break;
    // Data outside the archive can never be read back: refuse the member.
    if (offset > archiveSize || size > archiveSize - offset) continue;
    if (PakCrc32(archive, offset, size) != checksum) continue;
    s.members.push_back({MakePath(folderPath, KString(name), KString()), archiveIndex, offset, size});
    ++added;
  }
  return added;
}

void LoadPakFiles(const KString& folder) {
  PakState& s = State();
  const KString folderPath = MakePath(folder, KString(), KString());
  const KString pattern = MakePath(folder, "*", "pak");
  Log("\n---- Initializing file system ----\n\n");
  std::vector<std::string> found;
  SearchFolder(pattern, [&](const char* name) { found.emplace_back(name); });
  if (found.empty()) {
    Log("LoadPakFiles: No data files were found.\n\n");
    return;
  }
  std::uint32_t accepted = 0;
  for (const std::string& name : found) {
    const KString path = KString::Concat(folderPath, name.c_str());
    Log("  %s", path.c_str());
    std::shared_ptr<KDiskStream> stream = OpenDiskFile(path, kOpenRead);
    if (!stream) {
      Log(" - can not open\n");
      continue;
    }
    // The index is the place this archive will take if accepted. When the result is below 1 no
    // member was entered, so the next archive can use the same index.
    const int n = ReadPakDirectory(folderPath, *stream, static_cast<std::uint32_t>(s.archives.size()));
    if (n < 1) {
      Log(" - corrupted\n");
      continue;
    }
    s.archives.push_back(std::move(stream));
    ++accepted;
    Log(" - %i files\n", n);
  }
  Log("LoadPakFiles: \n%u data files loaded.\n\n", accepted);
  // Stable: of two members with one name, the one from the earlier archive stays first.
  std::stable_sort(s.members.begin(), s.members.end(),
                   [](const KPakMember& a, const KPakMember& b) { return KString::Compare(a.name, b.name) < 0; });
  // The lookup stores table positions, so it must be built after the sort.
  s.lookup.Build(s.members);
}

const KPakMember* FindPakMember(const KString& path) {
  PakState& s = State();
  return s.lookup.Find(s.members, path.c_str());
}

std::unique_ptr<KPakStream> OpenPakMember(const KString& path) {
  const KPakMember* m = FindPakMember(path);
  if (!m) return nullptr;
  // The stream shares ownership of the archive and copies offset and size, so it doesn't depend on
  // the table entry afterwards.
  return std::make_unique<KPakStream>(State().archives[m->archive], m->offset, m->size);
}

void ListFiles(const KString& folder, std::vector<KString>& listing, const KString& extension) {
  listing.clear();
  std::string_view ext = extension.View();
  // ".lvl" and "lvl" mean the same extension.
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const KString extensionText{ext};

  std::unordered_set<std::string> listed;
  SearchFolder(MakePath(folder, "*", extensionText), [&](const char* name) {
    listing.push_back(MakePath(folder, name, KString()));
    // Folded names let a disk file hide a pak member whose name differs only in case.
    listed.insert(Folded(listing.back().View()));
  });

  // Both sides of the comparison go through MakePath, so "Data" and "Data\" both become "data\".
  const std::string folderPath = Folded(MakePath(folder, KString(), KString()).View());
  for (const KPakMember& m : State().members) {
    const KString directory = KString::GetDirectory(m.name.c_str());
    if (Folded(MakePath(directory, KString(), KString()).View()) != folderPath) continue;
    if (!ext.empty() && Folded(KString::GetFileExtension(m.name.c_str()).View()) != Folded(ext)) continue;
    // The insert fails for a name already listed, from disk or from an earlier member.
    if (listed.insert(Folded(m.name.View())).second) listing.push_back(m.name);
  }
}

void UnloadPakFiles() {
  PakState& s = State();
  s.members.clear();
  s.members.shrink_to_fit();
  s.lookup.Clear();
  // Drops only the table's references; an archive stays open while a KPakStream still uses it.
  s.archives.clear();
}

const std::vector<KPakMember>& PakMembers() { return State().members; }

}  // namespace KEngine
