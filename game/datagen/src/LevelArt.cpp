// The levels' pictures, drawn with plain shapes so that the game reads well
// in a real window: soil and grass, a sky backdrop, valuables, hazards, the
// goal, ladders and ropes, plants, the world map's pins, and the heroes'
// animations.
#include "LevelArt.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixture/TextObjectWriter.h"
#include "fixture/sprite/SaWriter.h"

namespace fennicks::datagen::art {
namespace {

// Ends in a separator because file names are appended to it directly, as in gfx + p.file.
constexpr const char* kGfx = "Data\\Gfx\\Levels\\";
constexpr float kPi = 3.14159265f;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
    out |= std::uint32_t(std::lround(x + (y - x) * t)) << shift;
  }
  return out;
}

// A filled convex polygon (points in pixels, any order around).
void FillPolygon(Image& img, const std::vector<std::pair<float, float>>& p, std::uint32_t argb) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Tests the pixel's centre, so two shapes sharing an edge don't both claim a whole row of
      // pixels along it.
      const float px = x + 0.5f, py = y + 0.5f;
      bool inside = false;
      // Counts how often a ray to the right crosses the outline; an odd count means inside. j
      // trails i and starts at the last point, which closes the outline. Points may lie off the
      // image, since only existing pixels are visited.
      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto [xi, yi] = p[i];
        const auto [xj, yj] = p[j];
        // The first test passes only when the edge's ends lie on different sides of the row, so yj
        // - yi is never zero in the division. Horizontal edges are skipped that way.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
      }
      if (inside) img.Blend(x, y, argb);
    }
}

// Stamps discs about one pixel apart, which gives the line round ends that reach width / 2 beyond
// its points.
void Line(Image& img, float x0, float y0, float x1, float y1, float width, std::uint32_t argb) {
  // At least one step, so that a line of zero length doesn't divide by zero. The length is seldom
  // whole, so the last disc may fall just short of the end: a blade of grass from (0, 14) to (3,
  // 3) is 11.4 long and gets 12 discs, the last at t = 0.96.
  const float steps = std::max(1.0f, std::hypot(x1 - x0, y1 - y0));
  for (float s = 0; s <= steps; s += 1.0f) {
    const float t = s / steps;
    img.FillCircle(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, argb);
  }
}

Image Soil() {
  Image img(128, 128, 0xFF7A5230u);
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same speckles on
  // every run. Changing the order of draws changes the picture.
  unsigned seed = 7;
  for (int i = 0; i < 90; ++i) {
    seed = seed * 1103515245u + 12345u;
    const float x = float((seed >> 8) % 128), y = float((seed >> 16) % 128);
    // Every third speckle is light, so 30 of the 90; radii run from 1.5 to 3.5.
    img.FillCircle(x, y, 1.5f + float(seed % 3), (i % 3) ? 0xFF5E3E24u : 0xFF9A7048u);
  }
  return img;
}

// The edging strip: grass blades on top, a green band below.
Image GrassEdge() {
  Image img(128, 32);
  img.FillRect(0, 12, 128, 14, 0xFF3F9A2Eu);
  img.FillRect(0, 24, 128, 4, 0xFF2C7020u);
  for (int x = 0; x < 128; x += 6) Line(img, float(x), 14, float(x) + 3, 3, 2.5f, 0xFF56C03Cu);
  return img;
}

// Tall, so that the gradient spans the height of a level before it repeats
// (the levels map its bottom row to their lowest y); clouds in the middle.
Image Sky() {
  Image img(128, 2048);
  // Dividing by 2047, not 2048, lets the last row reach the second colour exactly.
  for (int y = 0; y < 2048; ++y) img.FillRect(0, y, 128, 1, Mix(0xFF3A80D8u, 0xFFD8EEF8u, float(y) / 2047.0f));
  for (auto [cx, cy] : {std::pair{30.0f, 700.0f}, {95.0f, 900.0f}, {60.0f, 1150.0f}}) {
    img.FillCircle(cx, cy, 16, 0xE0FFFFFFu);
    img.FillCircle(cx + 18, cy + 4, 13, 0xE0FFFFFFu);
    img.FillCircle(cx - 18, cy + 5, 11, 0xE0FFFFFFu);
  }
  return img;
}

