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

// Adds the interface art, the UI materials, the sprite animations, the fonts
// and the sounds and music to the set.
void AddArt(FileSet& files);
void AddFonts(FileSet& files);
void AddSounds(FileSet& files);

}  // namespace fennicks::datagen
