/*
 * Answers Windows processor feature queries from the compiler's CPU detection on x86; an unlisted
 * feature, like every feature on another architecture, is reported as absent.
 */
#include "win32/processthreadsapi.h"

BOOL IsProcessorFeaturePresent(DWORD feature) {
#if defined(__x86_64__) || defined(__i386__)
  switch (feature) {
    case PF_MMX_INSTRUCTIONS_AVAILABLE: return __builtin_cpu_supports("mmx") ? TRUE : FALSE;
    case PF_XMMI_INSTRUCTIONS_AVAILABLE: return __builtin_cpu_supports("sse") ? TRUE : FALSE;
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE: return __builtin_cpu_supports("sse2") ? TRUE : FALSE;
    case PF_SSE3_INSTRUCTIONS_AVAILABLE: return __builtin_cpu_supports("sse3") ? TRUE : FALSE;
    default: return FALSE;
  }
#else
  (void)feature;
  return FALSE;
#endif
}
