// The ".sa" reader. Everything in the file is untrusted: a frame's texture
// index and rectangle decide where its pixels are written, so both are checked
// against the texture entries, and every count is checked against the bytes
// left before anything is sized by it.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "kengine/core/ByteReader.h"
#include "kengine/core/Log.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/sprite/SpriteAnim.h"

namespace KEngine {
namespace {

constexpr std::size_t kTextureEntryBytes = 4;
constexpr std::size_t kFrameHeaderBytes = 26;
constexpr std::size_t kTagBytes = 8;
// A clip's frame count and rate, then a name of at least one character.
constexpr std::size_t kSmallestClipBytes = 4 + 2;
// Names are cut after this many characters, and the next read starts there.
constexpr std::size_t kMaxNameLength = 1023;
constexpr std::uint16_t kPaletted = 1;

class SaReader {
 public:
  SaReader(KSpriteAnim& anim, std::span<const std::uint8_t> bytes, const char* name)
      : anim_(anim), in_(bytes), name_(name ? name : "") {}

  bool Read() {
    const std::uint16_t tagCount = in_.U16();
    const std::uint16_t clipCount = in_.U16();
    const std::uint16_t textureCount = in_.U16();
    const std::uint16_t flags = in_.U16();
    if (in_.Failed()) return Fail("shorter than its header");
    paletted_ = (flags & kPaletted) != 0;
    if (!ReadTagNames(tagCount) || !ReadTextures(textureCount)) return false;
    if (paletted_ && !ReadPalette()) return false;
    if (clipCount > in_.Remaining() / kSmallestClipBytes) return Fail("more clips than the file holds");
    anim_.clips.SetSize(clipCount);
    for (KSpriteAnimClip& clip : anim_.clips)
      if (!ReadClip(clip)) return false;
    return true;
  }

 private:
  // Every failure of the file's contents is logged with the file's name.
  bool Fail(const char* why) {
    Log("KSpriteAnim::LoadAnimated('%s'): Damaged file: %s.\n", name_, why);
    return false;
  }

  // Up to a zero byte, which is consumed, or the first kMaxNameLength bytes.
  std::string_view Name() {
    const std::size_t start = in_.Position();
    const std::span<const std::uint8_t> window = in_.Bytes(std::min(in_.Remaining(), kMaxNameLength));
    if (window.empty()) {
      in_.Fail();  // not even the terminator is left
      return {};
    }
    const auto* text = reinterpret_cast<const char*>(window.data());
    const void* zero = std::memchr(window.data(), 0, window.size());
    if (zero == nullptr) {
      // A long name is cut and the next read starts inside it; a name that
      // runs into the end of the file is a short read.
      if (window.size() < kMaxNameLength) in_.Fail();
      return {text, window.size()};
    }
    const std::size_t length = static_cast<const std::uint8_t*>(zero) - window.data();
    in_.Seek(start + length + 1);
    return {text, length};
  }

  bool ReadTagNames(std::uint16_t count) {
    if (count == 0) return true;
    if (count > in_.Remaining()) return Fail("more tag names than the file holds");
    tagCount_ = count;
    anim_.tagNames.SetSize(count);
    for (KString& tag : anim_.tagNames) {
      const std::string_view text = Name();
      if (in_.Failed()) return Fail("a tag name runs past the end");
      if (text.empty()) Log("KSpriteAnim::LoadAnimated('%s'): Empty tag name.\n", name_);
      tag = KString(text);
    }
    return true;
  }

  bool ReadTextures(std::uint16_t count) {
    if (count > in_.Remaining() / kTextureEntryBytes) return Fail("more textures than the file holds");
    anim_.textures.SetSize(count);
    anim_.materials.SetSize(count);
    anim_.textureCount = count;
    sizes_.resize(count);
    RenderMaterialDesc desc;
    desc.Init();
    desc.stages.SetSize(1);
    desc.stages[0].blendMode = 1;
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t height = in_.U16();
      const std::uint16_t width = in_.U16();
      sizes_[i] = {width, height};
      KUnknownPtr<RenderTexture> texture;
      if (renderDevice != nullptr) texture = renderDevice->CreateTexture(width, height, 13, 8, 0);
      if (!texture) {
        Log("KSpriteAnim::LoadAnimated(): Can not create texture.\n");
        // The line above names no file; a damaged size is the usual cause.
        Log("KSpriteAnim::LoadAnimated('%s'): texture %u of %u, %u x %u pixels, was refused by the device.\n", name_,
            unsigned{i} + 1, unsigned{count}, unsigned{width}, unsigned{height});
        return false;
      }
      // Rows are written width x 4 bytes apart: a smaller texture than asked
      // for would put the file's rectangles outside its memory.
      if (texture->GetWidth() < width || texture->GetHeight() < height)
        return Fail("the device made a texture smaller than asked for");
      desc.stages[0].texture = texture;
      anim_.materials[i] = renderDevice->CreateMaterial(2, &desc);
      anim_.textures[i] = std::move(texture);
    }
    return true;
  }

