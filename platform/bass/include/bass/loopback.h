// Our own switches on the mixer, beside the library's calls: tests and
// benchmarks render the output themselves through OpenAL Soft's loopback
// device instead of playing it, so what the channels play can be read as
// samples and the clock is the number of frames rendered.
#pragma once
#include <cstddef>
#include <span>

namespace bass {

// From the next BASS_Init on, the output is a loopback device of two float
// channels at the rate BASS_Init asks for; nothing plays by itself.
void UseLoopback(bool on);

// Renders the next frames (interleaved left, right) into `out`, whose size
// must be even; streams are fed between pieces. False when no loopback
// device is open (the buffer is then silence).
bool RenderLoopback(std::span<float> out);

}  // namespace bass
