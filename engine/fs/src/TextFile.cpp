#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "LineEnds.h"
#include "kengine/fs/Pak.h"

namespace KEngine {

namespace {

// Reads a stream in chunks for the byte-wise text reader and gives back what it
// did not use, so the stream's position stays where the text reader stopped.
class ChunkReader {
 public:
  explicit ChunkReader(KStream& stream) : stream_(stream) {}
  ~ChunkReader() {
    if (index_ < length_) stream_.Seek(stream_.Tell() - (length_ - index_));
  }

  bool Next(char& c) {
    if (index_ == length_) {
      const std::int64_t got = stream_.IsEOF() ? 0 : stream_.Read(chunk_, sizeof chunk_);
      if (got <= 0) return false;
      length_ = got;
      index_ = 0;
    }
    c = chunk_[index_++];
    return true;
  }
  void Unread() { --index_; }  // only directly after a successful Next

 private:
  KStream& stream_;
  char chunk_[4096];
  std::int64_t length_ = 0;
  std::int64_t index_ = 0;
};

void AppendTabs(std::string& out, std::int32_t count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '\t');
}

}  // namespace

bool KTextFile::OpenWrite(std::uint32_t mode) {
  if (path_.IsEmpty()) {
    lastError = 1;
    return false;
  }
  Close();
  mode_ = mode;
  lineStart_ = false;
  indentation_ = 0;
  stream_ = OpenDiskFile(path_, (mode & kFileAppend) ? kOpenAppend : kOpenWrite);
  return stream_ != nullptr;
}

bool KTextFile::OpenRead() {
  if (path_.IsEmpty()) {
    lastError = 1;
    return false;
  }
  Close();
  mode_ = 0;
  lineStart_ = false;
  indentation_ = 0;
  stream_ = OpenDiskFile(path_, kOpenRead);
  if (!stream_) stream_ = OpenPakMember(path_);
  return stream_ != nullptr;
}

std::int64_t KTextFile::Read(void* buffer, std::int64_t n) {
  if (!stream_ || !buffer || n <= 0) return 0;
  return stream_->Read(buffer, n);
}

std::int64_t KTextFile::Write(const void* buffer, std::int64_t n) {
  if (!stream_ || !buffer || n <= 0) return 0;
  return stream_->Write(buffer, n);
}

// CR LF and a lone CR both become LF; a CR followed by another byte keeps that
// byte. At most n characters are stored, then the terminator: a byte that does
// not fit is left in the stream for the next call, and a CR at the very end of
// the stream stores only its LF.
std::int64_t KTextFile::ReadText(char* buffer, std::int64_t n) {
  if (!stream_ || !buffer || n <= 0) return 0;
  std::int64_t stored = 0;
  {
    ChunkReader in(*stream_);
    char c;
    while (stored < n && in.Next(c)) {
      if (c != '\r') {
        buffer[stored++] = c;
        continue;
      }
      buffer[stored++] = '\n';
      char d;
      if (in.Next(d) && d != '\n') {
        if (stored < n)
          buffer[stored++] = d;
        else
          in.Unread();
      }
    }
  }
  buffer[stored] = '\0';
  return stored;
}

void KTextFile::WriteText(const char* text, std::int64_t length) {
  if (!stream_ || !text) return;
  if (mode_ & kFileStructured) {
    WriteStructured(text);
    return;
  }
  const std::string out = ToCrLf(text, length);
  stream_->Write(out.data(), static_cast<std::int64_t>(out.size()));
}

// Brace blocks: "{\n" opens a level, "}\n" closes one; the lines between are
// indented with tabs. The first line after an open is never indented.
void KTextFile::WriteStructured(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if ((p[0] == '{' || p[0] == '}') && p[1] == '\n') {
      if (p[0] == '}' && indentation_ > 0) --indentation_;
      if (lineStart_) AppendTabs(out, indentation_);
      out += p[0];
      out += "\r\n";
      if (p[0] == '{') ++indentation_;
      lineStart_ = true;
      p += 2;
    } else if (*p == '\n') {
      out += "\r\n";
      lineStart_ = true;
      ++p;
    } else {
      if (lineStart_) {
        AppendTabs(out, indentation_);
        lineStart_ = false;
      }
      out += *p++;
    }
  }
  stream_->Write(out.data(), static_cast<std::int64_t>(out.size()));
}

bool KTextFile::Seek(std::int64_t position) {
  if (!stream_) {
    lastError = 1;
    return false;
  }
  return stream_->Seek(position) == position;
}

void KTextFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed > 0) {
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    WriteText(text.c_str(), needed);
  }
  va_end(args);
}

bool KTextFile::FindFirst(const KString& folder, const KString& extension) {
  listing_.clear();
  listingIndex_ = 0;
  Close();
  ListFiles(folder, listing_, extension);
  if (listing_.empty()) {
    lastError = 4;
    return false;
  }
  path_ = listing_.front();
  lastError = 0;
  return true;
}

bool KTextFile::FindNext() {
  ++listingIndex_;
  if (listingIndex_ < listing_.size()) {
    Close();
    path_ = listing_[listingIndex_];
    lastError = 0;
    return true;
  }
  listing_.clear();
  listingIndex_ = 0;
  lastError = 4;
  return false;
}

}  // namespace KEngine
