// PNG pictures, written by libpng: far smaller than TGA for flat art.
#include "Art.h"
#include "support/texmo/ImageFiles.h"

namespace fennicks::datagen {

std::string PngFile(const Image& image) {
  texmo_test::PngSpec spec;
  spec.width = unsigned(image.width);
  spec.height = unsigned(image.height);
  spec.samples = texmo_test::RgbaSamples(image.pixels, 4);
  const texmo_test::Bytes file = texmo_test::WritePng(spec);
  return std::string(file.begin(), file.end());
}

}  // namespace fennicks::datagen
