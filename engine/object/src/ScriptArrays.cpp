/*
 * Resizes an array owned by the script by running a script function on the program thread, with
 * the array's address and new length as its arguments.
 */
#include "kengine/object/ScriptArrays.h"

#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine {

bool ResizeScriptArray(void* arrayAddress, std::int32_t length, std::int32_t resizeFunction) {
  Script::KThread* t = Script::program.programThread.Alive();
  const bool known = t && resizeFunction >= 0 &&
                     static_cast<std::size_t>(resizeFunction) < t->functionTable.size() &&
                     t->functionTable[static_cast<std::size_t>(resizeFunction)] != nullptr;
  // A missing thread, an unknown function or an unusable address fails here, before anything is
  // pushed for the call.
  if (!known || arrayAddress == nullptr || !HasScriptAddress(arrayAddress)) {
    Log("ResizeScriptArray(): no resize function %d for this array.\n", resizeFunction);
    return false;
  }
  Script::KThread::PushArgs(t, "%p%i", arrayAddress, length);
  return t->CallFunction(resizeFunction);
}

}  // namespace KEngine
