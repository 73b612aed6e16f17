// The engine-wide error word and the run's plain-text log file.
#pragma once
#include <cstdint>

namespace KEngine {

// 0 success, 1 failure, 2 out of memory, 3 empty or null identifier or pointer,
// 4 no (further) file in a folder listing, 5 end of text.
extern std::int32_t lastError;

// Points the log at `path` and deletes the file there: every run starts empty.
void StartLog(const char* path);
// Appends one message of code-page text, written as UTF-8 (printf rules; line feeds become CR LF).
// A null or empty format does nothing. Without a log path the message is dropped, lastError 1.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// lastError := code, then as Log; true exactly when code is 0.
bool LogError(std::int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace KEngine
