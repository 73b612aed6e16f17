// The Canadian English keyboard layout: Mac key code -> Windows virtual key.
#include "pellar_private.h"

namespace {

KeyLayoutRecord layout;
std::uint16_t table[128];

void Init() {
  if (qvk_buildLayoutTable("QVK_LANG_EN_CAN", 0, table, nullptr, 0)) layout.initialised = 1;
}

const std::uint16_t* Mapping() { return table; }

}  // namespace

KeyLayoutRecord* qvk_getKeyLayout_QVK_LANG_EN_CAN() {
  layout = KeyLayoutRecord{0, 29, Init, Mapping, nullptr};
  return &layout;
}
