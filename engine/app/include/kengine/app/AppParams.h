// The start-up record the entry builds on its stack and keeps for the whole run.
// The application hands its address on to the render device's Init, so the
// field order is fixed; fields that hold pointers or handles are pointer-sized.
#pragma once
#include <cstdint>
#include "win32/windef.h"

namespace KEngine {

class KAllocator;

struct KAppParams {
  KAllocator* allocator;  // the default allocator
  HINSTANCE instance;     // the module instance the entry received
  HWND mainWindow;        // null until the application creates the window
  std::int32_t argc;      // number of command-line tokens
  char** argv;            // the tokens; null when there is none
};

}  // namespace KEngine
