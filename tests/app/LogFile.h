// Starts the engine log in a fresh file and reads it back with LF line ends.
#pragma once
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include "kengine/core/Log.h"

// A text file's content with CR LF read as LF.
inline std::string ReadLogText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string s = ss.str(), out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

class LogFile {
 public:
  explicit LogFile(const std::string& name)
      : path_("/tmp/fennicks-" + name + "-" + std::to_string(getpid()) + ".log") {
    KEngine::StartLog(path_.c_str());
  }
  ~LogFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }
  std::string Text() const { return ReadLogText(path_); }

 private:
  std::string path_;
};
