// The valuables of the four item sets, row by row.
#include "game/core/ItemsTable.h"

namespace fennicks::game {

// Pairs the valuables of the item sets by row, so that an item of one set can be exchanged for its
// counterpart in another. Names may repeat within a column, which makes the row order matter to
// the search below.
const char* const itemsTable[kItemRows][kItemSets] = {
    {"Desert.Items.100bucks", "Island.Items.Jewel_Cyan", "Jungle.Items.Jewel_Orange", "Item.Coin_Small"},
    {"Desert.Items.100BucksBatch", "Island.Items.Jewel_Red", "Jungle.Items.Jewel_Blue", "Item.Coin_Big"},
    {"Desert.Items.TVRemote", "Island.Items.Bon-bons", "Jungle.Items.iPod_Green", "Ocean.Items.PortableVideoGame"},
    {"Desert.Items.1Dad_Trophy", "Island.Items.Ring_gold", "Jungle.Items.Mirror", "Ocean.Items.BaseballCap"},
    {"Desert.Items.Brochure", "Island.Items.Bon-bons", "Jungle.Items.Phone_SideKick", "Ocean.Items.YoYo"},
    {"Desert.Items.Map", "Island.Items.Ring_silver", "Jungle.Items.iPod_Red", "Ocean.Items.JuiceBox"},
    {"Desert.Items.Souvenir", "Island.Items.Ring_gold", "Jungle.Items.Mirror", "Ocean.Items.BaseballCap"},
    {"Desert.Items.Souvenir2", "Island.Items.Ring_gold", "Jungle.Items.iPod_Red", "Ocean.Items.PortableVideoGame"},
    {"Desert.Items.Hat", "Island.Items.Ring_silver", "Jungle.Items.iPod_Green", "Ocean.Items.BaseballBat"},
};

std::string_view FindItemReplacement(std::string_view prefab, std::int32_t column,
                                     const std::function<bool(std::string_view)>& exists) {
  if (column < 0 || column >= kItemSets) return {};
  for (int c = 0; c < kItemSets; ++c) {
    if (c == column) continue;
    for (int r = 0; r < kItemRows; ++r) {
      // Compares the text exactly, including case.
      if (prefab != itemsTable[r][c]) continue;
      const std::string_view replacement = itemsTable[r][column];
      // A rejected name does not end the search. For "Island.Items.Bon-bons" and column 0, row 2
      // offers "Desert.Items.TVRemote"; if `exists` refuses it, row 4 offers
      // "Desert.Items.Brochure". An empty `exists` accepts the first match.
      if (!exists || exists(replacement)) return replacement;
    }
  }
  return {};
}

}  // namespace fennicks::game
