// The French keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

// Supplies the French layout record, whose table starts as a copy of layout 29's mapping and is
// then patched key by key from the override rows.
KeyLayoutRecord layout;
std::uint16_t table[128];

// Q and A change places here: key 0x00 gives 0x51 and key 0x0C gives 0x41.
constexpr KeyOverride kRows[] = {
    {0x00, 0x51}, {0x06, 0x57}, {0x0C, 0x41}, {0x0D, 0x5A}, {0x1B, 0xDB}, {0x1E, 0xBA}, {0x21, 0xDD},
    {0x27, 0xC0}, {0x29, 0x4D}, {0x2B, 0xBE}, {0x2C, 0xDF}, {0x2E, 0xBC}, {0x2F, 0xBF}, {0x32, 0xDE},
};

void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_FRENCH", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_FRENCH() {
  layout = KeyLayoutRecord{0, 1, Init, Mapping, nullptr};
  return &layout;
}
