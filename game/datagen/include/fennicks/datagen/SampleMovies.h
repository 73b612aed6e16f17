// The sample cut-scenes: what each picture holds and where its moving figure
// is in every frame, so that tests can tell by hand which colour a decoded
// frame has at a point. Colours are 0xRRGGBB; pictures are kMovieWidth x
// kMovieHeight, x to the right and y down from the top-left corner.
#pragma once
#include <cstdint>

namespace fennicks::datagen::movies {

inline constexpr int kMovieWidth = 192;
inline constexpr int kMovieHeight = 144;
inline constexpr int kMovieFps = 12;
inline constexpr int kMovieFrames = 36;  // three seconds
inline constexpr int kMovieSoundRate = 22050;

// The level list's first level opens with the intro: a fox runs right over a
// meadow under a blue sky.
namespace intro {
inline constexpr const char* kFile = "Data\\Movies\\Intro.ogv";
inline constexpr std::uint32_t kSky = 0x87CEEB;
inline constexpr std::uint32_t kMeadow = 0x46A03C;
inline constexpr int kMeadowTop = 96;  // rows from here down are meadow
inline constexpr std::uint32_t kSun = 0xFFDC3C;
inline constexpr float kSunX = 160, kSunY = 28, kSunRadius = 16;
inline constexpr std::uint32_t kFox = 0xE07A2C;
inline constexpr float kFoxY = 84, kFoxRadius = 14;  // the body; the head sits up and right of it
// The body's centre x in frame k.
constexpr float FoxX(int frame) { return 16.0f + 4.5f * float(frame); }
}  // namespace intro

// The last level closes with the outro: a rocket rises into the night sky.
namespace outro {
inline constexpr const char* kFile = "Data\\Movies\\Outro.ogv";
inline constexpr std::uint32_t kNight = 0x141840;
inline constexpr std::uint32_t kGround = 0x1E4628;
inline constexpr int kGroundTop = 128;
inline constexpr std::uint32_t kRocket = 0xC8C8D2;
inline constexpr float kRocketX = 96, kRocketHalfWidth = 10, kRocketLength = 40;  // the body
// The body's top row in frame k; it ends kRocketLength rows below.
constexpr float RocketTop(int frame) { return 100.0f - 3.0f * float(frame); }
}  // namespace outro

}  // namespace fennicks::datagen::movies