Image Stripe() {
  Image img(64, 16, 0xFF8A8A80u);
  for (int x = 0; x < 64; x += 16) img.FillRect(x, 0, 2, 16, 0xFF5A5A52u);
  // Drawn after the joints, so the light top edge runs unbroken across them.
  img.FillRect(0, 0, 64, 2, 0xFFB0B0A8u);
  return img;
}

Image Thorns() {
  Image img(80, 32);
  for (int i = 0; i < 5; ++i) {
    // Five spikes of 16 pixels fill the 80 exactly: the first spans 0 to 16, the last 64 to 80, so
    // copies side by side join without a gap.
    const float x = 8.0f + 16.0f * i;
    FillPolygon(img, {{x - 8, 32}, {x + 8, 32}, {x, 2}}, 0xFFB02828u);
    FillPolygon(img, {{x - 3, 30}, {x + 3, 30}, {x, 12}}, 0xFFE06060u);
  }
  return img;
}

Image Mine() {
  Image img(64, 64);
  for (int i = 0; i < 8; ++i) {
    const float a = kPi * i / 4;
    // Eight spikes, 45 degrees apart. They reach 29 from the middle plus half the width of 2,
    // which is 31 and just inside the 64-pixel image. The body drawn next hides their inner ends.
    Line(img, 32, 32, 32 + 29 * std::cos(a), 32 + 29 * std::sin(a), 4, 0xFF404040u);
  }
  img.FillCircle(32, 32, 22, 0xFF303030u);
  img.FillCircle(26, 26, 6, 0xFFE04040u);
  return img;
}

Image Flag() {
  Image img(80, 160);
  img.FillRect(14, 4, 6, 156, 0xFF6A4A2Au);
  FillPolygon(img, {{20, 8}, {76, 26}, {20, 46}}, 0xFFE03030u);
  img.FillCircle(17, 6, 5, 0xFFF0D040u);
  return img;
}

Image Gate() {
  Image img(64, 256);
  // One gold and one red band make a period of 32 rows; 256 holds eight whole periods, so the
  // pattern also continues when the picture repeats upwards.
  for (int y = 0; y < 256; y += 32) {
    img.FillRect(8, y, 48, 16, 0xC0F0D040u);
    img.FillRect(8, y + 16, 48, 16, 0xC0E03030u);
  }
  return img;
}

Image Secret() {
  Image img(64, 64);
  std::vector<std::pair<float, float>> star;
  for (int i = 0; i < 10; ++i) {
    // Even points are tips at radius 30, odd ones notches at 12. Rows count downwards, so the
    // quarter turn back puts point 0 at (32, 2), a tip pointing up.
    const float r = (i % 2) ? 12.0f : 30.0f, a = kPi * i / 5 - kPi / 2;
    star.push_back({32 + r * std::cos(a), 32 + r * std::sin(a)});
  }
  // The star is concave: fill it as triangles from its middle.
  for (std::size_t i = 0; i < star.size(); ++i)
    FillPolygon(img, {{32, 32}, star[i], star[(i + 1) % star.size()]}, 0xFFB070F0u);
  // Covers the middle, where the ten triangles meet.
  img.FillCircle(32, 32, 7, 0xFFFFFFFFu);
  return img;
}

Image Sign() {
  Image img(64, 96);
  img.FillRect(28, 40, 8, 56, 0xFF6A4A2Au);
  img.FillRect(4, 4, 56, 40, 0xFF9A6A3Au);
  img.FillRect(8, 8, 48, 32, 0xFFE8D8A0u);
  img.FillRect(30, 22, 4, 14, 0xFF30405Au);
  img.FillCircle(32, 15, 3, 0xFF30405Au);
  return img;
}

