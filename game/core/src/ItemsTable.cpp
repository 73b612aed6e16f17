#include "game/core/ItemsTable.h"

namespace fennicks::game {

const char* const itemsTable[kItemRows][kItemSets] = {};

std::string_view FindItemReplacement(std::string_view, std::int32_t, const std::function<bool(std::string_view)>&) {
  return {};
}

}  // namespace fennicks::game
