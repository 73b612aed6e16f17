// The Welsh keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

KeyLayoutRecord layout;
std::uint16_t table[128];

constexpr KeyOverride kRows[] = {
    {0x27, 0xC0}, {0x2A, 0xDE}, {0x32, 0xDF},
};

void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_WELSH", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_WELSH() {
  layout = KeyLayoutRecord{0, -790, Init, Mapping, nullptr};
  return &layout;
}
