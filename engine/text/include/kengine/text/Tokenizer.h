#pragma once
// The tokenizer every engine text format is read through. The rest of an open
// file is loaded into memory at once; tokens are handed out with their kind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kengine/core/KString.h"

namespace KEngine {

class KFile;

enum TokenKind : int {
  TokenEnd = 0,       // end of text, or an unterminated string
  TokenIdentifier = 1,
  TokenNumber = 2,
  TokenString = 3,    // one or more adjacent quoted pieces, joined
  TokenOperator = 4,  // an operator or any other single character
};

class KTextReader {
 public:
  KTextReader() = default;
  KTextReader(const KTextReader&) = delete;
  KTextReader& operator=(const KTextReader&) = delete;
  virtual ~KTextReader();

  virtual bool AtSeparator() const;
  virtual bool RestOfLineIsBlank();
  // True when only blanks remain (the tokenizer: blanks and comments). The
  // blanks are passed over, so the file position after the last token of a
  // file reaches its end.
  virtual bool AtEnd();

  // Loads from the file's current position to its end. The file is not owned
  // and must stay open while tokens are read.
  bool Load(KFile& file);
  bool SkipBlanks();
  bool SkipBlanksAndComments();
  // Puts the file position at the cursor. Token reads keep the cursor only;
  // readers that look at the file itself call this first.
  void SyncFile();
  // The file position that matches the cursor.
  std::int64_t FilePosition() const { return start_ + static_cast<std::int64_t>(cursor_ - text_); }

  bool IsLoaded() const { return loaded_; }
  // Current line, counted from 1; -1 when nothing is loaded.
  int Line() const { return loaded_ ? line_ : -1; }
  KFile* File() const { return file_; }

 protected:
  void Unload();
  void PassBlanks();
  bool AtEndOfText() const { return cursor_ == end_; }

  static constexpr std::size_t kScanPadding = 16;

  bool loaded_ = false;
  KFile* file_ = nullptr;
  std::int64_t start_ = 0;
  std::unique_ptr<char[]> buffer_;
  // The text runs from text_ to end_; *end_ is always 0. A zero byte inside the
  // file ends the text there.
  const char* text_ = nullptr;
  const char* end_ = nullptr;
  const char* cursor_ = nullptr;
  int line_ = 1;
};

class KTokenizer : public KTextReader {
 public:
  KTokenizer() = default;
  ~KTokenizer() override;

  bool AtSeparator() const override;
  bool AtEnd() override;

  // Reads the next token into out; returns its kind. Tokens have no length limit.
  int NextToken(KString& out);
  // The same without copying: the view stays valid until the next token is read
  // or the tokenizer is reloaded.
  int NextToken(std::string_view& out);

 private:
  int ReadString(std::string_view& out);
  std::string joined_;  // the text of a string token made of several pieces
};

// Number texts read as the runtime's decimal conversions do: the leading part
// that forms a decimal number counts, anything else gives 0 (so hexadecimal
// text gives 0). Out-of-range integers saturate.
std::int64_t TokenToInt64(std::string_view text);
float TokenToFloat(std::string_view text);

// A number with an optional leading minus token; a '+' is refused.
bool ReadSignedFloat(KTokenizer& tokenizer, float& out);
// A zero-terminated string from a binary file, at most 1023 characters.
void ReadCString(KFile& file, KString& out);

}  // namespace KEngine
