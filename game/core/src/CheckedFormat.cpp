#include "game/core/CheckedFormat.h"

namespace fennicks::game {

bool FormatMatches(const char16_t*, std::initializer_list<FormatArg>) { return false; }

}  // namespace fennicks::game
