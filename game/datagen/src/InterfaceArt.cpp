// The interface pictures, the UI materials and the menu icons' animations.
#include <cmath>
#include <string>
#include <utility>

#include "Art.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/material/MaterialProgram.h"
#include "fixture/sprite/SaWriter.h"

namespace fennicks::datagen {

std::uint32_t Shade(std::uint32_t argb, float k) {
  std::uint32_t out = argb & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const float c = std::min(255.0f, float((argb >> shift) & 0xFF) * k);
    out |= std::uint32_t(c) << shift;
  }
  return out;
}

namespace {

// Where the game draws a character's blink picture over its portrait (the
// corner's offset, fixed in the game): each portrait puts its eyes 20 and 80
// pixels right of it, so that a piece cut out there closes them.
constexpr int kEyeOffsets[4][2] = {{75, 100}, {98, 87}, {107, 97}, {106, 128}};
constexpr int kEyeRow = 160, kEyeRadius = 11;

}  // namespace

Image Portrait(std::uint32_t color, bool blinking, float centre) {
  Image img(256, 320);
  img.FillCircle(centre, 200, 98, Shade(color, 0.6f));
  img.FillCircle(centre, 170, 80, color);
  for (int side : {-1, 1}) {
    for (int i = 0; i < 50; ++i) img.FillCircle(centre + side * (40 + i * 0.6f), 110.0f - i, 18 - i * 0.3f, color);
    if (blinking) {
      img.FillRect(int(centre) + side * 30 - 12, kEyeRow, 24, 4, 0xFF202020u);
    } else {
      img.FillCircle(centre + side * 30, kEyeRow, kEyeRadius, 0xFFFFFFFFu);
      img.FillCircle(centre + side * 30, kEyeRow + 2, 6, 0xFF202020u);
    }
  }
  img.FillCircle(centre, 195, 9, 0xFF202020u);
  return img;
}

namespace {

// Character c's portrait and the piece of it with the eyes closed that the
// game lays over it at c's eye offset.
std::pair<Image, Image> PortraitAndBlink(std::uint32_t color, int c) {
  const auto [x, y] = kEyeOffsets[c];
  const float centre = float(x + 50);
  const Image closed = Portrait(color, true, centre);
  Image blink(104, kEyeRow + kEyeRadius + 5 - y);
  for (int row = 0; row < blink.height; ++row)
    for (int col = 0; col < blink.width; ++col) blink.At(col, row) = closed.pixels[std::size_t(y + row) * closed.width + x + col];
  return {Portrait(color, false, centre), blink};
}

}  // namespace

std::string AnimationFile(const std::vector<Image>& frames, int frameRate) {
  fixture::sprite::SaFile file;
  const int w = frames.front().width, h = frames.front().height;
  file.textures.push_back({std::uint16_t(w * int(frames.size())), std::uint16_t(h)});
  fixture::sprite::SaClip clip("Idle", std::uint16_t(frameRate));
  for (std::size_t k = 0; k < frames.size(); ++k) {
    fixture::sprite::SaFrame f =
        fixture::sprite::SolidFrame(0, std::uint16_t(w * int(k)), 0, std::uint16_t(w), std::uint16_t(h), 0);
    f.pixels = frames[k].pixels;
    clip.frames.push_back(f);
  }
  file.clips.push_back(clip);
  const std::vector<std::uint8_t> bytes = fixture::sprite::BuildSa(file);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

constexpr const char* kUi = "Data\\Gfx\\Ui\\";

// A tile that repeats without seams: soft diagonal bands.
Image Background(std::uint32_t color) {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float band = 0.5f + 0.5f * std::sin(float(x + y) * 3.14159265f / 32.0f);
      img.At(x, y) = Shade(color, 0.35f + 0.15f * band);
    }
  for (int k = 0; k < 4; ++k) img.FillCircle(32.0f + 64 * k, 32.0f + 64 * ((k * 3) % 4), 6, 0x30FFFFFFu);
  return img;
}

