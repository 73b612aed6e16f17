#include "CoreAccess.h"

namespace fennicks::game::core_access {

bool InLevel() { return false; }
std::int32_t Favourite() { return 0; }
bool MenuButtonKeys(std::int32_t (&)[4]) { return false; }

}  // namespace fennicks::game::core_access
