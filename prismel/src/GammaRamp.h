// The device gamma as a table per colour channel. A display's ramp for gamma g
// holds, at entry i of 256, 65535 (i / 256)^(1 / g) on its 16-bit scale; the
// plug-in maps the finished picture's bytes through the same curve instead,
// since the X server's own ramp only acts on DirectColor visuals.
#pragma once
#include <array>
#include <cstdint>

namespace prismel {

using GammaRamp = std::array<std::uint8_t, 256>;

// Whether the gamma changes the picture at all: 1.0 leaves it as drawn, and so
// does a value that is not a positive number, which no ramp stands for.
bool GammaAltersPicture(float gamma);

// Entry i: 255 (i / 256)^(1 / gamma), to the nearest byte. Only for gammas
// that alter the picture.
GammaRamp MakeGammaRamp(float gamma);

}  // namespace prismel
