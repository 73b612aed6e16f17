// DXT1-compressed DDS pictures, compressed by libsquish.
#include <squish.h>

#include <stdexcept>

#include "Art.h"
#include "support/texmo/ImageFiles.h"

namespace fennicks::datagen {

std::string DdsDxt1File(const Image& image) {
  // DXT1 codes blocks of 4 x 4 pixels; a 6 x 4 picture would leave one half filled, so it throws.
  if (image.width % 4 != 0 || image.height % 4 != 0) throw std::runtime_error("a DXT1 picture needs sides of 4n");
  std::vector<std::uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  // squish reads bytes in the order R, G, B, A whatever the host's byte order: 0xFFE07A2C becomes
  // E0 7A 2C FF.
  for (std::uint32_t p : image.pixels)
    rgba.insert(rgba.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24)});
  // A DXT1 block takes 8 bytes, so an 8 x 4 picture needs 16.
  std::vector<std::uint8_t> blocks(std::size_t(squish::GetStorageRequirements(image.width, image.height, squish::kDxt1)));
  squish::CompressImage(rgba.data(), image.width, image.height, blocks.data(), squish::kDxt1 | squish::kColourRangeFit);
  const texmo_test::Bytes file = texmo_test::WriteDds(texmo_test::DdsFourCCFormat(texmo_test::FourCC("DXT1")),
                                                      std::uint32_t(image.width), std::uint32_t(image.height), 1,
                                                      blocks);
  return std::string(file.begin(), file.end());
}

}  // namespace fennicks::datagen