// Four pieces stacked: top, two middles, bottom (the vertical ladder's cut).
Image LadderTexture() {
  Image img(64, 128);
  img.FillRect(6, 0, 8, 128, 0xFF8A5A2Au);
  img.FillRect(50, 0, 8, 128, 0xFF8A5A2Au);
  // Rungs repeat every 16 rows and start at 8, so each 32-row quarter holds two whole rungs, at
  // its rows 8 and 24, and none is cut between quarters.
  for (int y = 8; y < 128; y += 16) img.FillRect(14, y, 36, 6, 0xFFB07A40u);
  return img;
}

Image LadderBase() {
  Image img(96, 24);
  img.FillRect(0, 6, 96, 18, 0xFF6A6A60u);
  img.FillRect(4, 0, 88, 8, 0xFF8A8A80u);
  return img;
}

Image RopeTexture() {
  Image img(64, 12);
  // Starts left of the image so that slanted strands also cover its left edge; this needs
  // FillCircle to accept centres off the image. The spacing of 8 divides the width of 64, so the
  // strand leaving on the right at 60 continues as the one starting at -4.
  for (int x = -12; x < 64; x += 8) Line(img, float(x), 11, float(x) + 10, 1, 4, 0xFFC8A060u);
  img.FillRect(0, 0, 64, 1, 0xFF8A6A30u);
  img.FillRect(0, 11, 64, 1, 0xFF8A6A30u);
  return img;
}

// Four pieces side by side (the rope ladder's cut): rungs between two ropes.
Image RopeLadderTexture() {
  Image img(256, 40);
  img.FillRect(0, 2, 256, 4, 0xFFC8A060u);
  img.FillRect(0, 34, 256, 4, 0xFFC8A060u);
  // Four rungs fall in each 64-pixel quarter, at its columns 6, 22, 38 and 54, so all quarters
  // look alike.
  for (int x = 6; x < 256; x += 16) img.FillRect(x, 2, 5, 36, 0xFF9A6A30u);
  return img;
}

Image Fern() {
  Image img(64, 128);
  for (int leaf = 0; leaf < 5; ++leaf) {
    // Leans of -22, -11, 0, 11 and 22 pixels; the more a leaf leans, the lower its tip, from row
    // 20 in the middle to row 42 outside.
    const float lean = (leaf - 2) * 11.0f;
    Line(img, 32, 127, 32 + lean, 20.0f + std::abs(lean), 7, leaf % 2 ? 0xFF2E8A3Au : 0xFF48B048u);
  }
  return img;
}

Image MapGround() {
  Image img(kMapGroundSize, kMapGroundSize, 0xFF8CC070u);
  // The map lays copies side by side, overlapping by 25 texels: patches keep
  // clear of the edges so that no patch is cut at a seam.
  constexpr unsigned kClear = 41;  // the overlap, the largest radius and a texel
  // Used as a modulus on unsigned values, so kMapGroundSize must stay above 82. The 41 is 25 of
  // overlap, a largest radius of 6 + 9 and one texel; raise kClear along with either of them.
  constexpr unsigned kSpan = kMapGroundSize - 2 * kClear;
  unsigned seed = 11;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    img.FillCircle(float(kClear + (seed >> 8) % kSpan), float(kClear + (seed >> 16) % kSpan), 6.0f + float(seed % 10),
                   0xFF6EA858u);
  }
  return img;
}

Image Pin() {
  Image img(48, 64);
  FillPolygon(img, {{8, 24}, {40, 24}, {24, 62}}, 0xFFC03030u);
  img.FillCircle(24, 22, 18, 0xFFE04040u);
  img.FillCircle(24, 22, 8, 0xFFFFFFFFu);
  return img;
}

Image Waypoint() {
  Image img(24, 24);
  img.FillCircle(12, 12, 9, 0xFFF0E0A0u);
  img.FillCircle(12, 12, 5, 0xFFB08040u);
  return img;
}

