// The crash report: the unhandled-exception filter writes "LastCrash.log" in
// the application data folder for the five processor faults it knows, then
// hands the exception on to the filter it replaced.
#pragma once
#include <cstdint>

#include "win32/errhandlingapi.h"

namespace fennicks::game {

// What the report tells of the player's profile and of the run in progress.
// The application fills them from the game's globals when the report is
// written; a provider answers false when there is nothing to tell.
struct CrashProfileFacts {
  bool guest, cheatUsed, fullscreen;
  std::int32_t width, height, colorDepth;
  float brightness, volumeMusic, volumeFx;
  std::int32_t difficulty, levelsCompleted;
  bool secondGame;
  std::int32_t level, score, lives;
};

struct CrashRunFacts {
  bool quickGame;
  std::int32_t character, difficulty, level, score, lives;
  float time;
  std::int32_t artefactsFound, artefactsTotal, secretsFound, secretsTotal;
  std::int32_t enemiesKilled, enemiesTotal, itemsCollected, itemsTotal;
};

struct CrashFactSources {
  bool (*profile)(CrashProfileFacts& out) = nullptr;
  bool (*run)(CrashRunFacts& out) = nullptr;
  // The desktop size recorded at window creation; false when none was.
  bool (*desktop)(std::int32_t& width, std::int32_t& height) = nullptr;
};
void SetCrashFactSources(const CrashFactSources& sources);

// Where the report goes (a Windows path); resolved once here so that the
// filter does no path work. Set by the application data folder's set-up.
void SetCrashReportPath(const char* windowsPath);
const char* CrashReportHostPath();

// Installs CrashFilter once per process; later calls do nothing.
void InstallCrashFilter();
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);

// The report's text for one exception, written to a file descriptor.
void WriteCrashReport(int fd, const EXCEPTION_POINTERS* pointers);

}  // namespace fennicks::game
