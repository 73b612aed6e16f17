// Level access for the readers: taking and locking a level, and writing decoded
// rows into it with clipping, either row by row or as DXT blocks.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "main_texture.h"

namespace texmo {

HRESULT LevelLock::Take(IDirect3DTexture8* texture, UINT level) {
  Reset();
  HRESULT hr = texture->GetSurfaceLevel(level, surface_.out());
  if (FAILED(hr)) return hr;
  return surface_ ? D3D_OK : D3DERR_INVALIDCALL;
}

void LevelLock::Adopt(IDirect3DSurface8* surface) {
  Reset();
  surface->AddRef();
  *surface_.out() = surface;
}

HRESULT LevelLock::Lock() {
  lock_.emplace(surface_.get(), 0);
  if (lock_->ok()) return D3D_OK;
  HRESULT hr = lock_->result();
  lock_.reset();
  return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
}

RowSink::RowSink(LevelLock& level, const PixelFormatDesc& target, UINT imageWidth, UINT imageHeight)
    : level_(level),
      target_(target),
      writer_(row_writer(target.format)),
      width_(imageWidth),
      height_(imageHeight),
      dxt_(is_dxt_format(target.format)) {}

bool RowSink::Prepare() {
  const D3DLOCKED_RECT& rect = level_.rect();
  const bool argbLevel = target_.format == D3DFMT_A8R8G8B8 || target_.format == D3DFMT_X8R8G8B8;
  direct_ = argbLevel && width_ <= level_.desc.Width && rect.Pitch % 4 == 0 &&
            reinterpret_cast<std::uintptr_t>(rect.pBits) % alignof(DWORD) == 0;
  try {
    row_.assign(std::max(width_, 1u), 0);
    if (dxt_) band_.assign(std::size_t(width_) * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

DWORD* RowSink::Row(UINT y) {
  if (direct_ && y < level_.desc.Height) return reinterpret_cast<DWORD*>(level_row(level_.rect(), y));
  if (dxt_) return band_.data() + std::size_t(y % 4) * width_;
  return row_.data();
}

void RowSink::Commit(UINT y) {
  if (width_ == 0) return;  // a TGA may declare rows of no pixels
  if (dxt_) {
    if (y % 4 == 3 || y + 1 == height_) EncodeBand(y & ~3u, y % 4 + 1);
    return;
  }
  if (direct_ || y >= level_.desc.Height || !writer_) return;
  writer_(level_row(level_.rect(), y), std::min(width_, level_.desc.Width), row_.data());
}

// Rows of the band past the image repeat row (r AND (height - 1)) of the band and
// columns past the width repeat column (c AND (width - 1)); both always name a
// row or column the image has. Blocks outside the level are not written.
void RowSink::EncodeBand(UINT top, UINT rows) {
  const UINT levelBlocksX = std::max(1u, (level_.desc.Width + 3) / 4);
  const UINT levelBlocksY = std::max(1u, (level_.desc.Height + 3) / 4);
  if (top / 4 >= levelBlocksY) return;
  for (UINT r = rows; r < 4; ++r)
    std::memcpy(band_.data() + std::size_t(r) * width_, band_.data() + std::size_t(r & (height_ - 1)) * width_,
                std::size_t(width_) * sizeof(DWORD));
  DWORD block[16];
  for (UINT x = 0; x < width_ && x / 4 < levelBlocksX; x += 4) {
    for (UINT r = 0; r < 4; ++r)
      for (UINT c = 0; c < 4; ++c) {
        const UINT col = x + c < width_ ? x + c : (x + c) & (width_ - 1);
        block[r * 4 + c] = band_[std::size_t(r) * width_ + col];
      }
    write_dxt_pixelblock_optimal(level_.rect(), target_, x, top, block, true);
  }
}

}  // namespace texmo
