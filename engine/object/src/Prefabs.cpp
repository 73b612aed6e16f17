#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ReadDepth.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/object/KArchive.h"
#include "kengine/object/KObject.h"

namespace KEngine {
namespace {

// One parsed definition, waiting to be built.
struct PrefabRecord {
  bool derived = false;
  bool inProgress = false;
  bool done = false;  // built, or given up on a cycle: no lookup finds it any more
  KString classOrBase;
  KString name;
  KString path;
  std::int32_t notPlaceable = 0;
  int endLine = 0;   // where the definition's text ends in its file
  KMemoryFile body;  // the definition re-written in the text object format
};

struct PrefabState {
  // Records stay in memory until loading ends, so a resolution that is still
  // running can use its record after a cycle has given it up.
  std::vector<std::unique_ptr<PrefabRecord>> records;
  std::vector<PrefabRecord*> resolving;  // innermost last
  bool loading = false;
  // Finished prefab objects, oldest first; searched newest first.
  std::vector<KObjectPtr> objects;
};

PrefabState& State() {
  static PrefabState state;
  return state;
}

PrefabRecord* FindRecord(std::string_view name) {
  const std::uint32_t hash = KString::HashOf(name);
  for (const auto& r : State().records) {
    if (!r->done && r->name.Hash() == hash && r->name.View() == name) return r.get();
  }
  return nullptr;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

// Parses the definitions of one open file into records; a syntax error is
// logged with the file and line and ends this file.
void ParsePrefabFile(KTextFile& file, const KString& path) {
  KTokenizer tokenizer;
  if (!tokenizer.Load(file)) return;
  auto fail = [&](const char* what) {
    Log("'%s'(%i): %s\n", path.c_str(), tokenizer.Line(), what);
  };
  std::string_view token;
  std::string text;
  while (!tokenizer.AtEnd()) {
    int kind = tokenizer.NextToken(token);
    std::int32_t notPlaceable = 0;
    while (kind == TokenOperator && token == "#") {
      tokenizer.NextToken(token);
      if (token == "notplaceable") notPlaceable = 1;
      kind = tokenizer.NextToken(token);
    }
    if (kind != TokenIdentifier) return fail("Prefab class expected.");
    auto& record = *State().records.emplace_back(std::make_unique<PrefabRecord>());
    record.path = path;
    record.notPlaceable = notPlaceable;
    if (token == "prefab") {
      record.derived = true;
      if (tokenizer.NextToken(token) != TokenOperator || token != "(") return fail("'(' expected.");
      if (tokenizer.NextToken(token) != TokenString) return fail("Base prefab name expected.");
      record.classOrBase = KString(token);
      if (tokenizer.NextToken(token) != TokenOperator || token != ")") return fail("')' expected.");
    } else {
      record.classOrBase = KString(token);
    }
    if (tokenizer.NextToken(token) != TokenString) return fail("Prefab name expected.");
    record.name = KString(token);
    text.clear();
    if (record.derived) {
      text += "prefab(";
      AppendQuoted(text, record.classOrBase.View());
      text += ") ";
    } else {
      text += record.classOrBase.View();
      text += ' ';
    }
    AppendQuoted(text, record.name.View());
    text += ' ';
    // The first line goes in now: a definition cut short still has its header.
    auto flush = [&] {
      record.endLine = tokenizer.Line();
      record.body.OpenWrite(0);
      record.body.Write(text.data(), static_cast<int>(text.size()));
      text.clear();
    };
    if (tokenizer.NextToken(token) != TokenOperator || token != "{") {
      flush();
      return fail("'{' expected.");
    }
    text += "{ ";
    for (int depth = 1; depth > 0;) {
      kind = tokenizer.NextToken(token);
      if (kind == TokenEnd) {
        flush();
        return fail("Unexpected end of file.");
      }
      if (kind == TokenString) {
        AppendQuoted(text, token);
      } else {
        text += token;
        if (token == "{") ++depth;
        else if (token == "}") --depth;
      }
      text += ' ';
    }
    flush();
  }
}

}  // namespace

bool KObject::LoadPrefabs() {
  PrefabState& state = State();
  KTextFile listing;
  for (bool more = listing.FindFirst(KString("Data\\Prefabs"), KString("pfb")); more; more = listing.FindNext()) {
    const KString path = listing.GetPath();
    KTextFile file;
    if (path.IsEmpty()) {
      lastError = 1;
    } else {
      file.SetPath(path);
      if (file.OpenRead()) {
        ParsePrefabFile(file, path);
        file.Close();
        continue;
      }
    }
    Log("KObject::LoadPrefabs(): Could not open file '%s'.\n", path.c_str());
  }
  state.loading = true;
  for (std::size_t i = 0; i < state.records.size(); ++i) {
    if (state.records[i]->done) continue;
    const KString name = state.records[i]->name;
    // A script exception (a constructor that throws) costs that prefab only.
    try {
      ResolvePrefabBases(name.c_str());
    } catch (const Exception& e) {
      Log("%s.\n", e.GetMessage().c_str());
    }
  }
  state.records.clear();
  Log("KObject::LoadPrefabs(): %i prefabs parsed succefully.\n", static_cast<int>(state.objects.size()));
  state.loading = false;
  lastError = 0;
  return true;
}

KObjectPtr KObject::ResolvePrefabBases(const char* name) {
  PrefabState& state = State();
  PrefabRecord* record = FindRecord(name ? name : "");
  if (!record) return {};
  if (record->inProgress) {
    // Name the prefab found in progress and the one whose base it was asked as.
    const char* asking = state.resolving.empty() ? record->name.c_str() : state.resolving.back()->name.c_str();
    Log("KObject::LoadPrefabs(): Prefabs '%s' and '%s' include each other.\n", record->name.c_str(), asking);
    record->done = true;
    return {};
  }
  ReadDepth depth;
  if (depth.TooDeep()) {
    LogError(1, "KObject::LoadPrefabs(): Prefab '%s' derives from too many bases.\n", record->name.c_str());
    record->done = true;
    return {};
  }
  // Whatever ends the resolution, an exception included, the record is done.
  struct Resolving {
    PrefabState& state;
    PrefabRecord* record;
    Resolving(PrefabState& s, PrefabRecord* r) : state(s), record(r) {
      record->inProgress = true;
      state.resolving.push_back(record);
    }
    ~Resolving() {
      state.resolving.pop_back();
      record->inProgress = false;
      record->done = true;
      record->body.Close();
    }
  } resolving(state, record);
  KObjectPtr object;
  record->body.OpenRead();
  if (record->body.Seek(0)) {
    KArchive archive(record->body, record->path, record->endLine);
    object = archive.ReadObject();
  }
  if (object) {
    object->SetPrefabFile(record->path);
    object->SetUserInt(record->notPlaceable);
    state.objects.push_back(object);
  }
  return object;
}

KObjectPtr KObject::FindPrefab(const char* name) {
  PrefabState& state = State();
  const std::string_view wanted(name ? name : "");
  if (state.loading && FindRecord(wanted)) return ResolvePrefabBases(name);
  const std::uint32_t hash = KString::HashOf(wanted);
  for (auto it = state.objects.rbegin(); it != state.objects.rend(); ++it) {
    KObject* object = it->Alive();
    if (!object) break;
    if (object->Name().Hash() == hash && object->Name().View() == wanted) return KObjectPtr(object);
  }
  Log("KObject::FindPrefab(): Could not found '%s' prefab.\n", name ? name : "");
  return {};
}

void KObject::FreePrefabs() {
  auto& objects = State().objects;
  while (!objects.empty()) {
    KObjectPtr head = std::move(objects.back());
    objects.pop_back();
    if (!head) break;
    Destroy(head.Get());
  }
  objects.clear();
}

}  // namespace KEngine
