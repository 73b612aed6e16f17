// Loading a font: the sheet (an uncompressed 32-bit TGA, rows bottom-up) into a
// power-of-two texture scanned for its marker frame, then the character map.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kengine/core/ByteReader.h"
#include "kengine/core/Log.h"
#include "kengine/font/FontSheet.h"
#include "kengine/fs/File.h"
#include "kengine/locale/KUString.h"
#include "kengine/render/RenderMaterialDesc.h"

namespace KEngine {
namespace {

using FontList = KList<KFont, &KFont::cacheLink>;

// A function-level static is built on first use, so the cache is ready even for a caller that runs
// during static initialisation.
FontList& Cache() {
  static FontList cache;
  return cache;
}

constexpr std::size_t kTgaHeaderSize = 18;
constexpr std::uint8_t kTgaTrueColor = 2;
constexpr std::int32_t kTextureFormat = 13, kTextureUsage = 8;
constexpr std::uint32_t kAlphaBlend = 1;

KString FontPath(const KString& name, const char* extension) {
  return KString::Concat(KString::ConcatCStr("Data\\Gfx\\Ui\\Fonts\\", name), extension);
}

// Up to n bytes of the file; fewer when it ends first.
std::vector<std::uint8_t> ReadUpTo(KTextFile& file, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  const std::int64_t got = n ? file.Read(bytes.data(), std::int64_t(n)) : 0;
  bytes.resize(got > 0 ? std::size_t(got) : 0);
  return bytes;
}

// The sheet's own failures name the picture, so that a player can find it; the
// font-level lines that may follow name the font only.
bool SheetFault(const KString& path, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The reason is cut to 159 characters to fit the buffer. The result is false in every case, so a
// loader can log and fail in one return statement.
bool SheetFault(const KString& path, const char* format, ...) {
  char why[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  Log("KFont::LoadSheet(): Texture '%s' cannot be decoded: %s.\n", path.c_str(), why);
  return false;
}

}  // namespace

const KListCore<KFont>& FontCache() { return Cache(); }

// Checks the header, creates the texture and its material, copies the rows in and scans them for
// glyphs, setting height and glyphs on the way. A failure can leave the texture or material
// already assigned; GetFont then deletes the whole font, so a half-loaded one is not handed out.
bool KFont::LoadSheet() {
  const KString path = FontPath(name, ".tga");
  KTextFile file(path);
  if (!file.OpenRead()) {
    Log("KFont::LoadSheet(): Texture '%s' cannot be opened.\n", path.c_str());
    return false;
  }
  const std::vector<std::uint8_t> headerBytes = ReadUpTo(file, kTgaHeaderSize);
  ByteReader header(headerBytes);
  header.Skip(2);  // the id length and colour map type are taken as 0
  const std::uint8_t imageType = header.U8();
  header.Skip(9);
  const std::uint32_t width = header.U16();
  const std::uint32_t imageHeight = header.U16();
  // One test at the end covers the header: the reads take 2 + 1 + 9 + 2 + 2 + 2 = 18 bytes, so a
  // short file is caught before the values read from it are used.
  if (!header.Skip(2))
    return SheetFault(path, "%zu bytes, shorter than the %zu-byte header", headerBytes.size(), kTgaHeaderSize);
  if (imageType != kTgaTrueColor)
    return SheetFault(path, "image type %u, not %u (uncompressed true colour)", unsigned{imageType},
                      unsigned{kTgaTrueColor});
  // Tested before any texture is created, and it also bounds the pixel buffer allocated further
  // down.
  if (width == 0 || imageHeight == 0 || width > kFontSheetMaxSize || imageHeight > kFontSheetMaxSize) {
    SheetFault(path, "%u x %u pixels, not 1 to %u on each side", width, imageHeight, unsigned{kFontSheetMaxSize});
    return LogError(1,
                    "Cant load texture for the font '%s' because one or both of it dimensions is greater than 1024 "
                    "pixels.",
                    name.c_str());
  }

  // A 300 x 200 sheet gets a 512 x 256 texture. The sheet fills the top-left part, and the padding
  // to the right and below is neither written nor scanned here.
  const std::uint32_t textureWidth = NextPowerOfTwo(width), textureHeight = NextPowerOfTwo(imageHeight);
  texture = renderDevice->CreateTexture(std::int32_t(textureWidth), std::int32_t(textureHeight), kTextureFormat,
                                        kTextureUsage, 0);
  if (!texture) return false;
  {
    RenderMaterialDesc desc;
    desc.Init();
    desc.stages.SetSize(1);
    desc.stages[0].blendMode = kAlphaBlend;
    desc.stages[0].texture = texture;
    material = renderDevice->CreateMaterial(2, &desc);
  }
  if (!material) return false;

  // At most 1024 x 1024 x 4 bytes: no overflow.
  const std::size_t rowBytes = std::size_t(width) * 4;
  const std::vector<std::uint8_t> pixelBytes = ReadUpTo(file, rowBytes * imageHeight);
  ByteReader pixels(pixelBytes);
  // The size is asked of the texture rather than taken from the request, because stride has to
  // match the rows really locked. A texture smaller than the sheet is refused, since the copy
  // would run past its rows.
  const std::uint32_t stride = texture->GetWidth(), rows = texture->GetHeight();
  if (stride < width || rows < imageHeight) return false;
  std::uint32_t* locked = texture->Lock(nullptr, nullptr);
  if (locked == nullptr) return false;
  // The device's rows are exactly the texture width apart.
  const std::span<std::uint32_t> image(locked, std::size_t(stride) * rows);
  // With imageHeight 4, stored row 0 goes to image row 3 and stored row 3 to image row 0, which
  // gives the top-first order that ScanFontSheet expects.
  for (std::uint32_t stored = 0; stored < imageHeight; ++stored) {
    const std::span<const std::uint8_t> row = pixels.Bytes(rowBytes);
    if (pixels.Failed()) {
      // Every path out after a successful Lock has to unlock first, this early one included.
      texture->Unlock();
      return SheetFault(path, "its pixels end in row %u of %u", stored + 1, imageHeight);
    }
    // The first stored row is the bottom one.
    std::memcpy(&image[std::size_t(imageHeight - 1 - stored) * stride], row.data(), rowBytes);
  }
  // The scan reads the locked pixels directly, so it must come before Unlock. It is given the
  // sheet's own width and height, with stride only for stepping between rows.
  const FontScan scan = ScanFontSheet(image, stride, width, imageHeight, &height, glyphs);
  texture->Unlock();
  switch (scan) {
    case FontScan::kOk: return true;
    case FontScan::kNoHeight:
      SheetFault(path, "no marker below the top-left pixel in column 0 gives the glyph height");
      return LogError(1, "Cant determine font height by scanning texture for font '%s'.", name.c_str());
    case FontScan::kNoGlyphs:
      SheetFault(path, "no glyph lies between markers");
      return LogError(1, "No character images found while scanning texture of font '%s'.", name.c_str());
  }
  return false;
}

// Needs the glyphs found by LoadSheet, because their count is the limit for the indices that the
// map may use.
bool KFont::LoadMap() {
  const KString path = FontPath(name, ".map");
  KTextFile file(path);
  if (!file.OpenRead()) {
    Log("KFont::LoadMap(): Character map '%s' cannot be opened.\n", path.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes;
  try {
    const std::int64_t size = file.Size();
    // A size of zero or less gives an empty buffer, which ParseFontMap reports as kNotWide because
    // there is no byte-order mark to read.
    bytes = ReadUpTo(file, size > 0 ? std::size_t(size) : 0);
  } catch (const std::bad_alloc&) {
    return LogError(2, "Cant allocate memory for map line for font '%s'.", name.c_str());
  }
  switch (ParseFontMap(bytes, glyphs.Count(), buckets)) {
    case FontMap::kOk: return true;
    case FontMap::kNotWide:
      Log("KFont::LoadMap(): Character map '%s' cannot be decoded: it does not begin with the byte-order mark.\n",
          path.c_str());
      return LogError(1, "Map file for font '%s' have not wchar_t format.", name.c_str());
    case FontMap::kIndexTooBig:
      Log("KFont::LoadMap(): Character map '%s' cannot be decoded: it lists more runs than the %u glyphs.\n",
          path.c_str(), glyphs.Count());
      return LogError(1, "Image index is too big for font '%s'.", name.c_str());
    case FontMap::kNoMemory:
      return LogError(2, "Cant allocate memory for map line for font '%s'.", name.c_str());
  }
  return false;
}

// The order matters: LoadMap checks against the glyph count from LoadSheet, and the texel sizes
// need the finished texture. They come from the texture's size, not the sheet's: in a texture 512
// wide, a glyph at x 128 starts at u = 128 / 512 = 0.25.
bool KFont::Load() {
  if (renderDevice == nullptr || !LoadSheet() || !LoadMap()) return false;
  texelWidth = 1.0f / float(texture->GetWidth());
  texelHeight = 1.0f / float(texture->GetHeight());
  return true;
}

KFont* GetFont(const KString& name) {
  for (KFont* font = Cache().Head(); font; font = FontList::Next(font))
    if (KString::Equals(font->Name(), name)) return font;
  std::unique_ptr<KFont> font(new (std::nothrow) KFont(name));
  if (!font) {
    LogError(2, "Cant create font object.");
    return nullptr;
  }
  // The font is deleted here and not cached, so the next request for the same name reads the files
  // again.
  if (!font->Load()) return nullptr;
  Cache().PushFront(font.get());
  return font.release();  // the cache owns it now
}

bool FreeFontsAndLocalStrings() {
  const bool released = KUString::ReleaseManager();
  // Each font leaves the cache in its destructor.
  while (KFont* font = Cache().Head()) {
    std::unique_ptr<KFont> owned(font);
  }
  return released;
}

}  // namespace KEngine
