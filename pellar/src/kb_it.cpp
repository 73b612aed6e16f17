// The Italian keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

// Gives the registry a record for language 4, whose Init copies layout 29's table and replaces
// just the keys listed in the rows.
KeyLayoutRecord layout;
std::uint16_t table[128];

constexpr KeyOverride kRows[] = {
    {0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xBB}, {0x21, 0xBA}, {0x29, 0xC0}, {0x2A, 0xBF}, {0x2C, 0xBD},
    {0x32, 0xDC},
};

void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_ITALIAN", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ITALIAN() {
  // The fresh record has initialised at 0 until Init has run.
  layout = KeyLayoutRecord{0, 4, Init, Mapping, nullptr};
  return &layout;
}
