// A crash report written for a made-up fault, read back as text.
#pragma once
#include <cstdio>
#include <string>

#include "fennicks/app/CrashReport.h"

namespace gametest {

inline std::string CrashReportFor(EXCEPTION_POINTERS* pointers) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return {};
  fennicks::game::WriteCrashReport(fileno(file), pointers);
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace gametest