// A soft white star: the score-bar effect tints it with its particle colour.
Image Sparkle() {
  Image img(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = std::fabs(x + 0.5f - 8) / 8, dy = std::fabs(y + 0.5f - 8) / 8;
      // Fades with the distance from the middle; the rays below add a cross along the two axes,
      // where the smaller offset is under a quarter.
      const float glow = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
      const float rays = std::max(0.0f, 1 - 4 * std::min(dx, dy)) * (1 - std::max(dx, dy));
      // The cap matters: at the four middle pixels the sum is about 1.53, which would make 391 and
      // lose its top bit in the shift, leaving a dimmer middle.
      const float a = std::min(1.0f, glow * glow + rays);
      if (a > 0) img.At(x, y) = std::uint32_t(a * 255) << 24 | 0xFFFFFFu;
    }
  return img;
}

// The jewel flag chooses a faceted diamond over a round coin; the colour is the base for both.
struct CoinLook {
  std::uint32_t color;
  bool jewel;
};
// Per item set: Rudy's coins, Hollis's dollar notes, Marigold's and Tamsin's jewels.
constexpr CoinLook kLooks[4] = {{0xFF58B050u, false}, {0xFF40D0E0u, true}, {0xFFF08030u, true}, {0xFFF0C030u, false}};

// Row 0 gives the small 32-pixel item, any other row the 48-pixel one. The column indexes kLooks
// unchecked, so it must be 0 to 3.
Image Coin(int row, int column) {
  const int size = row == 0 ? 32 : 48;
  Image img(size, size);
  const float c = size / 2.0f, r = c - 2;
  const CoinLook look = kLooks[column];
  if (look.jewel) {
    FillPolygon(img, {{c, 1}, {float(size) - 2, c}, {c, float(size) - 1}, {2, c}}, look.color);
    FillPolygon(img, {{c, 6}, {c + r / 2, c}, {c, c}}, 0xC0FFFFFFu);
  } else {
    // A full disc in a colour 30 percent darker, then a disc 3 pixels smaller on top, leaves a
    // dark rim.
    img.FillCircle(c, c, r, Mix(look.color, 0xFF000000u, 0.3f));
    img.FillCircle(c, c, r - 3, look.color);
    img.FillCircle(c - r / 3, c - r / 3, r / 4, 0xC0FFFFFFu);
  }
  return img;
}

// Sprite animations: frames packed left to right into one texture.
struct Frame {
  Image image;
  // In the quad's space y grows upwards: Animation adds the image's height to bottom to get the
  // top.
  float left, bottom;  // the quad's lower left corner about the sprite's origin
};
struct Clip {
  const char* name;
  std::uint16_t rate;
  std::vector<Frame> frames;
};

