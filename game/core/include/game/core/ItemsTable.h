// The valuables of each character's item set, for the coin exchange at level start.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

namespace fennicks::game {

inline constexpr int kItemRows = 9;
inline constexpr int kItemSets = 4;  // columns: Hollis, Marigold, Tamsin, Rudy

// Name at [row][column].
extern const char* const itemsTable[kItemRows][kItemSets];

// The prefab that replaces a coin made from `prefab` in a run with item set
// `column`: the first other column's row naming it (columns then rows in
// order) gives the run column's name in that row, skipping names for which
// `exists` is false. Empty when none (the coin stays as it is).
std::string_view FindItemReplacement(std::string_view prefab, std::int32_t column,
                                     const std::function<bool(std::string_view)>& exists);

}  // namespace fennicks::game
