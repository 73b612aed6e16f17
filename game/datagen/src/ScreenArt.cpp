// Pictures of the menu pages and the level screens: the profile list's
// scroll arrow, the about page's billboard, the loading screen's character
// sketches and the level information icons.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "Art.h"
#include "fixture/TextObjectWriter.h"

namespace fennicks::datagen {
namespace {

Image ScrollArrow() {
  Image img(32, 32);
  FillTriangle(img, 16, 3, 30, 19, 2, 19, 0xFF202020u);
  img.FillRect(10, 17, 12, 13, 0xFF202020u);
  FillTriangle(img, 16, 6, 27, 18, 5, 18, 0xFFFFE070u);
  img.FillRect(12, 17, 8, 11, 0xFFFFE070u);
  return img;
}

// The world map's scroll arrows: up in the left half, right in the right
// half; the map mirrors them for down and left.
Image MapArrows() {
  Image img(128, 64);
  for (int half = 0; half < 2; ++half) {
    Image arrow(64, 64);
    FillTriangle(arrow, 32, 4, 60, 36, 4, 36, 0xFF202020u);
    arrow.FillRect(20, 34, 24, 26, 0xFF202020u);
    FillTriangle(arrow, 32, 9, 54, 33, 10, 33, 0xFFFFE070u);
    arrow.FillRect(24, 33, 16, 23, 0xFFFFE070u);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) img.At(64 * half + x, y) = half == 0 ? arrow.At(x, y) : arrow.At(y, 63 - x);
  }
  return img;
}

int TextWidth(const std::string& face, int pixelSize, std::u16string_view text) {
  int width = 0;
  for (int advance : MeasureFace(face, pixelSize, text).advances) width += advance;
  return width;
}

// The words of `text` on lines no wider than `width` in that face and size.
std::vector<std::u16string> Wrap(const std::string& face, int pixelSize, std::u16string_view text, int width) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(u' ', at), text.size());
    const std::u16string_view word = text.substr(at, end - at);
    const std::u16string longer = line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
    if (!line.empty() && TextWidth(face, pixelSize, longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// 512 x 512, of which the page shows the top 384 rows (4:3), at 1.25 to
// about 2.7 GUI units a texel over the listed modes. The frame line runs
// round the shown part 2 texels in, 4 wide; everything written lies inside it. The
// page writes its white "press any key" line centred 212/1024 of the way
// across and 30 units above the picture's bottom, 13 units either side at its
// largest: texel rows 349-377 over those scales, on the dark plate at the
// lower left, down to the frame line.
Image AboutBillboard() {
  constexpr int kFrame = 2, kLine = 4, kShownRows = 384;
  constexpr int kTextLeft = 150, kTextRight = 512 - kFrame - kLine - 14;
  Image img(512, 512, 0xFFFFFFFFu);
  FillPanel(img, kFrame, kFrame, 512 - 2 * kFrame, kShownRows - 2 * kFrame, 24, kLine, 0xFFE07A2Cu, 0xFFFFF4E0u);
  DrawText(img, "DejaVuSans-Bold", 56, kTextLeft, 96, u"Fennicks", 0xFF6A2C10u);
  img.FillCircle(80, 80, 44, 0xFFE07A2Cu);
  for (int side : {-1, 1}) {
    FillTriangle(img, 80.0f + side * 14, 46, 80.0f + side * 40, 54, 80.0f + side * 36, 22, 0xFFE07A2Cu);
    img.FillCircle(80.0f + side * 16, 76, 7, 0xFFFFFFFFu);
    img.FillCircle(80.0f + side * 16, 78, 4, 0xFF202020u);
  }
  img.FillCircle(80, 96, 5, 0xFF202020u);
  // Wrapped to the frame: a line that would run past it goes on the next.
  int baseline = 130;
  for (const std::u16string& line : Wrap("DejaVuSans", 20, u"A side-scrolling platform game", kTextRight - kTextLeft)) {
    DrawText(img, "DejaVuSans", 20, kTextLeft, baseline, line, 0xFF30405Au);
    baseline += 26;
  }
  baseline += 30;
  for (const char16_t* paragraph : {u"Pictures, movies, music and texts drawn and synthesised by the Fennicks data generator.",
                                    u"Thank you for playing!"}) {
    for (const std::u16string& line : Wrap("DejaVuSans", 20, paragraph, kTextRight - kTextLeft)) {
      DrawText(img, "DejaVuSans", 20, kTextLeft, baseline, line, 0xFF30405Au);
      baseline += 30;
    }
    baseline += 12;
  }
  FillRoundRect(img, 24, 341, 164, 35, 10, 0xFF30405Au);
  return img;
}

// The loading screen's two layers: a colour picture whose alpha rises from
// the top down (the alpha test uncovers it from the bottom as loading goes
// on) and a sketch of its outlines drawn over it.
Image Uncovering(Image picture) {
  for (int y = 0; y < picture.height; ++y) {
    const float level = (96.0f + 159.0f * float(y) / float(picture.height - 1)) / 255.0f;
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t& p = picture.At(x, y);
      const auto a = std::uint32_t(std::lround(float(p >> 24) * level));
      p = (p & 0x00FFFFFFu) | a << 24;
    }
  }
  return picture;
}

Image Sketch(const Image& picture) {
  Image out(picture.width, picture.height);
  auto luma = [&](int x, int y) {
    const std::uint32_t p = picture.pixels[std::size_t(std::clamp(y, 0, picture.height - 1)) * picture.width +
                                           std::size_t(std::clamp(x, 0, picture.width - 1))];
    const float a = float(p >> 24) / 255.0f;
    return a * (0.3f * float((p >> 16) & 0xFF) + 0.59f * float((p >> 8) & 0xFF) + 0.11f * float(p & 0xFF)) +
           (1 - a) * 255.0f;
  };
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const float gx = luma(x + 1, y) - luma(x - 1, y), gy = luma(x, y + 1) - luma(x, y - 1);
      const float ink = std::min(1.0f, std::hypot(gx, gy) / 60.0f);
      if (ink > 0.05f) out.At(x, y) = std::uint32_t(std::lround(ink * 255)) << 24 | 0x202020u;
    }
  return out;
}