// The nine-slice frame art, 128 x 128, as the UI frame cuts it: the left 64
// columns hold the left edge and the right 64 the right edge, column 64 is
// the stretched middle; rows 0-38 are the top, row 117 the stretched body
// and rows 117-128 the bottom; a titled frame takes rows 0-25 for the title's
// top, row 25 stretched, rows 25-84 down to the body, row 84 stretched and
// rows 84-128 for the bottom. The frame line runs 10 texels in from the
// top, left and right and 2 below the body rows, so it sits on the
// rectangle the caller gives. The untitled top shows rows 0-38 too, so the
// title area has the body's colour: only the line under a title (rows
// 40-43, which the untitled cut never reaches) sets the title apart.
Image Frame(bool opaque) {
  constexpr int kSize = 128;
  Image img(kSize, kSize);
  const std::uint32_t body = opaque ? 0xFF2E3A59u : 0xB0101830u;
  const std::uint32_t line = 0xFFE8D8A0u;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int fromSide = std::min(x, kSize - 1 - x);  // the columns mirror about 64
      if (y < 10 || y > 121 || fromSide < 10) continue;                                   // outside the frame
      if (y < 14 || (y >= 118 && y <= 121) || fromSide < 14) img.At(x, y) = line;         // the frame line
      else if (y >= 40 && y < 43) img.At(x, y) = line;                                    // under a title
      else img.At(x, y) = body;
    }
  return img;
}

// The frame behind a menu button's icon: the button shows texels 0-126 by
// 2-104 of it, so the whole frame lies there, without the title line.
Image IconFrame() {
  Image img(128, 128);
  FillPanel(img, 1, 3, 125, 101, 6, 4, 0xFFE8D8A0u, 0xFF2E3A59u);
  return img;
}

// The cursor is drawn 64 x 64 with the pointer 18 units right of and 14 below
// its corner, so the arrow's tip sits on that texel.
constexpr int kCursorTipX = 18, kCursorTipY = 14;

Image Cursor(std::uint32_t color) {
  Image img(64, 64);
  for (int dy = 0; dy < 36; ++dy) {
    const int right = dy * 2 / 3;
    for (int dx = 0; dx <= right; ++dx)
      img.At(kCursorTipX + dx, kCursorTipY + dy) = (dx == 0 || dx == right || dy == 35) ? 0xFF000000u : color;
  }
  return img;
}

// The slider art as the slider cuts it: the track's left end in texel
// columns 1-20, its middle in 20-26 (tiled), its right end in 26-46 and the
// knob in 45-62; the knob stays clear of column 45, which the right end shows.
Image Slider() {
  constexpr std::uint32_t kRim = 0xFF101828u, kTrack = 0xFF2E3A59u, kKnob = 0xFFFFE070u;
  Image img(64, 16);
  FillRoundRect(img, 3, 4, 42, 8, 4, kRim);
  FillRoundRect(img, 4, 5, 40, 6, 3, kTrack);
  img.FillCircle(53.5f, 8, 7, kRim);
  img.FillCircle(53.5f, 8, 6, kKnob);
  return img;
}

Image Arrow() {
  Image img(32, 32);
  for (int y = 4; y < 28; ++y)
    for (int x = 8; x < 8 + (y < 16 ? y - 4 : 28 - y) * 4 / 3; ++x) img.At(x, y) = 0xFFFFE070u;
  return img;
}

// The intro draws this texture's left 11/16 as the studio's name, 176 x 256
// GUI units, and its right 5/16 as the emblem, 80 x 256 units, both quads
// centred on one point: the emblem lies over the name's middle 80 units. At
// 256 x 256 both parts show one texel a unit, so the emblem's circles stay
// round; the emblem takes the upper part of its strip and the name the lower
// part of its own, so that neither covers the other.
Image StudioLogo() {
  constexpr int kSize = 256, kNameWidth = kSize * 11 / 16, kEmblemLeft = kNameWidth;
  static_assert(kNameWidth == 176 && kSize - kEmblemLeft == 80, "one texel a unit as the intro draws it");
  Image img(kSize, kSize, 0x00FFFFFFu);
  const float cx = float(kEmblemLeft) + 40.0f, cy = 84.0f;
  img.FillCircle(cx, cy, 38, 0xFFE07A2Cu);
  img.FillCircle(cx, cy, 25, 0xFFFFFFFFu);
  img.FillCircle(cx, cy, 14, 0xFF30405Au);
  // Each word centred on the name's strip, below the emblem's rows (46-122).
  const struct {
    const char* face;
    int size, baseline;
    const char16_t* word;
  } words[] = {{"DejaVuSans-Bold", 36, 172, u"Kestrum"}, {"DejaVuSans", 30, 210, u"Games"}};
  for (const auto& w : words) {
    int width = 0;
    for (int advance : MeasureFace(w.face, w.size, w.word).advances) width += advance;
    DrawText(img, w.face, w.size, (kNameWidth - width) / 2, w.baseline, w.word, 0xFF30405Au);
  }
  return img;
}

