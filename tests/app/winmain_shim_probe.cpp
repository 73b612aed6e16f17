// A program on the loader stand-in: exits 0 exactly when WinMain receives the
// arguments as one space-separated text in the code page and a module instance.
#include <cstring>
#include "windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int) {
  // "Пётр" is its windows-1251 bytes; "日本" is kept byte for byte in escapes.
  constexpr const char* kExpected[] = {"-debug level 2",
                                       "-debug \xCF\xB8\xF2\xF0 \x98" "e6\x98" "97\x98" "a5\x98" "e6\x98" "9c\x98" "ac"};
  bool known = false;
  for (const char* expected : kExpected) known = known || std::strcmp(commandLine, expected) == 0;
  return instance != nullptr && previous == nullptr && known ? 0 : 1;
}
