// Fuzzing builds only: the step budget that bounds the time of every input.
// Calls and jumps spend one step each; stack room that is zeroed and marked
// script-visible, like bytes that strings and arrays copy, spends one step
// per 64 KiB, so that large frames cannot make one step arbitrarily slow.
#pragma once
#include <cstdint>

namespace KEngine::Script {

#if KSCRIPT_STEP_BUDGET
// Faults the running thread ("Step budget spent") once the budget is gone.
void SpendSteps(std::int64_t steps);
inline void SpendSetUpBytes(std::uint64_t bytes) {
  if (bytes >= (1u << 16)) SpendSteps(static_cast<std::int64_t>(bytes >> 16));
}
#else
inline void SpendSetUpBytes(std::uint64_t) {}
#endif

}  // namespace KEngine::Script