// The smallest power of two not below n, and 1 for n of 1 or less: 576 becomes 1024.
int PowerOfTwo(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Measures first, since the texture's size must be known, then places the frames in the same
// order. The walker's nine frames of 64 x 96 need 576 x 96 and get a texture of 1024 x 128. Sizes
// are stored in 16 bits, so the rounded width must stay below 65536.
std::string Animation(const std::vector<Clip>& clips) {
  int width = 0, height = 0;
  for (const Clip& c : clips)
    for (const Frame& f : c.frames) {
      width += f.image.width;
      height = std::max(height, f.image.height);
    }
  fixture::sprite::SaFile file;
  file.textures.push_back({std::uint16_t(PowerOfTwo(width)), std::uint16_t(PowerOfTwo(height))});
  // Runs on across clips and is never reset, so no two frames share columns of the texture.
  int x = 0;
  for (const Clip& c : clips) {
    fixture::sprite::SaClip clip(c.name, c.rate);
    for (const Frame& f : c.frames) {
      fixture::sprite::SaFrame s;
      s.texture = 0;
      s.x = std::uint16_t(x);
      s.y = 0;
      s.w = std::uint16_t(f.image.width);
      s.h = std::uint16_t(f.image.height);
      s.left = f.left;
      s.bottom = f.bottom;
      s.right = f.left + float(f.image.width);
      s.top = f.bottom + float(f.image.height);
      s.pixels = f.image.pixels;
      clip.frames.push_back(s);
      x += f.image.width;
    }
    file.clips.push_back(clip);
  }
  const std::vector<std::uint8_t> bytes = fixture::sprite::BuildSa(file);
  // Built from a range, not a C string, so zero bytes in the binary data survive.
  return std::string(bytes.begin(), bytes.end());
}

// A fox standing in a 64 x 96 box, feet at the bottom middle, facing right.
// legs: the stride (-1 .. 1); arms up for climbing; tucked for a jump.
Image Fox(std::uint32_t fur, float stride, bool armsUp, bool tucked) {
  // Parts are painted from back to front, so the order of the calls decides what covers what: the
  // body hides the tops of the legs, the head the ears' roots.
  Image img(64, 96);
  const std::uint32_t dark = Mix(fur, 0xFF000000u, 0.35f), light = 0xFFF8F0E0u;
  // Tail.
  for (int i = 0; i < 14; ++i) img.FillCircle(18.0f - i * 0.9f, 58.0f + i * 0.8f, 7.0f - i * 0.2f, fur);
  img.FillCircle(6, 70, 5, light);
  // Legs.
  const float legTop = tucked ? 70.0f : 66.0f, legBottom = tucked ? 84.0f : 94.0f;
  // The legs swing against each other: at stride 1 the feet stand at 36 and 30, at -1 at 20 and
  // 46.
  Line(img, 28, legTop, 28 + 8 * stride, legBottom, 7, dark);
  Line(img, 38, legTop, 38 - 8 * stride, legBottom, 7, dark);
  // Body and belly.
  img.FillCircle(33, 56, 15, fur);
  img.FillCircle(36, 60, 8, light);
  // Arms.
  if (armsUp) {
    Line(img, 26, 48, 22, 22, 6, dark);
    Line(img, 40, 48, 44, 22, 6, dark);
  } else {
    Line(img, 40, 50, 46 - 6 * stride, 64, 6, dark);
  }
  // Head, ears, snout, eye.
  img.FillCircle(36, 30, 13, fur);
  FillPolygon(img, {{26, 22}, {32, 20}, {27, 6}}, fur);
  FillPolygon(img, {{38, 19}, {45, 22}, {44, 6}}, fur);
  FillPolygon(img, {{44, 28}, {60, 33}, {44, 38}}, fur);
  img.FillCircle(59, 33, 2.5f, 0xFF202020u);
  img.FillCircle(42, 27, 3, 0xFFFFFFFFu);
  img.FillCircle(43, 27, 1.6f, 0xFF202020u);
  return img;
}

std::string WalkerAnimationFile(std::uint32_t fur) {
  // Half the 64-pixel width to the left and a bottom of 0 put the sprite's origin between the
  // feet.
  auto frame = [&](float stride, bool up, bool tucked) { return Frame{Fox(fur, stride, up, tucked), -32.0f, 0.0f}; };
  return Animation({
      {"Idle", 2, {frame(0, false, false), frame(0.15f, false, false)}},
      {"Walk", 8, {frame(-1, false, false), frame(0, false, false), frame(1, false, false), frame(0, false, false)}},
      {"Jump", 4, {frame(0.6f, false, true)}},
      {"Climb", 6, {frame(-0.5f, true, false), frame(0.5f, true, false)}},
  });
}

Image RocketImage(bool flameLong) {
  Image img(112, 48);
  // The long flame's tip lies at x = -6 and is cut off by the image's edge; the short one ends at
  // 4. Both images keep one size, so the hull holds still while the flame flickers.
  const float flame = flameLong ? 30.0f : 20.0f;
  FillPolygon(img, {{24, 14}, {24, 34}, {24 - flame, 24}}, 0xFFF0A030u);
  FillPolygon(img, {{24, 18}, {24, 30}, {24 - flame * 0.6f, 24}}, 0xFFFFF0A0u);
  FillPolygon(img, {{24, 8}, {88, 8}, {110, 24}, {88, 40}, {24, 40}}, 0xFFD8D8E0u);
  FillPolygon(img, {{24, 8}, {40, 8}, {28, 0}, {20, 0}}, 0xFFC03030u);
  FillPolygon(img, {{24, 40}, {40, 40}, {28, 47}, {20, 47}}, 0xFFC03030u);
  img.FillCircle(70, 24, 9, 0xFF4A6FD0u);
  img.FillCircle(70, 24, 5, 0xFFE07A2Cu);  // the fox at the window
  return img;
}

std::string ArtefactFile(int icon) {
  Image img(48, 48);
  switch (icon) {
    case 0:  // a bottle
      img.FillRect(20, 4, 8, 12, 0xFF3C9D5Au);
      img.FillCircle(24, 30, 14, 0xFF3C9D5Au);
      img.FillCircle(19, 26, 4, 0xC0FFFFFFu);
      break;
    case 1:  // a wrench
      Line(img, 12, 40, 34, 14, 7, 0xFF9A9AA8u);
      img.FillCircle(36, 12, 9, 0xFF9A9AA8u);
      img.FillCircle(40, 8, 5, 0x00000000u);
      break;
    default:  // a jar of cream
      img.FillRect(10, 16, 28, 26, 0xFFF0E8D8u);
      img.FillRect(8, 10, 32, 8, 0xFFD04A8Au);
      break;
  }
  // The artefact glows in the level: a ring behind it.
  Image framed(64, 64);
  // The 48-pixel icon is blended 8 pixels in on each side, which centres it, and the ring shows
  // through where the icon is transparent.
  framed.FillCircle(32, 32, 30, 0x60FFF0A0u);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) framed.Blend(x + 8, y + 8, img.At(x, y));
  return Animation({{"Idle", 1, {Frame{framed, -32.0f, -32.0f}}}});
}

