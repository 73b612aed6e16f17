// A program on the loader stand-in: exits 0 exactly when WinMain receives the
// arguments as one space-separated text and a module instance.
#include <cstring>
#include "windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int) {
  return instance != nullptr && previous == nullptr && std::strcmp(commandLine, "-debug level 2") == 0 ? 0 : 1;
}
