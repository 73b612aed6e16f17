// Resizing a script's dynamic-array variable from native code, through the
// resize function the program keeps for it (KClass::GetVarSetSize gives its
// index); the array's storage may move.
#pragma once
#include <cstdint>

namespace KEngine {

// Runs the program's resize function `resizeFunction` on the program thread
// with (array address, length), as "%p%i". False, with a log line and nothing
// run, without a program thread, for an address outside script memory or an
// index that holds no function.
bool ResizeScriptArray(void* arrayAddress, std::int32_t length, std::int32_t resizeFunction);

}  // namespace KEngine
