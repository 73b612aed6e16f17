// A program that faults on purpose under the game's crash filter. The tests
// run it with XDG_DATA_HOME pointing at a scratch folder and read the report.
//   crash_probe <null-write|int-divide|stack-overflow|breakpoint> [in-game] [chained] [load=<library>]
// load= loads a library first, so that the report lists it from where it lies.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "fennicks/app/CrashReport.h"
#include "fennicks/app/GameApplication.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"

namespace {

LONG WINAPI PreviousFilter(EXCEPTION_POINTERS* pointers) {
  std::printf("previous filter: 0x%08x\n", pointers->ExceptionRecord->ExceptionCode);
  std::fflush(stdout);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The sanitizers would stop these before the processor does.
__attribute__((no_sanitize("undefined", "address"))) void NullWrite() {
  volatile int* volatile p = nullptr;
  *p = 1;
}

__attribute__((no_sanitize("undefined"))) int Divide(volatile int a, volatile int b) { return a / b; }

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fennicks::game;
  if (argc < 2) return 2;
  bool inGame = false, chained = false;
  for (int i = 2; i < argc; ++i) {
    inGame = inGame || std::strcmp(argv[i], "in-game") == 0;
    chained = chained || std::strcmp(argv[i], "chained") == 0;
    if (std::strncmp(argv[i], "load=", 5) == 0 && dlopen(argv[i] + 5, RTLD_NOW) == nullptr) return 3;
  }
  if (chained) SetUnhandledExceptionFilter(&PreviousFilter);
  InitUserFolder();
  InstallGameCrashFacts();
  InstallCrashFilter();
  InstallCrashFilter();  // a second call keeps the first chain
  if (inGame) {
    PlayerProfile* p = NewProfile(nullptr, true);
    p->guest = true;
    p->cheatUsed = true;
    p->fullscreen = false;
    p->width = 1024;
    p->height = 768;
    p->colorDepth = 16;
    p->brightness = 0.25f;
    p->volumeMusic = 0.5f;
    p->volumeFx = 1.0f;
    p->difficulty = 2;
    p->levelsCompleted = 4;
    p->secondGame = true;
    p->level = 2;
    p->score = 1500;
    p->lives = 5;
    SelectProfile(p);
    gameState = kPlaying;
    gameSession = {};
    gameSession.character = 2;
    gameSession.difficulty = 1;
    gameSession.secretsTotal = 2;
    gameSession.enemiesKilled = 4;
    gameSession.enemiesTotal = 9;
    gameSession.level = 1;
    gameSession.score = 1234;
    gameSession.lives = 3;
    gameSession.time = 61.9f;
    gameSession.artefactsFound = 1;
    gameSession.artefactsTotal = 3;
    gameSession.itemsCollected = 7;
    gameSession.itemsTotal = 20;
  }
  const char* mode = argv[1];
  if (std::strcmp(mode, "null-write") == 0) NullWrite();
  if (std::strcmp(mode, "int-divide") == 0) std::printf("%d\n", Divide(7, 0));
  if (std::strcmp(mode, "stack-overflow") == 0) std::printf("%d\n", Recurse(0));
  if (std::strcmp(mode, "breakpoint") == 0) __asm__ volatile("int3");
  return 0;
}
