/*
 * Assembles TGA files from a header, filler id bytes, a caller-made body and an optional footer.
 * TgaPixels prepares pixel bytes for such a body; its storedTopFirst argument must agree with the
 * descriptor put in the header.
 */
#include "support/texmo/ImageFiles.h"

namespace texmo_test {

Bytes WriteTgaHeader(const TgaHeader& h) {
  Bytes out;
  Put8(out, h.idLength);
  Put8(out, h.colorMapType);
  Put8(out, h.imageType);
  Put16(out, h.mapFirst);
  Put16(out, h.mapLength);
  Put8(out, h.mapEntryBits);
  Put16(out, 0);  // x origin
  Put16(out, 0);  // y origin
  Put16(out, h.width);
  Put16(out, h.height);
  Put8(out, h.depth);
  Put8(out, h.descriptor);
  return out;
}

Bytes WriteTga(const TgaHeader& h, std::span<const std::uint8_t> body, const TgaFooter* footer) {
  Bytes out = WriteTgaHeader(h);
  // The id follows the header's idLength, which keeps the body at the offset a reader computes.
  out.insert(out.end(), h.idLength, std::uint8_t('i'));
  PutBytes(out, body);
  if (footer) {
    Put32(out, footer->extensionOffset);
    Put32(out, footer->developerOffset);
    PutText(out, "TRUEVISION-XFILE");
    // The 16-character signature, this dot and the zero byte make 18 bytes; with the two offsets
    // the footer has 26.
    Put8(out, '.');
    Put8(out, 0);
  }
  return out;
}

Bytes TgaPixels(std::span<const Argb> topFirst, unsigned width, unsigned height, unsigned depth, bool storedTopFirst) {
  Bytes out;
  for (unsigned i = 0; i < height; ++i) {
    // With height 3 and bottom-first storage, rows go out as 2, 1, 0.
    unsigned y = storedTopFirst ? i : height - 1 - i;
    for (unsigned x = 0; x < width; ++x) {
      Argb p = topFirst[std::size_t(y) * width + x];
      Put8(out, Blue(p));
      Put8(out, Green(p));
      Put8(out, Red(p));
      if (depth == 32) Put8(out, Alpha(p));
    }
  }
  return out;
}

}  // namespace texmo_test
