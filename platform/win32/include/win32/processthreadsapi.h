// Processor feature queries.
#pragma once
#include "win32/windef.h"

inline constexpr DWORD PF_MMX_INSTRUCTIONS_AVAILABLE = 3;
inline constexpr DWORD PF_XMMI_INSTRUCTIONS_AVAILABLE = 6;
inline constexpr DWORD PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10;
inline constexpr DWORD PF_SSE3_INSTRUCTIONS_AVAILABLE = 13;

// TRUE when the machine has the feature; unknown features give FALSE.
BOOL IsProcessorFeaturePresent(DWORD feature);