// The studio's emblem alone, small: the main menu's logotype in a corner
// (the game's own logo is the backdrop's).
Image StudioEmblem() {
  Image img(64, 64);
  img.FillCircle(32, 32, 30, 0xFFE07A2Cu);
  img.FillCircle(32, 32, 20, 0xFFFFFFFFu);
  img.FillCircle(32, 32, 11, 0xFF30405Au);
  return img;
}

Image GameLogo() {
  Image img(256, 64);
  DrawText(img, "DejaVuSans-Bold", 44, 6, 50, u"Fennicks", 0xFF6A2C10u);
  DrawText(img, "DejaVuSans-Bold", 44, 3, 47, u"Fennicks", 0xFFFFB040u);
  return img;
}

Image FadeMask() {
  Image img(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) img.At(x, y) = std::uint32_t(std::min(255, (x + y) / 2)) << 24;
  return img;
}

// The main menu's speech bubble. The game centres the hint box on the whole
// picture, 6 units right of its middle, in "Normal_Black" at 0.6: the sample
// hints take two rows of at most 91 units, 26 high, with room around them.
// The body is centred where the box is; the tail, below it, points down left
// at the portrait. At 144 units the bubble ends left of the menu's column
// even at 640 x 480, beside the portrait that lies furthest right.
Image Bubble() {
  constexpr std::uint32_t kLine = 0xFF303030u, kBody = 0xFFFFFFFFu;
  Image img(144, 80);
  // The tail's outline, the body over its root, then the tail's inside (its
  // edges moved in by the line's width), which opens the body's outline
  // where they join.
  const float tail[3][2] = {{34, 60}, {62, 60}, {6, 79}};
  float inside[3][2];
  for (int i = 0; i < 3; ++i) {
    // Where the edges into and out of corner i cross, each moved in by 2.
    const float* p = tail[i];
    const float* prev = tail[(i + 2) % 3];
    const float* next = tail[(i + 1) % 3];
    float line[2][3];  // a x + b y = c, with (a, b) the inward unit normal
    const float* ends[2][2] = {{prev, p}, {p, next}};
    const float* opposite[2] = {next, prev};
    for (int k = 0; k < 2; ++k) {
      float a = ends[k][1][1] - ends[k][0][1], b = ends[k][0][0] - ends[k][1][0];
      const float n = std::hypot(a, b);
      a /= n, b /= n;
      if (a * (opposite[k][0] - ends[k][0][0]) + b * (opposite[k][1] - ends[k][0][1]) < 0) a = -a, b = -b;
      line[k][0] = a, line[k][1] = b, line[k][2] = a * ends[k][0][0] + b * ends[k][0][1] + 2;
    }
    const float det = line[0][0] * line[1][1] - line[0][1] * line[1][0];
    inside[i][0] = (line[0][2] * line[1][1] - line[0][1] * line[1][2]) / det;
    inside[i][1] = (line[0][0] * line[1][2] - line[0][2] * line[1][0]) / det;
  }
  FillTriangle(img, tail[0][0], tail[0][1], tail[1][0], tail[1][1], tail[2][0], tail[2][1], kLine);
  FillPanel(img, 16, 12, 124, 56, 20, 2, kLine, kBody);
  FillTriangle(img, inside[0][0], inside[0][1], inside[1][0], inside[1][1], inside[2][0], inside[2][1], kBody);
  return img;
}

