/*
 * Cuts a writable command line into tokens that point into the caller's own buffer, so that buffer
 * must outlive the array.
 */
#include "kengine/app/CommandLine.h"

namespace KEngine {

namespace {
bool IsTokenByte(unsigned char c) { return c >= 33 && c <= 126; }
}  // namespace

void SplitCommandLine(char* commandLine, KArray<char*>& tokens) {
  if (commandLine == nullptr) return;
  char* p = commandLine;
  while (*p != '\0') {
    if (!IsTokenByte(static_cast<unsigned char>(*p))) {
      ++p;
      continue;
    }
    tokens.Add(p);
    while (IsTokenByte(static_cast<unsigned char>(*p))) ++p;
    // The last token already has its terminator; stepping past it would read beyond the string.
    if (*p == '\0') break;
    *p++ = '\0';
  }
}

}  // namespace KEngine