  bool ReadPalette() {
    const std::size_t entries = std::size_t{in_.U8()} + 1;
    if (in_.Failed() || entries * 3 > in_.Remaining()) return Fail("the palette runs past the end");
    // Pixels index up to 255 whatever the count: entries past it stay black.
    const std::span<const std::uint8_t> colours = in_.Bytes(entries * 3);
    std::memcpy(palette_.data(), colours.data(), colours.size());
    return true;
  }

  bool ReadClip(KSpriteAnimClip& clip) {
    const std::uint16_t frameCount = in_.U16();
    const std::uint16_t frameRate = in_.U16();
    const std::string_view clipName = Name();
    if (in_.Failed()) return Fail("a clip runs past the end");
    if (clipName.empty()) return Fail("a clip without a name");
    clip.name = KString(clipName);
    clip.frameRate = frameRate;
    const std::size_t frameBytes = kFrameHeaderBytes + tagCount_ * kTagBytes;
    if (frameCount > in_.Remaining() / frameBytes) return Fail("more frames than the file holds");
    if (frameCount == 0) return true;
    clip.frames = std::make_unique<KSpriteAnimFrame[]>(frameCount);
    clip.frameCount = frameCount;
    for (std::uint32_t i = 0; i < frameCount; ++i)
      if (!ReadFrame(clip.frames[i])) return false;
    return true;
  }

  bool ReadFrame(KSpriteAnimFrame& frame) {
    const std::uint16_t index = in_.U16();
    const std::uint16_t x = in_.U16(), y = in_.U16(), w = in_.U16(), h = in_.U16();
    for (float& q : frame.quad) q = in_.F32();
    if (in_.Failed()) return Fail("a frame runs past the end");
    if (index >= anim_.textureCount) return Fail("a frame names a texture the file does not have");
    const auto [textureWidth, textureHeight] = sizes_[index];
    if (w > textureWidth || x > textureWidth - w || h > textureHeight || y > textureHeight - h)
      return Fail("a frame's rectangle leaves its texture");
    frame.texture = anim_.textures[index];
    frame.material = anim_.materials[index];
    frame.source[0] = static_cast<float>(x) + 0.5f;
    frame.source[1] = static_cast<float>(y) + 0.5f;
    frame.source[2] = static_cast<float>(w) - 1.0f;
    frame.source[3] = static_cast<float>(h) - 1.0f;
    if (!ReadPixels(*frame.texture, x, y, w, h)) return false;
    if (tagCount_ > 0) {
      if (tagCount_ * kTagBytes > in_.Remaining()) return Fail("tag points run past the end");
      frame.tags = std::make_unique<KVec2[]>(tagCount_);
      for (std::uint32_t t = 0; t < tagCount_; ++t) {
        frame.tags[t].x = in_.F32();
        frame.tags[t].y = in_.F32();
      }
    }
    return true;
  }

  // The rectangle's rows go to texture rows y, y + 1, ... at column x.
  bool ReadPixels(RenderTexture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const std::size_t bytesPerPixel = paletted_ ? 2 : 4;
    if (std::size_t{w} * h * bytesPerPixel > in_.Remaining()) return Fail("a frame's pixels run past the end");
    std::uint32_t* pixels = texture.Lock(nullptr, nullptr);
    if (pixels == nullptr) return false;
    const std::size_t stride = std::size_t{texture.GetWidth()} * 4;
    auto* base = reinterpret_cast<std::uint8_t*>(pixels);
    for (std::uint32_t row = 0; row < h && w > 0; ++row) {
      std::uint8_t* out = base + (std::size_t{y} + row) * stride + std::size_t{x} * 4;
      if (!paletted_) {
        std::memcpy(out, in_.Bytes(std::size_t{w} * 4).data(), std::size_t{w} * 4);
        continue;
      }
      const std::uint8_t* in = in_.Bytes(std::size_t{w} * 2).data();
      for (std::uint32_t i = 0; i < w; ++i, in += 2, out += 4) {
        std::memcpy(out, &palette_[std::size_t{in[0]} * 3], 3);
        out[3] = in[1];
      }
    }
    texture.Unlock();
    return true;
  }

  struct Size {
    std::uint16_t width, height;
  };

  KSpriteAnim& anim_;
  ByteReader in_;
  const char* name_;
  bool paletted_ = false;
  std::size_t tagCount_ = 0;
  std::vector<Size> sizes_;  // of each texture entry, as the file gives it
  std::array<std::uint8_t, 256 * 3> palette_{};
};

}  // namespace

bool KSpriteAnim::LoadFromBytes(std::span<const std::uint8_t> bytes, const char* fileName) {
  Clear();
  SaReader reader(*this, bytes, fileName);
  if (reader.Read()) return true;
  Clear();
  return false;
}

}  // namespace KEngine
