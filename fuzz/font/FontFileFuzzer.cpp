// A font as the game loads it: the TGA sheet and the character map as files of
// the data folder, read by GetFont into a texture of a device that keeps its
// pixels in memory of exactly the size asked for. Input: the sheet's length
// (32-bit little-endian, cut to what follows), the sheet, then the map.
// A loaded font's glyphs lie inside its texture, and measuring any character
// reaches only glyphs that exist.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/MemoryDevice.h"
#include "fuzz/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::KeepArtifactsHere(argc, argv);
  KEngine::StartLog("");
  fuzz::InstallMemoryDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t sheetLength =
      std::min<std::size_t>(size - 4, std::uint32_t(data[0] | data[1] << 8 | data[2] << 16) | std::uint32_t(data[3]) << 24);
  const std::span<const std::uint8_t> sheet(data + 4, sheetLength), map(data + 4 + sheetLength, size - 4 - sheetLength);
  fuzz::ProgramFolder().Write("Data\\Gfx\\Ui\\Fonts\\Fuzz.tga", sheet);
  fuzz::ProgramFolder().Write("Data\\Gfx\\Ui\\Fonts\\Fuzz.map", map);
  KEngine::KFont* font = nullptr;
  {
    fuzz::EnterFolder in(fuzz::ProgramFolder());
    font = KEngine::GetFont(KEngine::KString("Fuzz"));
  }
  if (font != nullptr) {
    const KEngine::RenderTexture* texture = font->Texture().Alive();
    if (texture == nullptr) __builtin_trap();
    for (const KEngine::Glyph& g : font->Glyphs())
      if (g.x < 0 || g.y < 0 || g.width <= 0 || std::uint64_t(g.x) + std::uint64_t(g.width) > texture->GetWidth() ||
          std::uint64_t(g.y) >= texture->GetHeight())
        __builtin_trap();
    // Every character, mapped or not, measures and draws from a known glyph.
    std::u16string all;
    for (char32_t c = 1; c < 0x10000; c += (c < 0x300 ? 1 : 97)) all += static_cast<char16_t>(c);
    float width = 0.0f;
    if (!font->MeasureText(KEngine::kDefaultTextStyle, all.c_str(), &width, -1) || !(width >= 0.0f)) __builtin_trap();
    for (char16_t c : all) {
      const KEngine::Glyph& g = font->GlyphOf(c);
      const bool known = &g >= font->Glyphs().begin() && &g < font->Glyphs().end();
      if (!known && (g.x != 0 || g.y != 0 || g.width != 0 || g.height != 0)) __builtin_trap();
    }
  }
  KEngine::FreeFontsAndLocalStrings();
  return 0;
}
