// The text form of script variables. Placeholder until the object reader
// brings the real one: values are neither read nor written.
#include "kengine/core/Log.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

#define KSCRIPT_TEXT_PLACEHOLDER(Name)                                               \
  bool Name::ReadSingleValue(void*, KTokenizer&) const {                             \
    lastError = 1;                                                                   \
    return false;                                                                    \
  }                                                                                  \
  void Name::WriteSingleValue(const void*, KFile&) const {}

KSCRIPT_TEXT_PLACEHOLDER(KBoolVar)
KSCRIPT_TEXT_PLACEHOLDER(KIntVar)
KSCRIPT_TEXT_PLACEHOLDER(KFloatVar)
KSCRIPT_TEXT_PLACEHOLDER(KStringVar)
KSCRIPT_TEXT_PLACEHOLDER(KEnumVar)
KSCRIPT_TEXT_PLACEHOLDER(KStructVar)
KSCRIPT_TEXT_PLACEHOLDER(KObjectVar)
KSCRIPT_TEXT_PLACEHOLDER(KVecVar)
#undef KSCRIPT_TEXT_PLACEHOLDER

bool KVariable::Read(const KVariable&, void*, KTokenizer&) {
  lastError = 1;
  return false;
}

void KVariable::Write(KFile&, const void*, const KVariable&) {}

void KClass::WriteVariables(const void*, KFile&, const void*) const {}

}  // namespace KEngine::Script
