// The requested video mode (set at attach). The mode list, ChangeDisplayMode and
// the real mode set for the primary surface build on these.
#include "pellar_private.h"

std::int32_t PELLAR_VidMode_width = 0;
std::int32_t PELLAR_VidMode_height = 0;
std::int32_t PELLAR_VidMode_bpp = 0;
Uint32 PELLAR_VidMode_flags = 0;
