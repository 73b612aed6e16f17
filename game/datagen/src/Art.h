// Pictures, sprite animations, fonts and sounds of the sample data, drawn and
// synthesised here. Images are 0xAARRGGBB words, top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fennicks/datagen/DataSet.h"

namespace fennicks::datagen {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  void Blend(int x, int y, std::uint32_t argb, float coverage = 1.0f);
  void FillRect(int x, int y, int w, int h, std::uint32_t argb);
  void FillCircle(float cx, float cy, float r, std::uint32_t argb);
};

// A 32-bit TGA file, top row stored first.
std::string TgaFile(const Image& image);

// Text drawn with a TrueType face of the system (DejaVu); throws when the
// face cannot be opened. FaceMetrics gives the ascent, the line height and
// each character's advance at that size.
void DrawText(Image& image, const std::string& face, int pixelSize, int x, int baseline, std::u16string_view text,
              std::uint32_t argb);

struct FaceMetrics {
  int ascent = 0, height = 0;
  std::vector<int> advances;
};
FaceMetrics MeasureFace(const std::string& face, int pixelSize, std::u16string_view chars);

// Soft-edged shapes; a panel is a rounded body inside a border `line` wide.
void FillRoundRect(Image& image, float x, float y, float w, float h, float r, std::uint32_t argb);
void FillTriangle(Image& image, float x0, float y0, float x1, float y1, float x2, float y2, std::uint32_t argb);
void FillPanel(Image& image, float x, float y, float w, float h, float r, float line, std::uint32_t border,
               std::uint32_t body);

// A PNG file of 8-bit RGBA samples.
std::string PngFile(const Image& image);
// A DDS file of the image compressed as DXT1 (the sides multiples of 4).
std::string DdsDxt1File(const Image& image);

// The colour scaled by k, alpha kept.
std::uint32_t Shade(std::uint32_t argb, float k);
// A round fox-like face, 256 x 320, centred `centre` pixels from the left, its
// eyes in row 160 at centre -+ 30; closed eyes for the blinking picture.
Image Portrait(std::uint32_t color, bool blinking, float centre = 128.0f);
// One colour per character: Hollis, Marigold, Tamsin, Rudy.
inline constexpr std::uint32_t kCharacterColors[4] = {0xFFE07A2Cu, 0xFFD9B31Au, 0xFF3C9D5Au, 0xFF4A6FD0u};
// A sprite animation of one clip from frames of one size, side by side on one texture.
std::string AnimationFile(const std::vector<Image>& frames, int frameRate);

// Adds the interface art, the UI materials, the sprite animations, the fonts,
// the sounds and music and the cut-scene movies to the set.
void AddArt(FileSet& files);
void AddHudArt(FileSet& files);
void AddScreenArt(FileSet& files);
void AddFonts(FileSet& files);
void AddSounds(FileSet& files);
void AddMovies(FileSet& files);

}  // namespace fennicks::datagen
