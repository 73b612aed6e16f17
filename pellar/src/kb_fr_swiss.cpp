// The Swiss French keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

// Hands out the record for language 18 and fills its table in Init, first from layout 29 and then
// from the rows.
KeyLayoutRecord layout;
std::uint16_t table[128];

constexpr KeyOverride kRows[] = {
    {0x06, 0x59}, {0x10, 0x5A}, {0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xC0}, {0x21, 0xBA}, {0x27, 0xDC},
    {0x29, 0xDE}, {0x2A, 0xDF}, {0x2C, 0xBD}, {0x32, 0xBF},
};

void Init() {
  // The flag stays unset when no parent mapping is found, so a later qvk_findKeyLayout runs Init
  // again.
  if (qvk_buildLayoutTable("QVK_LANG_FR_SWISS", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FR_SWISS() {
  layout = KeyLayoutRecord{0, 18, Init, Mapping, nullptr};
  return &layout;
}
