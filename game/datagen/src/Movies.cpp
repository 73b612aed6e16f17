// The cut-scene movies: pictures drawn frame by frame, encoded as Ogg Theora
// with a Vorbis tune by the libraries' own encoders.
#include <cmath>

#include "Art.h"
#include "Synth.h"
#include "fennicks/datagen/SampleMovies.h"
#include "fixtures/movie/OggMovieWriter.h"

namespace fennicks::datagen {
namespace {

using namespace movies;
using fixtures::movie::Yuv;

// Any alpha already in the value is overwritten with 255, so the plain RGB constants can be passed
// as they are.
constexpr std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// Studio-range BT.601, the inverse of what the player converts with.
Yuv ToYuv(std::uint32_t argb) {
  const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // Clamping comes before the cast to a byte, since a value outside 0 to 255 would otherwise wrap
  // round to a quite different shade.
  auto byte = [](double v) { return std::uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  // The luma weights add up to 219.859, so white gives 16 + 219.859 * 255 / 256 = 235 and black
  // gives 16. Each chroma row adds up to 0, which leaves greys at 128.
  return {byte(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256),
          byte(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256),
          byte(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256)};
}

std::vector<Yuv> Picture(const Image& image) {
  std::vector<Yuv> out(image.pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = ToYuv(image.pixels[i]);
  return out;
}

Image IntroFrame(int k) {
  using namespace intro;
  Image img(kMovieWidth, kMovieHeight, Opaque(kSky));
  img.FillRect(0, kMeadowTop, kMovieWidth, kMovieHeight - kMeadowTop, Opaque(kMeadow));
  img.FillCircle(kSunX, kSunY, kSunRadius, Opaque(kSun));
  // The bob lifts the fox by 1.5 pixels on odd frames. It is subtracted because y grows downwards,
  // and every part of the fox uses the same x and bob so that they move as one.
  const float x = FoxX(k), bob = (k % 2) * 1.5f;
  img.FillCircle(x, kFoxY - bob, kFoxRadius, Opaque(kFox));
  img.FillCircle(x + 14, kFoxY - 12 - bob, 9, Opaque(kFox));
  img.FillCircle(x + 18, kFoxY - 14 - bob, 2, 0xFF202020u);  // the eye
  img.FillCircle(x - 16, kFoxY - 4 - bob, 6, 0xFFFFFFFFu);    // the tail's tip
  return img;
}

Image OutroFrame(int k) {
  using namespace outro;
  Image img(kMovieWidth, kMovieHeight, Opaque(kNight));
  // The remainders scatter the stars without a random source, so they stand still from frame to
  // frame. Star 3 lands in row 111 % 110 = 1.
  for (int s = 0; s < 14; ++s) img.FillCircle(float((s * 53) % kMovieWidth), float((s * 37) % 110), 1.2f, 0xFFFFFFFFu);
  img.FillRect(0, kGroundTop, kMovieWidth, kMovieHeight - kGroundTop, Opaque(kGround));
  const float top = RocketTop(k);
  const int left = int(kRocketX - kRocketHalfWidth), width = int(2 * kRocketHalfWidth);
  img.FillRect(left, int(top), width, int(kRocketLength), Opaque(kRocket));
  img.FillCircle(kRocketX, top, kRocketHalfWidth, 0xFFD03030u);  // the nose
  // The flame's length goes 10, 14, 18 and round again. Its circle is centred half that length
  // below the body, so its upper edge keeps touching the tail.
  const float flame = 10.0f + 4.0f * float(k % 3);
  img.FillCircle(kRocketX, top + kRocketLength + flame / 2, flame / 2, 0xFFFF9020u);
  return img;
}

std::string Movie(Image (*frame)(int), std::initializer_list<Note> tune) {
  fixtures::movie::MovieSpec spec;
  spec.video = true;
  spec.videoSpec.width = kMovieWidth;
  spec.videoSpec.height = kMovieHeight;
  spec.videoSpec.fps = kMovieFps;
  for (int k = 0; k < kMovieFrames; ++k) spec.videoSpec.pictures.push_back(Picture(frame(k)));
  spec.audio = true;
  spec.audioSpec.channels = 1;
  spec.audioSpec.rate = kMovieSoundRate;
  // The tune must be made at the rate given to the encoder above, or its pitch and length would
  // change.
  spec.audioSpec.samples = Tune(tune, 0.4, kMovieSoundRate);
  const std::vector<std::uint8_t> bytes = fixtures::movie::WriteOggMovie(spec);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void AddMovies(FileSet& files) {
  // A run up the scale, then a fanfare; each as long as its pictures.
  files[intro::kFile] = Movie(IntroFrame, {{261.6, 0.375}, {293.7, 0.375}, {329.6, 0.375}, {349.2, 0.375},
                                           {392.0, 0.375}, {440.0, 0.375}, {493.9, 0.375}, {523.3, 0.375}});
  // The lengths add up to 3.0 in both tunes (8 * 0.375 above), so a change to the frame count or
  // rate needs new notes.
  files[outro::kFile] = Movie(OutroFrame, {{392.0, 0.5}, {392.0, 0.25}, {523.3, 0.75}, {659.3, 0.5}, {784.0, 1.0}});
}

}  // namespace fennicks::datagen