// Runs parallel to kWalkerFiles: the same index gives the fur and the file. The last two furs are
// equal, so those two files get the same pictures.
constexpr std::uint32_t kWalkerFur[5] = {0xFFE07A2Cu, 0xFFD9B31Au, 0xFF3C9D5Au, 0xFF4A6FD0u, 0xFF4A6FD0u};
constexpr const char* kWalkerFiles[5] = {"Data\\Gfx\\Player\\Hollis.sa", "Data\\Gfx\\Player\\Marigold.sa",
                                         "Data\\Gfx\\Player\\Tamsin.sa", "Data\\Gfx\\Player\\Rudy.sa",
                                         "Data\\Gfx\\Player\\Rudy_NoAqualang.sa"};
// The order must match the cases in ArtefactFile, whose default draws the jar for every index
// above 1.
constexpr const char* kArtefactFiles[kArtefactIcons] = {"Data\\Gfx\\Desert\\Artefacts\\bottle.sa",
                                                        "Data\\Gfx\\Desert\\Artefacts\\kozwrek.sa",
                                                        "Data\\Gfx\\Desert\\Artefacts\\krem.sa"};

// Used both for the material definitions and by CoinMaterial, so the two can't drift apart.
std::string CoinName(int row, int column) { return "mtlItem" + std::to_string(row) + "_" + std::to_string(column); }

}  // namespace

const char* CoinMaterial(int row, int column) {
  // Built once, on the first call, and never changed, so the returned pointers stay valid while
  // the program runs.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) n.push_back(CoinName(r, c));
    return n;
  }();
  // Row 1, column 2 is entry 6, mtlItem1_2. An index past the eight names throws, but a column of
  // 4 in row 0 silently yields mtlItem1_0.
  return names.at(std::size_t(row) * 4 + std::size_t(column)).c_str();
}

// The index isn't checked; it must be 0 to 4, in the order of kWalkerFiles.
const char* WalkerAnimation(int walker) { return kWalkerFiles[walker]; }
const char* ArtefactAnimation(int icon) { return kArtefactFiles[icon]; }