Image RocketPicture() {
  Image img(256, 320);
  FillRoundRect(img, 98, 70, 60, 170, 24, 0xFFC8C8D2u);
  FillTriangle(img, 98, 80, 158, 80, 128, 10, 0xFFD03030u);
  FillTriangle(img, 98, 180, 58, 250, 98, 240, 0xFFD03030u);
  FillTriangle(img, 158, 180, 198, 250, 158, 240, 0xFFD03030u);
  img.FillCircle(128, 130, 18, 0xFF4A6FD0u);
  img.FillCircle(128, 275, 30, 0xFFFF9020u);
  return img;
}

Image InfoIcon(int kind) {
  Image img(64, 64);
  switch (kind) {
    case 0:  // coins
      for (int i = 0; i < 3; ++i) {
        img.FillCircle(20.0f + 12 * i, 40.0f - 8 * i, 14, 0xFFB08020u);
        img.FillCircle(20.0f + 12 * i, 40.0f - 8 * i, 11, 0xFFFFD040u);
      }
      break;
    case 1:  // a ladder
      img.FillRect(14, 4, 6, 56, 0xFF8A5A30u);
      img.FillRect(44, 4, 6, 56, 0xFF8A5A30u);
      for (int r = 0; r < 5; ++r) img.FillRect(18, 10 + 11 * r, 28, 4, 0xFFB07A40u);
      break;
    case 2:  // a rope between two posts
      img.FillRect(4, 10, 6, 50, 0xFF8A5A30u);
      img.FillRect(54, 10, 6, 50, 0xFF8A5A30u);
      for (int x = 8; x < 56; ++x) img.FillCircle(float(x), 14 + 10 * std::sin(float(x - 8) * 3.14159f / 48), 2, 0xFFD8C090u);
      break;
    case 3:  // thorns
      img.FillRect(4, 52, 56, 8, 0xFF3C6A2Cu);
      for (int i = 0; i < 4; ++i) FillTriangle(img, 6.0f + 14 * i, 54, 18.0f + 14 * i, 54, 12.0f + 14 * i, 16, 0xFF606060u);
      break;
    default: {  // the rocket
      const Image rocket = RocketPicture();
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) img.At(x, y) = rocket.pixels[std::size_t(y * 5) * 256 + std::size_t(x * 4)];
    }
  }
  return img;
}

}  // namespace

void AddScreenArt(FileSet& files) {
  const std::string ui = "Data\\Gfx\\Ui\\";
  files[ui + "ArrowUp.tga"] = TgaFile(ScrollArrow());
  files[ui + "Arrow_Map.tga"] = TgaFile(MapArrows());
  files[ui + "AboutFundBillboard.dds"] = DdsDxt1File(AboutBillboard());

  const char* infoIcons[] = {"Coins", "Ladder", "Rope", "Thorns", "Rocket"};
  for (int i = 0; i < 5; ++i) files[ui + "Info\\" + infoIcons[i] + ".tga"] = TgaFile(InfoIcon(i));

  using fixture::Quote;
  using fixture::TextObject;
  std::string materials;  // one object after the other
  for (int c = 0; c < 5; ++c) {
    const Image picture = c < 4 ? Portrait(kCharacterColors[c], false) : RocketPicture();
    const std::string name = "Character_0" + std::to_string(c + 1);
    const std::string sketch = ui + "Loading\\" + name + "_Sketch.png", colour = ui + "Loading\\" + name + "_Color.png";
    files[sketch] = PngFile(Sketch(picture));
    files[colour] = PngFile(Uncovering(picture));
    materials += TextObject::OfClass("ClassTexture", "mtlUiLoading" + name + "_Sketch")
                     .Set("Texture", Quote(sketch))
                     .Set("BlendMode", "1")
                     .Text() +
                 "\n";
    materials += TextObject::OfClass("ClassTexture", "mtlUiLoading" + name + "_Color")
                     .Set("Texture", Quote(colour))
                     .Set("BlendMode", "1")
                     .Set("bAlphaTest", "1")
                     .Set("fAlphaRef", "1.0")
                     .Text() +
                 "\n";
  }
  // Beside the interface's other materials (AddArt writes the file first).
  files["Data\\Materials\\Interface.mtl"] += materials;
}

}  // namespace fennicks::datagen
