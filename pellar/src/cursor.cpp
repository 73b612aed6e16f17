// Windows cursors as Mac cursors: any supported depth becomes 0xAARRGGBB words.
#include <cstring>
#include <utility>
#include <vector>

#include "mac/cocoa.h"
#include "pellar_private.h"

CursorInfo cursorInfo{};

namespace {

// Owns the pixels cursorInfo points at; swapped together with it under the lock.
std::vector<std::uint32_t> cursorPixels;

bool Bit(const BYTE* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

std::uint32_t Widen5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t Widen6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// Converts the cursor's pixels; false for a depth that is not taken or a row
// width too small for the cursor's width.
bool Convert(const CURSORICONINFO& c, std::vector<std::uint32_t>& out) {
  const int w = c.nWidth, h = c.nHeight, bpp = c.bBitsPerPixel;
  if (bpp != 32 && bpp != 24 && bpp != 16 && bpp != 15 && bpp != 8 && bpp != 1) return false;
  if (w == 0 || h == 0 || static_cast<long>(c.nWidthBytes) * 8 < static_cast<long>(w) * (bpp == 15 ? 16 : bpp)) {
    return false;
  }
  const BYTE* base = reinterpret_cast<const BYTE*>(&c + 1);
  const std::size_t maskRow = (static_cast<std::size_t>(w) + 7) / 8;
  const BYTE* mask = base;
  const BYTE* colour = mask + maskRow * h;
  const BYTE* table = colour + static_cast<std::size_t>(c.nWidthBytes) * h;
  out.assign(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = colour + static_cast<std::size_t>(c.nWidthBytes) * y;
    for (int x = 0; x < w; ++x) {
      std::uint32_t rgb = 0, alpha = 0xFF000000u;
      switch (bpp) {
        case 32: {
          std::uint32_t word;
          std::memcpy(&word, row + 4 * x, 4);
          out[static_cast<std::size_t>(y) * w + x] = word;
          continue;
        }
        case 1: rgb = Bit(row, x) ? 0xFFFFFFu : 0; break;
        case 8: {
          const BYTE* q = table + 4 * row[x];  // blue, green, red, reserved
          rgb = (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
          break;
        }
        case 15:
        case 16: {
          const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          if (bpp == 15) {
            rgb = (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) | Widen5(v & 31);
          } else {
            rgb = (Widen5((v >> 11) & 31) << 16) | (Widen6((v >> 5) & 63) << 8) | Widen5(v & 31);
          }
          break;
        }
        case 24: rgb = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x]; break;
      }
      if (Bit(mask + maskRow * y, x)) alpha = 0;
      out[static_cast<std::size_t>(y) * w + x] = alpha | rgb;
    }
  }
  return true;
}

}  // namespace

int PELLAR_GetShowCursor() { return SDL_ShowCursor(SDL_QUERY); }

BOOL PELLAR_ShowCursor(BOOL show) {
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return TRUE;
}

void PELLAR_SetCursor(const CURSORICONINFO* cursor) {
  if (cursor == nullptr) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  PELLAR_CreateCursor(cursor);
}

void PELLAR_CreateCursor(const CURSORICONINFO* cursor) {
  // The new cursor is built outside the lock and swapped in under it; the main
  // thread's rebuild reads the record under the same lock, and the old pixels are
  // freed only after the swap.
  std::vector<std::uint32_t> pixels;
  if (cursor == nullptr || !Convert(*cursor, pixels)) return;
  CursorInfo info{};
  info.size = static_cast<std::uint32_t>(pixels.size() * 4);
  info.pixels = pixels.data();
  info.hotX = cursor->ptHotSpotX;
  info.hotY = cursor->ptHotSpotY;
  info.width = cursor->nWidth;
  info.height = cursor->nHeight;
  info.bitsPerPixel = 32;
  info.bytesPerRow = cursor->nWidth * 4;
  {
    PellarLock lock;
    cursorPixels.swap(pixels);
    cursorInfo = info;
    PELLAR_CreateAndApplyCustomMacCursor(&cursorInfo);
  }
}

void PELLAR_CreateAndApplyCustomMacCursor(const CursorInfo* info) {
  if (info == nullptr) {
    mac::NSLog("Invalid cursor info.  The default Mac pointer will be used.\n");
    return;
  }
  if (info->width <= 0 || info->height <= 0) {
    mac::NSLog("The cursor image could not be created.  The default Mac pointer will be used.\n");
    return;
  }
  if (info->pixels == nullptr ||
      !mac::SetCursorImage(info->width, info->height, info->bytesPerRow, info->hotX, info->hotY,
                           reinterpret_cast<const std::uint8_t*>(info->pixels))) {
    mac::NSLog("The source or destination buffer was invalid.  The default Mac pointer will be used.\n");
  }
}

void PELLAR_FreeCursor() {
  std::vector<std::uint32_t> old;
  PellarLock lock;
  old.swap(cursorPixels);
  cursorInfo = CursorInfo{};
}