// A two-frame icon: a shape that pulses.
std::string IconAnimation(std::uint32_t color) {
  std::vector<Image> frames;
  for (int frame = 0; frame < 2; ++frame) {
    Image img(32, 32);
    img.FillCircle(16, 16, frame == 0 ? 12.0f : 14.0f, color);
    img.FillCircle(16, 16, 5, 0xFFFFFFFFu);
    frames.push_back(img);
  }
  return AnimationFile(frames, 4);
}

}  // namespace

void AddArt(FileSet& files) {
  const std::string ui = kUi;
  for (int c = 0; c < 4; ++c) {
    const std::string n = std::to_string(c + 1);
    files[ui + "Background" + n + ".tga"] = TgaFile(Background(kCharacterColors[c]));
    const auto [portrait, blink] = PortraitAndBlink(kCharacterColors[c], c);
    files[ui + "Character_0" + n + ".tga"] = TgaFile(portrait);
    files[ui + "Character_0" + n + "_blinking.tga"] = TgaFile(blink);
  }
  files[ui + "Character_05.tga"] = TgaFile(Portrait(0xFF9A9A9Au, false));
  files[ui + "Cursors\\Cursor_Idle.tga"] = TgaFile(Cursor(0xFFFFFFFFu));
  files[ui + "Cursors\\Cursor_Active.tga"] = TgaFile(Cursor(0xFFFFE070u));
  files[ui + "Cursors\\Cursor_Click.tga"] = TgaFile(Cursor(0xFFFF9040u));
  files[ui + "FrameTransparent.tga"] = TgaFile(Frame(false));
  files[ui + "FrameOpaque.tga"] = TgaFile(Frame(true));
  files[ui + "FrameOpaque_Icon.tga"] = TgaFile(IconFrame());
  files[ui + "FrameLevelInfo.tga"] = TgaFile(Frame(true));
  files[ui + "ArrowRight.tga"] = TgaFile(Arrow());
  files[ui + "Comix_Bubble.tga"] = TgaFile(Bubble());
  files[ui + "StudioLogo.tga"] = TgaFile(StudioLogo());
  files[ui + "GameLogo.tga"] = TgaFile(GameLogo());
  files[ui + "StudioEmblem.tga"] = TgaFile(StudioEmblem());
  files[ui + "FadeMask.tga"] = TgaFile(FadeMask());
  files[ui + "Slider.tga"] = TgaFile(Slider());

  const struct {
    const char* file;
    std::uint32_t color;
  } icons[] = {{"Continue_Game.sa", 0xFF3C9D5Au}, {"New_Game.sa", 0xFFE07A2Cu}, {"Quick_Game.sa", 0xFFD9B31Au},
               {"Options.sa", 0xFF4A6FD0u},       {"Top_Scores.sa", 0xFFB04AD0u}, {"Quit.sa", 0xFFC03030u},
               {"Brightwing_Logo.sa", 0xFF30A0C0u}};
  for (const auto& icon : icons) files[ui + icon.file] = IconAnimation(icon.color);

  // The materials the interface names.
  using fixture::Quote;
  using fixture::TextObject;
  auto texture = [&](const char* name, const char* file) {
    return TextObject::OfClass("ClassTexture", name).Set("Texture", Quote(ui + file)).Set("BlendMode", "1");
  };
  files["Data\\Materials\\Interface.mtl"] = fixture::ObjectFile({
      texture("mtlOurLogo", "StudioLogo.tga"),
      texture("mtlUiGameLogo", "GameLogo.tga"),
      texture("mtlUiStudioEmblem", "StudioEmblem.tga"),
      texture("mtlUiFrameTransparent", "FrameTransparent.tga"),
      texture("mtlUiFrameOpaque", "FrameOpaque.tga"),
      texture("mtlUiFadeAlphaMask", "FadeMask.tga"),
      texture("mtlSlider", "Slider.tga"),
  });
  AddHudArt(files);
  AddScreenArt(files);
}

}  // namespace fennicks::datagen
