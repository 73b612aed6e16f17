// The Estonian keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

// Supplies the layout through a record whose callbacks build and return one static table, shared
// by all users.
KeyLayoutRecord layout;
std::uint16_t table[128];

constexpr KeyOverride kRows[] = {
    {0x1E, 0xDB}, {0x21, 0xC0}, {0x27, 0xBF}, {0x2C, 0xDD}, {0x32, 0xDE},
};

// The layout counts as initialised only once the builder reports success.
void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_ESTONIAN", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ESTONIAN() {
  layout = KeyLayoutRecord{0, 30764, Init, Mapping, nullptr};
  return &layout;
}
