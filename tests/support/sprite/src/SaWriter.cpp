/*
 * Serialises an SaFile description into bytes, or lists the offsets at which its fields start.
 * Both come from the same Write pass, so the offsets always match the bytes. The layout is four
 * header words, tags, texture sizes, an optional palette, then the clips with their frames, pixels
 * and tag points.
 */
#include "fixture/sprite/SaWriter.h"

#include <cstring>

namespace fixture::sprite {
namespace {

class Writer {
 public:
  explicit Writer(std::vector<std::size_t>* starts) : starts_(starts) {}
  // Marks the current offset as the start of a field; with no list given it does nothing.
  void Field() {
    if (starts_) starts_->push_back(bytes.size());
  }
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  // Stores the float's bits low byte first, so 1.0f becomes 00 00 80 3F.
  void F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    U8(0);
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::vector<std::size_t>* starts_;
};

void Write(const SaFile& f, Writer& w) {
  w.Field();
  // An explicit count replaces the real one in the header but not the number of items written, so
  // a file can claim more or fewer than it holds.
  w.U16(f.tagCount.value_or(static_cast<std::uint16_t>(f.tags.size())));
  w.Field();
  w.U16(f.clipCount.value_or(static_cast<std::uint16_t>(f.clips.size())));
  w.Field();
  w.U16(f.textureCount.value_or(static_cast<std::uint16_t>(f.textures.size())));
  w.Field();
  w.U16((f.paletted ? 1u : 0u) | f.extraFlags);
  for (const std::string& t : f.tags) {
    w.Field();
    w.Text(t);
  }
  for (const SaFile::Texture& t : f.textures) {
    w.Field();
    // Height comes before width here, while the frames below store width first.
    w.U16(t.height);
    w.U16(t.width);
  }
  if (f.paletted) {
    w.Field();
    // Stored as the count less one, so that 256 colours fit into a byte as 255.
    w.U8(f.paletteCount.value_or(static_cast<std::uint8_t>(f.palette.size() - 1)));
    for (const auto& e : f.palette) {
      w.Field();
      w.U8(e[0]);
      w.U8(e[1]);
      w.U8(e[2]);
    }
  }
  for (const SaClip& c : f.clips) {
    w.Field();
    // Frame count and frame rate form one field, marked once.
    w.U16(c.frameCount.value_or(static_cast<std::uint16_t>(c.frames.size())));
    w.U16(c.frameRate);
    w.Field();
    w.Text(c.name);
    for (const SaFrame& fr : c.frames) {
      w.Field();
      w.U16(fr.texture);
      w.U16(fr.x);
      w.U16(fr.y);
      w.U16(fr.w);
      w.U16(fr.h);
      for (float q : {fr.left, fr.bottom, fr.right, fr.top}) w.F32(q);
      for (std::uint32_t p : fr.pixels) {
        w.Field();
        // A paletted pixel takes the low two bytes of its value, any other all four.
        if (f.paletted) {
          w.U8(p & 0xFF);
          w.U8((p >> 8) & 0xFF);
        } else {
          w.U8(p & 0xFF);          // blue
          w.U8((p >> 8) & 0xFF);   // green
          w.U8((p >> 16) & 0xFF);  // red
          w.U8(p >> 24);           // alpha
        }
      }
      for (const SaPoint& t : fr.tags) {
        w.Field();
        w.F32(t.x);
        w.F32(t.y);
      }
    }
  }
}

}  // namespace

std::vector<std::uint8_t> BuildSa(const SaFile& file) {
  Writer w(nullptr);
  Write(file, w);
  return std::move(w.bytes);
}

std::vector<std::size_t> SaFieldStarts(const SaFile& file) {
  std::vector<std::size_t> starts;
  Writer w(&starts);
  Write(file, w);
  return starts;
}

SaFrame SolidFrame(std::uint16_t texture, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                   std::uint32_t argb) {
  SaFrame f;
  f.texture = texture;
  f.x = x;
  f.y = y;
  f.w = w;
  f.h = h;
  // Centres the quad on the origin: a width of 10 runs from -5 to 5.
  f.left = -static_cast<float>(w) / 2;
  f.bottom = -static_cast<float>(h) / 2;
  f.right = static_cast<float>(w) / 2;
  f.top = static_cast<float>(h) / 2;
  f.pixels.assign(std::size_t{w} * h, argb);
  return f;
}

}  // namespace fixture::sprite
