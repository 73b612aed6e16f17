// Load-time verification of the shared code of a program.
#pragma once
#include <cstdint>
#include <span>

#include "kengine/script/Program.h"

namespace KEngine::Script {

// Null when the code is sound, else the log line that refuses the program.
const char* VerifyCode(const KProgram& program);

}  // namespace KEngine::Script
