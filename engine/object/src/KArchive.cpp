#include "kengine/object/KArchive.h"

#include <string>
#include <string_view>
#include <utility>

#include "ReadDepth.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/object/Factory.h"

namespace KEngine {

namespace {
KString PathOf(const KFile& file) {
  const auto* textFile = dynamic_cast<const KTextFile*>(&file);
  return textFile != nullptr ? textFile->GetPath() : KString("(memory)");
}
}  // namespace

KArchive::KArchive(KFile& file) : KArchive(file, PathOf(file), 0) {}

KArchive::KArchive(KFile& copy, const KString& sourcePath, int endLine)
    : file_(&copy), source_(sourcePath), endLine_(endLine) {
  tokenizer_.Load(copy);
}

KArchive::~KArchive() {
  tokenizer_.SyncFile();
  reading_ = false;
}

void KArchive::SkipBalancedBlock() {
  std::string_view token;
  for (int depth = 1; depth > 0;) {
    if (tokenizer_.NextToken(token) == TokenEnd || tokenizer_.AtEnd()) {
      if (depth > 1 || token != "}") ranOut_ = true;
      return;
    }
    if (token == "{") ++depth;
    else if (token == "}") --depth;
  }
}

void KArchive::SkipToBlockAndOver() {
  std::string_view token;
  do {
    if (tokenizer_.NextToken(token) == TokenEnd || tokenizer_.AtEnd()) {
      ranOut_ = true;
      return;
    }
  } while (token != "{");
  SkipBalancedBlock();
}

// Once per archive: after a cut the reader is at the end and reads no more.
void KArchive::ReportRanOut() {
  if (reportedRanOut_) return;
  reportedRanOut_ = true;
  // A cut is only ever found at the end of the text.
  const int line = endLine_ > 0 ? endLine_ : tokenizer_.Line();
  Log("KArchive::ReadObject(): the file '%s' ends inside an object (line %d).\n", source_.c_str(), line);
}

// The lines of the factory, the prefab list and the variable readers name no
// file; this one follows them. A copy's lines are not its file's: no line then.
void KArchive::ReportSkipped(const char* what) {
  if (endLine_ > 0)
    Log("KArchive::ReadObject(): %s in the file '%s' is skipped.\n", what, source_.c_str());
  else
    Log("KArchive::ReadObject(): %s in the file '%s' (line %d) is skipped.\n", what, source_.c_str(),
        tokenizer_.Line());
}

void KArchive::SkipAssignment() {
  std::string_view token;
  tokenizer_.NextToken(token);
  if (token == "=") tokenizer_.NextToken(token);
  if (token == "{") {
    SkipBalancedBlock();
    return;
  }
  while (token != ";") {
    if (tokenizer_.NextToken(token) == TokenEnd || tokenizer_.AtEnd()) return;
  }
}

KObjectPtr KArchive::ReadObject() {
  if (!reading_) return {};
  std::string_view token;
  const int kind = tokenizer_.NextToken(token);
  if (tokenizer_.AtEnd()) {
    // A header with nothing after it: the file was cut.
    if (kind == TokenIdentifier) ReportRanOut();
    return {};
  }
  ranOut_ = false;
  KObjectPtr object;
  if (token == "prefab") {
    object = ReadPrefabHeader();
  } else {
    object = CreateObjectByClassName(token);
    if (!object) {
      const std::string name(token);
      Log("KArchive::ReadObject(): can not create object of class '%s'.\n", name.c_str());
    }
  }
  if (!object) {
    ReportSkipped("an object");
    SkipToBlockAndOver();
    if (ranOut_) ReportRanOut();
    return {};
  }
  ReadWhole(*object);
  if (ranOut_) ReportRanOut();
  // The position the file would have; the file itself follows when the archive ends.
  const std::int64_t size = file_->Size();
  progress_ = size > 0 ? static_cast<float>(static_cast<std::uint32_t>(tokenizer_.FilePosition())) /
                             static_cast<float>(size)
                       : 0.0f;
  if (callback_) callback_(progress_);
  return object;
}

void KArchive::ReadWhole(KObject& object) {
  // A script exception (from a constructor) leaves a partial tree that holds
  // itself through its parent links: destroy it before passing the exception on.
  try {
    ReadBody(object);
  } catch (...) {
    Destroy(&object);
    throw;
  }
}

KObjectPtr KArchive::ReadPrefabHeader() {
  std::string_view token;
  tokenizer_.NextToken(token);
  if (token != "(") return {};
  KString name;
  tokenizer_.NextToken(name);
  KObjectPtr prefab = KObject::FindPrefab(name.c_str());
  tokenizer_.NextToken(token);
  if (token != ")" || !prefab) {
    if (tokenizer_.AtEnd()) ranOut_ = true;
    return {};
  }
  return prefab->Clone(nullptr);
}

bool KArchive::ReadBody(KObject& object) {
  std::string_view token;
  tokenizer_.NextToken(token);
  object.SetName(KString(token));
  tokenizer_.NextToken(token);
  if (token != "{") {
    if (tokenizer_.AtEnd()) ranOut_ = true;
    return false;
  }
  ReadDepth depth;
  if (depth.TooDeep()) {
    LogError(1, "KArchive::ReadBody(): object '%s' in '%s' is nested too deeply.\n", object.Name().c_str(),
             source_.c_str());
    SkipBalancedBlock();
    return false;
  }
  for (;;) {
    tokenizer_.NextToken(token);
    // Tested after every token: it also passes the blanks after a closing brace.
    const bool atEnd = tokenizer_.AtEnd();
    if (token == "}") return true;
    if (atEnd) {
      ranOut_ = true;
      return true;
    }
    KObjectPtr child;
    if (token == "prefab") {
      child = ReadPrefabHeader();
      if (!child) {
        ReportSkipped("the rest of an object");
        lastError = 1;
        return false;
      }
    } else {
      child = CreateObjectByClassName(token);
    }
    if (child) {
      ReadWhole(*child);
      object.Attach(child);
      continue;
    }
    // Not a class: a variable assignment. The name must outlive the next token.
    const std::string variable(token);
    if (!object.Read(variable.c_str(), *this)) {
      ReportSkipped("an assignment");
      SkipAssignment();
    }
  }
}

namespace {
ObjectLoadedHandler& LoadedHandler() {
  static ObjectLoadedHandler handler;
  return handler;
}
}  // namespace

void SetObjectLoadedHandler(ObjectLoadedHandler handler) { LoadedHandler() = std::move(handler); }

bool LoadObjectFile(const char* path, ProgressCallback callback) {
  KTextFile file;
  file.SetPath(KString(path));
  if (!file.OpenRead()) return false;
  {
    KArchive archive(file);
    archive.SetProgressCallback(callback);
    // Every object read consumes at least one token, so the loop ends.
    while (!archive.AtEnd()) {
      KObjectPtr object = archive.ReadObject();
      if (!object) continue;
      if (LoadedHandler()) LoadedHandler()(std::move(object));
      else Destroy(object.Get());  // nobody takes it: a tree would outlive its last handle
    }
  }
  file.Close();
  return true;
}

}  // namespace KEngine
