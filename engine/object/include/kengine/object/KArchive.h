#pragma once
// Reads text object files (levels, prefabs, materials) into engine objects.

#include <functional>

#include "kengine/object/KObject.h"
#include "kengine/text/Tokenizer.h"

namespace KEngine {

class KFile;

using ProgressCallback = void (*)(float progress);

class KArchive {
 public:
  // Loads the rest of the file, which must be open and stay open. Messages
  // name a KTextFile by its path.
  explicit KArchive(KFile& file);
  // Text copied out of a file (a prefab's body): messages name that file, and
  // a cut is reported at `endLine`, where the copied text ends in it.
  KArchive(KFile& copy, const KString& sourcePath, int endLine);
  virtual ~KArchive();
  KArchive(const KArchive&) = delete;
  KArchive& operator=(const KArchive&) = delete;

  // The next top-level object; null when there is none or it cannot be made.
  KObjectPtr ReadObject();
  // Reads a name and a braced body into an existing object.
  bool ReadBody(KObject& object);
  // After the word "prefab": "(" name ")", and a clone of that prefab.
  KObjectPtr ReadPrefabHeader();

  bool IsReading() const { return reading_; }
  bool IsWriting() const { return writing_; }
  bool AtEnd() { return tokenizer_.AtEnd(); }
  KTokenizer& Tokenizer() { return tokenizer_; }
  KFile& File() { return *file_; }
  float Progress() const { return progress_; }
  void SetProgressCallback(ProgressCallback callback) { callback_ = callback; }

  // Objects nest at most this deep, prefab bases included.
  static constexpr int kMaxDepth = 256;

 private:
  void ReadWhole(KObject& object);
  void SkipBalancedBlock();
  void SkipToBlockAndOver();
  void SkipAssignment();
  void ReportRanOut();
  void ReportSkipped(const char* what);

  bool reading_ = true;
  bool writing_ = false;
  KFile* file_;
  KString source_;   // the file messages name
  int endLine_ = 0;  // 0: the tokenizer's own line
  KTokenizer tokenizer_;
  float progress_ = 0.0f;
  ProgressCallback callback_ = nullptr;
  // The text ended before the object being read was closed.
  bool ranOut_ = false;
  bool reportedRanOut_ = false;
};

// Receives every top-level object LoadObjectFile reads (the application's
// OnObjectLoaded); the handle passed by value is the callee's to release.
using ObjectLoadedHandler = std::function<void(KObjectPtr object)>;
void SetObjectLoadedHandler(ObjectLoadedHandler handler);

// Reads every object of a text object file and hands each to the handler
// (without one, each object is destroyed).
// False when the file cannot be opened.
bool LoadObjectFile(const char* path, ProgressCallback callback);

}  // namespace KEngine