// Draws each picture, stores it as a TGA and describes it in one shared material file, then adds
// the shadow and the animations, which need no material there. A new picture needs only a new
// entry in the list.
void AddLevelArt(FileSet& files) {
  const std::string gfx = kGfx;
  struct Picture {
    const char* material;
    const char* file;
    Image image;
  };
  std::vector<Picture> pictures;
  pictures.push_back({kSoil, "soil.tga", Soil()});
  pictures.push_back({kGrassEdge, "grass_edge.tga", GrassEdge()});
  pictures.push_back({kSky, "sky.tga", Sky()});
  pictures.push_back({kStoneStripe, "stone_stripe.tga", Stripe()});
  pictures.push_back({kThorns, "thorns.tga", Thorns()});
  pictures.push_back({kMine, "mine.tga", Mine()});
  pictures.push_back({kGoalFlag, "goal_flag.tga", Flag()});
  pictures.push_back({kGate, "goal_gate.tga", Gate()});
  pictures.push_back({kSecret, "secret.tga", Secret()});
  pictures.push_back({kSign, "sign.tga", Sign()});
  pictures.push_back({kLadder, "ladder.tga", LadderTexture()});
  pictures.push_back({kLadderBase, "ladder_base.tga", LadderBase()});
  pictures.push_back({kRope, "rope.tga", RopeTexture()});
  pictures.push_back({kRopeLadder, "rope_ladder.tga", RopeLadderTexture()});
  pictures.push_back({kFern, "fern.tga", Fern()});
  pictures.push_back({kMapGround, "map_ground.tga", MapGround()});
  pictures.push_back({kMapPin, "map_pin.tga", Pin()});
  pictures.push_back({kMapWaypoint, "map_waypoint.tga", Waypoint()});
  pictures.push_back({kMarker, "marker.tga", Image(8, 8)});
  pictures.push_back({kSparkle, "sparkle.tga", Sparkle()});
  std::vector<std::string> coinNames, coinFiles;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) {
      coinNames.push_back(CoinName(r, c));
      coinFiles.push_back("item" + std::to_string(r) + "_" + std::to_string(c) + ".tga");
    }
  // Picture keeps bare pointers into these strings, so both vectors must be complete before this
  // loop: a later push_back could move the strings. Entry i was filled row by row, so 6 is row 1,
  // column 2.
  for (std::size_t i = 0; i < coinNames.size(); ++i)
    pictures.push_back({coinNames[i].c_str(), coinFiles[i].c_str(), Coin(int(i / 4), int(i % 4))});

  std::string materials;
  for (const Picture& p : pictures) {
    files[gfx + p.file] = TgaFile(p.image);
    materials += fixture::TextObject::OfClass("ClassTexture", p.material)
                     .Set("Texture", fixture::Quote(gfx + p.file))
                     .Set("BlendMode", "1")
                     .Text() +
                 "\n";
  }
  files["Data\\Materials\\Levels.mtl"] = materials;

  // The walking hero's ground shadow, which its native class loads by file name.
  Image shadow(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      // Scaled by the half sizes, the ellipse becomes a unit circle and d the squared distance
      // from its middle. The shadow is black, with alpha falling from 109 to 0; the test below
      // also keeps negative values out of the unsigned cast.
      const float dx = (x + 0.5f - 32) / 32, dy = (y + 0.5f - 8) / 8, d = dx * dx + dy * dy;
      if (d < 1) shadow.At(x, y) = std::uint32_t((1 - d) * 110) << 24;
    }
  files["Data\\Gfx\\Player\\shadow.tga"] = TgaFile(shadow);

  for (int w = 0; w < 5; ++w) files[kWalkerFiles[w]] = WalkerAnimationFile(kWalkerFur[w]);
  // Offsets of half the 112 x 48 image put the origin in the rocket's middle, unlike the walkers,
  // whose origin is at the feet.
  files[kRocketAnimation] =
      Animation({{"Fly", 8, {Frame{RocketImage(false), -56.0f, -24.0f}, Frame{RocketImage(true), -56.0f, -24.0f}}}});
  for (int i = 0; i < kArtefactIcons; ++i) files[kArtefactFiles[i]] = ArtefactFile(i);
}

}  // namespace fennicks::datagen::art
