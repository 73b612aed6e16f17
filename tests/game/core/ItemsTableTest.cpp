#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/ItemsTable.h"

namespace {

using fennicks::game::FindItemReplacement;

TEST(ItemsTableTest, TheFirstOtherColumnAndRowDecide) {
  const auto all = [](std::string_view) { return true; };
  const struct {
    const char* coin;
    int column;
    const char* replacement;  // "" keeps the coin
  } cases[] = {
      {"Item.Coin_Big", 0, "Desert.Items.100BucksBatch"},
      {"Island.Items.Ring_gold", 3, "Ocean.Items.BaseballCap"},  // row 3 comes before rows 6 and 7
      {"Jungle.Items.Mirror", 0, "Desert.Items.1Dad_Trophy"},    // row 3, not row 6
      {"Island.Items.Bon-bons", 2, "Jungle.Items.iPod_Green"},   // row 2 before row 4
      {"Desert.Items.Hat", 1, "Island.Items.Ring_silver"},
      {"Desert.Items.Hat", 0, ""},  // only in the run's own column
      {"Item.Coin_Tiny", 2, ""},
      {"item.coin_big", 0, ""},  // names compare exactly
      {"Item.Coin_Big", 4, ""},  // no item set of that index
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindItemReplacement(c.coin, c.column, all), c.replacement) << c.coin << " " << c.column;
}

TEST(ItemsTableTest, AMissingPrefabMovesTheScanOn) {
  std::set<std::string> missing = {"Desert.Items.Souvenir2", "Desert.Items.Souvenir"};
  const auto exists = [&](std::string_view name) { return !missing.contains(std::string(name)); };
  // Ring_gold is in rows 3, 6 and 7 of column 1: with row 3's Desert item there, it wins.
  EXPECT_EQ(FindItemReplacement("Island.Items.Ring_gold", 0, exists), "Desert.Items.1Dad_Trophy");
  missing.insert("Desert.Items.1Dad_Trophy");
  EXPECT_EQ(FindItemReplacement("Island.Items.Ring_gold", 0, exists), "");
  // Then the next column: Ocean's BaseballCap is in rows 3 and 6, which are both missing in column 0.
  EXPECT_EQ(FindItemReplacement("Ocean.Items.BaseballCap", 0, exists), "");
  missing.erase("Desert.Items.Souvenir");
  EXPECT_EQ(FindItemReplacement("Ocean.Items.BaseballCap", 0, exists), "Desert.Items.Souvenir");
}

}  // namespace
