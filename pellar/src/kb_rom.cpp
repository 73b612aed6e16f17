// The Romanian keyboard layout: Mac key code -> Windows virtual key.
#include <iterator>

#include "pellar_private.h"

namespace {

KeyLayoutRecord layout;
std::uint16_t table[128];

constexpr KeyOverride kRows[] = {
    {0x06, 0x59}, {0x10, 0x5A},
};

void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_ROMANIAN", 29, table, kRows, std::size(kRows))) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_ROMANIAN() {
  layout = KeyLayoutRecord{0, -39, Init, Mapping, nullptr};
  return &layout;
}
