// Drawing on the SDL surfaces of device contexts: blits with vertical flipping
// between bottom-up and top-down images, black and white fills, single pixels,
// text with the DC's FreeType font or the built-in font, metrics and gamma.
// Every call clips to its surfaces: caller sizes never reach outside them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "pellar_private.h"
#include "wine/debug.h"

// Turns device-context drawing calls into SDL operations or direct writes on the surface behind
// the DC. Drawing entries fetch that surface through SurfaceOf, cut the caller's rectangle down in
// 64-bit arithmetic, and only then narrow it to SDL's 16-bit fields or touch pixel memory under a
// SurfaceLock. Stretching hands equal-sized requests to BitBlt, which compares the flip state of
// both DCs and passes the block to PELLAR_BlitSurface. Text output chooses between two glyph
// routines that both end in TextPixel. The width, extent and metrics entries ignore the DC and
// describe the fixed cell of the built-in font.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// Each code from 0 to 127 owns 13 consecutive bytes, so the glyph for code 65 starts at byte 65 *
// 13 = 845. DrawBuiltIn depends on this stride.
extern const std::array<std::uint8_t, 128 * 13> simple_font;

namespace {

using i64 = std::int64_t;

// A glyph byte covers 8 columns; the ninth column is left undrawn and separates characters. The
// width and extent entries report the same 9, so measured and drawn built-in text agree.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kGlyphRows = 13;
// DrawFreeType skips the pixels of a glyph whose reported size exceeds this, which bounds its
// buffer, but still advances the pen past it.
constexpr DWORD kMaxGlyphBytes = 256 * 1024;

// The update call must run before the surface field is read, so that callers get the pointer it
// leaves behind. The result can be null, and callers test for that.
SDL_Surface* SurfaceOf(wine::DC* dc) {
  if (dc == nullptr || dc->physDev == nullptr) return nullptr;
  PELLAR_DC_UpdatePhysDevSurface(dc);
  return static_cast<PellarPhysDev*>(dc->physDev)->surface;
}

// A rectangle in 64-bit arithmetic, so that caller values cannot wrap.
struct Box {
  // Right and bottom are exclusive, so the width is right - left.
  i64 left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
  // Boxes that don't overlap come out inverted, not zeroed: clipping 0..5 to 8..10 gives left 8
  // and right 5. Empty recognises that, and it has to be tested before a width is computed.
  Box Clip(const Box& o) const {
    return Box{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

Box Bounds(const SDL_Surface* s) { return Box{0, 0, s->w, s->h}; }

// Holds the SDL lock for one scope and releases it only if it was obtained. Copying is deleted
// because a second owner would unlock the same surface twice. Users check ok() before touching
// pixels.
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* s) : s_(s) { locked_ = SDL_LockSurface(s_) == 0; }
  ~SurfaceLock() {
    if (locked_) SDL_UnlockSurface(s_);
  }
  bool ok() const { return locked_; }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

 private:
  SDL_Surface* s_;
  bool locked_;
};

// Call this with the surface locked, since SDL guarantees the pixels pointer only while the lock
// is held. The row is stepped by pitch, which may exceed the width in bytes.
BYTE* Row(SDL_Surface* s, i64 y) { return static_cast<BYTE*>(s->pixels) + y * s->pitch; }

// Fills a rectangle already inside the surface. SDL cannot fill below 8 bits per
// pixel, so those depths are filled bit by bit.
void FillInside(SDL_Surface* s, const Box& b, Uint32 value) {
  // An inverted box has to stop here: its negative width would wrap to a large Uint16 below.
  if (b.Empty()) return;
  const int bpp = s->format->BitsPerPixel;
  if (bpp >= 8) {
    SDL_Rect r{static_cast<Sint16>(b.left), static_cast<Sint16>(b.top), static_cast<Uint16>(b.right - b.left),
               static_cast<Uint16>(b.bottom - b.top)};
    SDL_FillRect(s, &r, value);
    return;
  }
  SurfaceLock lock(s);
  if (!lock.ok()) return;
  const int perByte = 8 / bpp;
  const unsigned mask = (1u << bpp) - 1;
  for (i64 y = b.top; y < b.bottom; ++y) {
    BYTE* row = Row(s, y);
    for (i64 x = b.left; x < b.right; ++x) {
      // The leftmost pixel sits in the highest bits of its byte. At 4 bits per pixel, x = 3 falls
      // in byte 1 with shift (2 - 1 - 1) * 4 = 0, the low half; x = 2 gets shift 4. The mask keeps
      // the neighbouring pixels unchanged.
      const int shift = (perByte - 1 - static_cast<int>(x % perByte)) * bpp;
      BYTE& byte = row[x / perByte];
      byte = static_cast<BYTE>((byte & ~(mask << shift)) | ((value & mask) << shift));
    }
  }
}

// A COLORREF keeps red in its lowest byte, then green, then blue, so 0x0000FF maps to pure red in
// whatever format the surface has.
Uint32 MapColour(SDL_Surface* s, wine::COLORREF c) {
  return SDL_MapRGB(s->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The whole-image copy of two 1-bit surfaces, bounded by both.
BOOL BlitMono(SDL_Surface* source, SDL_Surface* target, bool flip, BlitOp op) {
  SurfaceLock a(source), b(target);
  if (!a.ok() || !b.ok()) return FALSE;
  const int rows = std::min(source->h, target->h);
  const int bytes = std::min(source->pitch, target->pitch);
  for (int y = 0; y < rows; ++y) {
    // Flipped, target row 0 reads the last source row. With 10 source rows and 4 target rows, the
    // target receives source rows 9, 8, 7 and 6.
    const BYTE* from = Row(source, flip ? source->h - 1 - y : y);
    BYTE* to = Row(target, y);
    if (op == BlitOp::Or) {
      for (int i = 0; i < bytes; ++i) to[i] |= from[i];
    } else {
      std::memmove(to, from, static_cast<std::size_t>(bytes));
    }
  }
  return TRUE;
}

// Whether pixels move between the two surfaces as plain bytes.
bool SameFormat(const SDL_Surface* a, const SDL_Surface* b) {
  // Palettes rule out a byte copy because equal indexes may stand for different colours, and below
  // 8 bits a pixel need not start on a byte boundary.
  const SDL_PixelFormat *f = a->format, *g = b->format;
  return f->BitsPerPixel >= 8 && f->BitsPerPixel == g->BitsPerPixel && f->palette == nullptr && g->palette == nullptr &&
         f->Rmask == g->Rmask && f->Gmask == g->Gmask && f->Bmask == g->Bmask && f->Amask == g->Amask &&
         a->pixels != nullptr && b->pixels != nullptr;
}

}  // namespace

void GetRectIntersection(const RECT& a, const RECT& b, RECT* out) {
  // Built in a local first, so out may point at one of the inputs. Rectangles that only touch
  // count as disjoint and give all zeros.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  *out = r.left < r.right && r.top < r.bottom ? r : RECT{0, 0, 0, 0};
}

// Takes one of four routes: whole-image copy for two 1-bit surfaces, byte rows for equal formats,
// SDL's converting blit for other plain copies, and a scratch surface for flipping or OR. A block
// that is empty after clipping counts as success.
BOOL PELLAR_BlitSurface(SDL_Surface* source, int sx, int sy, SDL_Surface* target, int dx, int dy, int w, int h,
                        bool flip, BlitOp op) {
  if (source == nullptr || target == nullptr) return FALSE;
  // This route ignores the coordinates and the size: BlitMono starts at the first row and byte of
  // both images.
  if (source->format->BitsPerPixel == 1 && target->format->BitsPerPixel == 1) {
    if (flip && (source->pixels == nullptr || target->pixels == nullptr)) {
      ERR("Ack! We are missing either source or destination pixel data\n");
      return FALSE;
    }
    return BlitMono(source, target, flip, op);
  }

  // Clip the block to both surfaces. Flipped, source row sy + i lands on target
  // row dy + h - 1 - i, so a cut at one end of the source is a cut at the other
  // end of the target.
  i64 x0 = sx, y0 = sy, x1 = dx, y1 = dy, cw = w, ch = h;
  if (cw <= 0 || ch <= 0) return TRUE;
  // Cutting the source's left edge moves the target by the same amount. With sx = -3, dx = 2 and w
  // = 10, the block becomes x0 = 0, x1 = 5, cw = 7.
  if (x0 < 0) { x1 -= x0; cw += x0; x0 = 0; }
  if (x1 < 0) { x0 -= x1; cw += x1; x1 = 0; }
  cw = std::min({cw, i64{source->w} - x0, i64{target->w} - x1});
  if (!flip) {
    if (y0 < 0) { y1 -= y0; ch += y0; y0 = 0; }
    if (y1 < 0) { y0 -= y1; ch += y1; y1 = 0; }
    ch = std::min({ch, i64{source->h} - y0, i64{target->h} - y1});
  } else {
    // Rows cut from the source's start vanish from the target's bottom, so y1 stays. With sy = -2,
    // dy = 5 and h = 10, source row 0 was due on row 5 + 9 - 2 = 12, and with ch = 8 it still
    // lands on 5 + 7 = 12.
    if (y0 < 0) { ch += y0; y0 = 0; }
    // Rows cut from the source's end were the top target rows, so the target start moves down
    // instead.
    if (y0 + ch > source->h) { const i64 cut = y0 + ch - source->h; y1 += cut; ch -= cut; }
    if (y1 < 0) { ch += y1; y1 = 0; }
    if (y1 + ch > target->h) { const i64 cut = y1 + ch - target->h; y0 += cut; ch -= cut; }
  }
  if (cw <= 0 || ch <= 0) return TRUE;

  if (!flip && op == BlitOp::Copy && SameFormat(source, target)) {
    // Rows of bytes; one block when both are whole, equally long rows.
    SurfaceLock a(source), b(target);
    if (!a.ok() || !b.ok()) return FALSE;
    const int bpp = target->format->BytesPerPixel;
    const std::size_t bytes = static_cast<std::size_t>(cw) * bpp;
    // A single memcpy needs distinct surfaces, because overlapping blocks are undefined for it,
    // and rows without padding, because the padding would be copied too.
    if (source != target && x0 == 0 && x1 == 0 && bytes == source->pitch && source->pitch == target->pitch) {
      std::memcpy(Row(target, y1), Row(source, y0), bytes * ch);
      return TRUE;
    }
    // Moving a block down within one surface would overwrite rows before they are read. For y0 =
    // 0, y1 = 1 and three rows the order is 2, 1, 0; memmove handles overlap inside a row.
    const bool upwards = source == target && y1 > y0;  // overlapping: copy from the far end
    for (i64 r = 0; r < ch; ++r) {
      const i64 row = upwards ? ch - 1 - r : r;
      std::memmove(Row(target, y1 + row) + x1 * bpp, Row(source, y0 + row) + x0 * bpp, bytes);
    }
    return TRUE;
  }

  SDL_Rect from{static_cast<Sint16>(x0), static_cast<Sint16>(y0), static_cast<Uint16>(cw), static_cast<Uint16>(ch)};
  if (!flip && op == BlitOp::Copy) {
    SDL_Rect to{static_cast<Sint16>(x1), static_cast<Sint16>(y1), 0, 0};
    return SDL_UpperBlit(source, &from, target, &to) == 0;
  }

  if (source->pixels == nullptr || target->pixels == nullptr) {
    ERR("Ack! We are missing either source or destination pixel data\n");
    return FALSE;
  }
  // The block in the target's format first, then its rows copied or OR-ed in.
  const SDL_PixelFormat* f = target->format;
  // The row loop addresses whole bytes per pixel, so packed targets are refused.
  if (f->BitsPerPixel < 8) return FALSE;
  SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_SWSURFACE, static_cast<int>(cw), static_cast<int>(ch),
                                              f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  if (scratch == nullptr) {
    ERR("Surface creation failure during flipping\n");
    return FALSE;
  }
  // The scratch surface needs the target's palette, so that SDL converts to indexes that mean the
  // same colours in the target.
  if (f->palette != nullptr) SDL_SetPalette(scratch, SDL_LOGPAL, f->palette->colors, 0, f->palette->ncolors);
  SDL_Rect origin{0, 0, 0, 0};
  // The conversion runs before either lock is taken, as SDL surfaces should not be blitted while
  // locked.
  BOOL done = SDL_UpperBlit(source, &from, scratch, &origin) == 0;
  if (done) {
    SurfaceLock a(scratch), b(target);
    const std::size_t bytes = static_cast<std::size_t>(cw) * f->BytesPerPixel;
    for (i64 r = 0; r < ch && a.ok() && b.ok(); ++r) {
      // The flip happens here, against the already clipped height. Reading from the scratch copy
      // also lets source and target be the same surface.
      const BYTE* in = Row(scratch, flip ? ch - 1 - r : r);
      BYTE* out = Row(target, y1 + r) + x1 * f->BytesPerPixel;
      if (op == BlitOp::Or) {
        for (std::size_t i = 0; i < bytes; ++i) out[i] |= in[i];
      } else {
        std::memcpy(out, in, bytes);
      }
    }
  }
  SDL_FreeSurface(scratch);
  return done;
}

// ---- Entries that succeed without drawing ----------------------------------------

BOOL PELLAR_Arc(wine::DC*, INT, INT, INT, INT, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_Chord(wine::DC*, INT, INT, INT, INT, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_Pie(wine::DC*, INT, INT, INT, INT, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_Ellipse(wine::DC*, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_Rectangle(wine::DC*, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_RoundRect(wine::DC*, INT, INT, INT, INT, INT, INT) { return TRUE; }
BOOL PELLAR_ExtFloodFill(wine::DC*, INT, INT, wine::COLORREF, UINT) { return TRUE; }
BOOL PELLAR_LineTo(wine::DC*, INT, INT) { return TRUE; }
BOOL PELLAR_PaintRgn(wine::DC*, wine::HRGN) { return TRUE; }
BOOL PELLAR_Polygon(wine::DC*, const POINT*, INT) { return TRUE; }
BOOL PELLAR_Polyline(wine::DC*, const POINT*, INT) { return TRUE; }
BOOL PELLAR_PolyPolygon(wine::DC*, const POINT*, const INT*, UINT) { return TRUE; }
BOOL PELLAR_PolyPolyline(wine::DC*, const POINT*, const DWORD*, DWORD) { return TRUE; }

// ---- Pixels, fills and blits -----------------------------------------------------

wine::COLORREF PELLAR_GetPixel(wine::DC*, INT, INT) { return 0x1464; }

// Draws on 32-bit surfaces only and ignores points outside them. The return value is 0 in every
// case, not the colour written.
wine::COLORREF PELLAR_SetPixel(wine::DC* dc, INT x, INT y, wine::COLORREF colour) {
  SDL_Surface* s = SurfaceOf(dc);
  if (s != nullptr && s->format->BitsPerPixel == 32 && x >= 0 && y >= 0 && x < s->w && y < s->h) {
    FillInside(s, Box{x, y, i64{x} + 1, i64{y} + 1}, MapColour(s, colour));
  }
  return 0;
}

wine::COLORREF PELLAR_SetBkColor(wine::DC* dc, wine::COLORREF colour) {
  return std::exchange(dc->backgroundColor, colour);
}

wine::COLORREF PELLAR_SetTextColor(wine::DC* dc, wine::COLORREF colour) {
  return std::exchange(dc->textColor, colour);
}

// Falls back to the SDL video surface when the DC has none. Raster operations other than black and
// white report success without drawing.
BOOL PELLAR_PatBlt(wine::DC* dc, INT x, INT y, INT width, INT height, DWORD rop) {
  SDL_Surface* s = SurfaceOf(dc);
  if (s == nullptr) s = SDL_GetVideoSurface();
  if (s == nullptr) return FALSE;
  if (rop != BLACKNESS && rop != WHITENESS) return TRUE;
  // A negative size extends to the left or upwards.
  Box b{x, y, i64{x} + width, i64{y} + height};
  // With x = 10 and width = -4 the edges are 10 and 6; swapping gives the box 6..10.
  if (b.right < b.left) std::swap(b.left, b.right);
  if (b.bottom < b.top) std::swap(b.top, b.bottom);
  const BYTE level = rop == WHITENESS ? 255 : 0;
  FillInside(s, b.Clip(Bounds(s)), SDL_MapRGB(s->format, level, level, level));
  return TRUE;
}

BOOL PELLAR_BitBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc,
                   DWORD rop) {
  SDL_Surface* to = SurfaceOf(target);
  SDL_Surface* from = SurfaceOf(source);
  if (to == nullptr || from == nullptr) return FALSE;
  if (rop != SRCCOPY && rop != SRCPAINT) return TRUE;
  // Two images stored in the same row order need no flip, even if both are bottom-up; only a
  // difference does. Both physDev pointers are non-null here, since SurfaceOf returned a surface
  // for each DC.
  const bool flip = static_cast<PellarPhysDev*>(target->physDev)->flip != static_cast<PellarPhysDev*>(source->physDev)->flip;
  PELLAR_BlitSurface(from, xSrc, ySrc, to, x, y, width, height, flip, rop == SRCPAINT ? BlitOp::Or : BlitOp::Copy);
  return TRUE;
}

// No scaling takes place: a request whose two sizes differ succeeds without drawing.
BOOL PELLAR_StretchBlt(wine::DC* target, INT x, INT y, INT width, INT height, wine::DC* source, INT xSrc, INT ySrc,
                       INT widthSrc, INT heightSrc, DWORD rop) {
  if (width != widthSrc || height != heightSrc) return TRUE;
  return PELLAR_BitBlt(target, x, y, width, height, source, xSrc, ySrc, rop);
}

// ---- Text ----------------------------------------------------------------------------

BOOL PELLAR_GetCharWidth(wine::DC*, UINT first, UINT last, INT* widths) {
  if (widths == nullptr) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    widths[c - first] = kCellWidth;
    // If last is the largest UINT, c <= last always holds and ++c would wrap to 0, so the loop
    // leaves by hand.
    if (c == UINT32_MAX) break;
  }
  return TRUE;
}

BOOL PELLAR_GetTextExtentPoint(wine::DC*, const WCHAR*, INT count, wine::SIZE* size) {
  if (size == nullptr) return FALSE;
  // Five characters measure 45 by 16. A negative count measures as zero, and the product is capped
  // because 9 times a large count exceeds 32 bits.
  const i64 width = i64{kCellWidth} * std::max(count, 0);
  size->cx = static_cast<LONG>(std::min<i64>(width, INT32_MAX));
  size->cy = kCellHeight;
  return TRUE;
}

// The figures match the built-in cell: ascent 13 plus descent 3 gives the height of 16.
BOOL PELLAR_GetTextMetrics(wine::DC*, wine::TEXTMETRICW* tm) {
  if (tm == nullptr) return FALSE;
  *tm = wine::TEXTMETRICW{};
  tm->tmHeight = 16;
  tm->tmAscent = 13;
  tm->tmDescent = 3;
  tm->tmAveCharWidth = 9;
  tm->tmMaxCharWidth = 9;
  tm->tmWeight = 500;
  tm->tmDigitizedAspectX = 8;
  tm->tmDigitizedAspectY = 16;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = 0;
  tm->tmBreakChar = 32;
  tm->tmPitchAndFamily = 9;
  tm->tmCharSet = 0;
  return TRUE;
}

namespace {

// Writes a text pixel: white or black in the three colour bytes, `fourth` in the
// fourth byte of a 32-bit pixel. The caller has clipped (x, y) to the surface.
void TextPixel(SDL_Surface* s, i64 x, i64 y, bool set, BYTE fourth) {
  const int bytes = s->format->BytesPerPixel;
  BYTE* p = Row(s, y) + x * bytes;
  const BYTE level = set ? 0xFF : 0x00;
  p[0] = p[1] = p[2] = level;
  if (bytes == 4) p[3] = fourth;
}

void DrawBuiltIn(SDL_Surface* s, INT x, INT y, const WCHAR* text, UINT count) {
  // Text that would cross the top or bottom edge is dropped whole; on the right, the loop below
  // stops at the first cell that doesn't fit.
  if (y < 0 || i64{x} + kCellWidth > s->w || i64{y} + kCellHeight > s->h) return;
  SurfaceLock lock(s);
  if (!lock.ok()) return;
  i64 cx = x;
  for (UINT i = 0; i < count && cx + kCellWidth <= s->w; ++i, cx += kCellWidth) {
    // Codes from 128 up wrap into the table, so 193 draws the glyph of 65.
    const std::uint8_t* glyph = &simple_font[(text[i] % 128) * kGlyphRows];
    for (int row = 0; row < kGlyphRows; ++row) {
      const std::uint8_t bits = glyph[kGlyphRows - 1 - row];  // stored bottom row first
      for (int col = 0; col < 8; ++col) {
        if (cx + col < 0) continue;  // a cell may start left of the surface
        TextPixel(s, cx + col, y + row, (bits & (0x80 >> col)) != 0, 0);
      }
    }
  }
}

// Lays glyphs along a baseline at y plus the font's ascent. Clear bits inside a glyph's box are
// written as black, so the box covers what was underneath.
void DrawFreeType(wine::DC* dc, SDL_Surface* s, INT x, INT y, UINT flags, const RECT* rect, const WCHAR* text,
                  UINT count) {
  wine::TEXTMETRICW tm{};
  wine::WineEngGetTextMetrics(dc->gdiFont, &tm);
  if ((flags & ETO_OPAQUE) && rect != nullptr) {
    const Box area = Box{rect->left, rect->top, rect->right, rect->bottom}.Clip(Bounds(s));
    FillInside(s, area, MapColour(s, dc->backgroundColor));
  }
  Box clip = Bounds(s);
  if ((flags & ETO_CLIPPED) && rect != nullptr) clip = clip.Clip(Box{rect->left, rect->top, rect->right, rect->bottom});

  SurfaceLock lock(s);
  if (!lock.ok()) return;
  static constexpr wine::MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::vector<BYTE> buffer;
  i64 pen = x;
  for (UINT i = 0; i < count; ++i) {
    wine::GLYPHMETRICS gm{};
    // The first call, without a buffer, only asks for the size. Zero means nothing to draw, yet
    // the pen below still moves.
    const DWORD size = wine::WineEngGetGlyphOutline(dc->gdiFont, text[i], wine::GGO_BITMAP, &gm, 0, nullptr, &identity);
    if (size != wine::GDI_ERROR && size != 0 && size <= kMaxGlyphBytes) {
      buffer.assign(size, 0);
      if (wine::WineEngGetGlyphOutline(dc->gdiFont, text[i], wine::GGO_BITMAP, &gm, size, buffer.data(), &identity) !=
          wine::GDI_ERROR) {
        // Glyph rows are padded to 32 bits: a 9-pixel glyph uses 4 bytes a row, a 33-pixel one 8.
        // The row count is then limited to what the buffer really holds.
        const i64 pitch = ((i64{gm.gmBlackBoxX} + 31) / 32) * 4;
        const i64 rows = std::min<i64>(gm.gmBlackBoxY, pitch ? i64{size} / pitch : 0);
        // The glyph origin's y is the height of its top edge above the baseline. With y = 10,
        // ascent 13 and origin 9, the top row is 14.
        const i64 left = pen + gm.gmptGlyphOrigin.x, top = i64{y} + tm.tmAscent - gm.gmptGlyphOrigin.y;
        for (i64 r = 0; r < rows; ++r) {
          for (i64 c = 0; c < gm.gmBlackBoxX; ++c) {
            const i64 px = left + c, py = top + r;
            if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
            const bool set = (buffer[r * pitch + c / 8] & (0x80 >> (c % 8))) != 0;
            TextPixel(s, px, py, set, 0xFF);
          }
        }
      }
    }
    INT advance = 0;
    wine::WineEngGetCharWidth(dc->gdiFont, text[i], text[i], &advance);
    pen += advance;
  }
}

}  // namespace

BOOL PELLAR_ExtTextOut(wine::DC* dc, INT x, INT y, UINT flags, const RECT* rect, const WCHAR* text, UINT count,
                       const INT*) {
  SDL_Surface* s = SurfaceOf(dc);
  if (s == nullptr || (s->format->BitsPerPixel != 24 && s->format->BitsPerPixel != 32)) return FALSE;
  // A null string with a nonzero count must not be read; an opaque rectangle can still be filled.
  if (text == nullptr) count = 0;
  if (dc->gdiFont != nullptr) {
    DrawFreeType(dc, s, x, y, flags, rect, text, count);
  } else {
    DrawBuiltIn(s, x, y, text, count);
  }
  return TRUE;
}

// ---- Gamma ---------------------------------------------------------------------------

BOOL PELLAR_SetDeviceGammaRamp(wine::DC*, const void* ramp) {
  if (ramp == nullptr) return FALSE;
  WORD red[256];
  // Only the first of the ramp's tables is read, and the resulting gamma is applied to all three
  // channels.
  std::memcpy(red, ramp, sizeof red);
  double sum = 0.0;
  int n = 0;
  for (int i = 1; i < 256; ++i) {
    // The ends are left out: log(0) is undefined, and a full-scale entry has logarithm 0 and says
    // nothing about the curve.
    if (red[i] > 0 && red[i] < 65535) {
      sum += std::log(red[i] / 65535.0) / std::log(i / 256.0);
      ++n;
    }
  }
  // SDL raises the input to 1 / gamma, so the gamma is the inverse of the mean exponent. A ramp
  // following i / 256 to the power 0.5 averages about 0.5 and gives 2. Without usable entries it
  // stays at 1.
  const float gamma = n > 0 && sum != 0.0 ? static_cast<float>(n / sum) : 1.0f;
  return SDL_SetGamma(gamma, gamma, gamma) == 0;
}

BOOL PELLAR_GetDeviceGammaRamp(wine::DC*, void* ramp) {
  if (ramp == nullptr) return FALSE;
  // Three tables of 256 16-bit values lie back to back, so the caller's buffer must hold 1536
  // bytes.
  Uint16 tables[3][256];
  if (SDL_GetGammaRamp(tables[0], tables[1], tables[2]) != 0) return FALSE;
  std::memcpy(ramp, tables, sizeof tables);
  return TRUE;
}
