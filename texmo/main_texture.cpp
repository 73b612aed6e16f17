// The texture-creation exports: the format check, creation from a file in memory
// or on disk, and the decisions that size and lay out the texture before a reader
// fills it.
#include <algorithm>
#include <new>
#include <vector>

#include "main_texture.h"
#include "windows.h"

WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

constexpr DWORD kFromFile = 0xFFFFFFFDu;  // D3DX_FROM_FILE, as the Format and MipLevels arguments take it
// Bits 26 to 30 of MipFilter hold the number of top levels to skip, 0 to 31. The remaining bits
// are the filter itself.
constexpr DWORD kSkipShift = 26;
constexpr DWORD kSkipMask = 0x1Fu << kSkipShift;

// 1 plus the halvings (each side separately, never below 1) until both sides are 1.
UINT LevelCount(std::uint64_t w, std::uint64_t h) {
  UINT count = 1;
  // A 300 x 200 image takes eight halvings of the longer side (150, 75, 37, 18, 9, 4, 2, 1), so it
  // has 9 levels. A side of 0 becomes 1 in the first pass, so the loop still ends.
  while (w != 1 || h != 1) {
    w = std::max<std::uint64_t>(1, w / 2);
    h = std::max<std::uint64_t>(1, h / 2);
    ++count;
  }
  return count;
}

// Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 is 8. Zero
// passes as well.
bool IsPow2(std::uint64_t v) { return (v & (v - 1)) == 0; }

// Rounds up and keeps exact powers: 640 gives 1024, 256 stays 256, and 0 gives 1. With 64 bits, p
// can reach 2^32 for a side above 2^31; a 32-bit p would shift out to 0 and loop forever.
std::uint64_t NextPow2(std::uint64_t v) {
  std::uint64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Releases the Direct3D object on scope exit.
struct D3DRef {
  IDirect3D8* d3d = nullptr;
  ~D3DRef() {
    if (d3d) d3d->Release();
  }
};

}  // namespace
}  // namespace texmo

using namespace texmo;

// Asks whether adapter 0, in its current display mode, supports textures of the format. A replaced
// format stays in pFormat even when the device then refuses it.
HRESULT WINAPI D3DXCheckTextureRequirements(IDirect3DDevice8* device, UINT*, UINT*, UINT*, DWORD Usage,
                                            D3DFORMAT* pFormat, D3DPOOL) {
  if (!device || !pFormat) return D3DERR_INVALIDCALL;
  D3DRef ref;
  // GetDirect3D adds a reference, which ref gives back at every return below.
  if (FAILED(device->GetDirect3D(&ref.d3d)) || !ref.d3d) return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE mode;
  if (FAILED(ref.d3d->GetAdapterDisplayMode(0, &mode))) return D3DERR_INVALIDCALL;
  switch (*pFormat) {
    case D3DFMT_G16R16:
    case D3DFMT_R8G8B8: *pFormat = D3DFMT_X8R8G8B8; break;
    case D3DFMT_P8: *pFormat = D3DFMT_A8R8G8B8; break;
    default: break;
  }
  HRESULT hr = ref.d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, Usage, D3DRTYPE_TEXTURE, *pFormat);
  // Other success codes become D3D_OK, because the creation function below compares with exactly
  // that value.
  return FAILED(hr) ? hr : D3D_OK;
}

// The header is read first, then defaults, size, format and levels are settled, and only then is
// the texture created and filled by the reader for the file's format. Refusals before creation
// leave ppTexture's target untouched; after that it is null unless the whole call succeeds.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID srcData, UINT srcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD /*Filter*/, DWORD MipFilter,
                                                   D3DCOLOR /*ColorKey*/, D3DXIMAGE_INFO* pSrcInfo,
                                                   PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture) {
  if (!device || !ppTexture) return D3DERR_INVALIDCALL;
  D3DXIMAGE_INFO info;
  HRESULT hr = D3DXGetImageInfoFromFileInMemory(srcData, srcDataSize, &info);
  if (FAILED(hr)) return hr;
  if (pSrcInfo) *pSrcInfo = info;

  // Counted from the file's size, not the requested one, so a 256 x 256 file limits an explicit
  // MipLevels to 9 even when a larger texture is asked for.
  const UINT fileLevels = LevelCount(info.Width, info.Height);
  if (Format == D3DFMT_UNKNOWN || Format == kFromFile) Format = info.Format;
  if (Width == 0 || Width == D3DX_DEFAULT) Width = info.Width;
  if (Height == 0 || Height == D3DX_DEFAULT) Height = info.Height;
  if (MipLevels == kFromFile)
    MipLevels = info.MipLevels;
  else if (MipLevels == 0 || MipLevels == D3DX_DEFAULT)
    MipLevels = fileLevels;
  else
    MipLevels = std::min(MipLevels, fileLevels);
  if (MipFilter == D3DX_DEFAULT) MipFilter = D3DX_FILTER_BOX;

  // A texture with more than one level gets power-of-two sides, so 640 x 480 becomes 1024 x 512.
  // With a single level it keeps its size.
  if (MipLevels > 1 && (!IsPow2(Width) || !IsPow2(Height))) {
    const std::uint64_t w = NextPow2(Width), h = NextPow2(Height);
    if (w > 0x80000000u || h > 0x80000000u) return D3DERR_INVALIDCALL;  // no 32-bit side
    Width = UINT(w);
    Height = UINT(h);
  }

  // The check may rewrite its argument and still fail, so it works on a copy, and Format changes
  // only on D3D_OK. Of Usage, just the render-target bit is passed on.
  D3DFORMAT checked = Format;
  if (D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, Usage & D3DUSAGE_RENDERTARGET, &checked, Pool) ==
      D3D_OK)
    Format = checked;
  const PixelFormatDesc* desc = find_pixel_format(Format);
  if (!desc) return D3DERR_INVALIDCALL;

  // A request of the file's size divided by a power of two may be served from the
  // file's own levels: keep the file's size and note the levels to skip.
  if ((Width != info.Width || Height != info.Height) && Width != 0 && Height != 0) {
    // A 1024 x 1024 file requested at 256 x 256 gives 4 for both ratios, and LevelCount(4, 4) - 1
    // is 2 levels to skip. The size is set back to 1024 here, and the DDS branch shifts it right
    // by 2 to reach 256 again.
    const float fx = float(info.Width) / float(Width);
    const float fy = float(info.Height) / float(Height);
    const std::uint64_t tx = std::uint64_t(fx), ty = std::uint64_t(fy);
    DWORD skip = (MipFilter & kSkipMask) >> kSkipShift;
    const DWORD t = skip + LevelCount(tx, ty) - 1;
    if (skip != DWORD(INT(t) >> 1)) skip = t;
    // The level must exist in the file and both ratios must agree: 1024 x 512 requested at 256 x
    // 256 gives 4 and 2, so the requested size stays.
    if (info.MipLevels > skip && fx > 0 && fx == fy && IsPow2(tx)) {
      Width = info.Width;
      Height = info.Height;
      MipLevels = info.MipLevels;
      // The count travels in MipFilter's skip bits, from which the DDS branch reads it back.
      MipFilter = (MipFilter & ~kSkipMask) | (skip & 0x1F) << kSkipShift;
    }
  }

  if (pPalette) return D3DERR_INVALIDCALL;

  UINT levels = MipLevels;
  UINT skip = 0;
  if (info.ImageFileFormat == D3DXIFF_DDS) {
    skip = (MipFilter & kSkipMask) >> kSkipShift;
    // Skipping stops at the file's last level: with 4 levels, a request to skip 6 becomes 3.
    if (skip != 0 && skip >= info.MipLevels) skip = info.MipLevels - 1;
    Width = std::max(1u, Width >> skip);
    Height = std::max(1u, Height >> skip);
    // A full chain asked for loses the skipped levels; never fewer than one.
    if (MipLevels >= info.MipLevels - skip) levels = MipLevels > skip ? MipLevels - skip : 1;
    // DXT data comes in blocks of 4 x 4, so smaller sides are raised to 4. The level count is
    // tested before that: a 2 x 2 image has 2 levels, but as a 4 x 4 texture it needs 3.
    if (is_dxt_format(Format)) {
      if (LevelCount(Width, Height) <= 2) levels = 3;
      if (Width <= 3) Width = 4;
      if (Height <= 3) Height = 4;
    }
    // Only the caller's copy is changed; info keeps the file's own values for the reader and the
    // filter step.
    if (pSrcInfo) {
      pSrcInfo->Width = Width;
      pSrcInfo->Height = Height;
      pSrcInfo->MipLevels = info.MipLevels - skip;
    }
  }
  const DWORD filter = MipFilter & ~kSkipMask;

  // Data too short for the image its header claims is refused before the device
  // allocates a texture of that size; its reader would refuse it afterwards.
  const BYTE* data = static_cast<const BYTE*>(srcData);
  if ((info.ImageFileFormat == D3DXIFF_DDS && !d3dx_dds_holds_first_level(data, srcDataSize)) ||
      (info.ImageFileFormat == D3DXIFF_TGA && !d3dx_tga_holds_pixels(data, srcDataSize)))
    return D3DERR_INVALIDCALL;

  IDirect3DTexture8* texture = nullptr;
  *ppTexture = nullptr;
  hr = device->CreateTexture(Width, Height, levels, Usage, Format, Pool, &texture);
  if (FAILED(hr)) return hr;

  // The JPG reader works on this copy, so it can not alter info, whose MipLevels is needed after
  // the switch.
  D3DXIMAGE_INFO readerInfo = info;
  switch (info.ImageFileFormat) {
    case D3DXIFF_TGA: hr = d3dx_tga_read_texture(data, srcDataSize, &info, *desc, texture, 0); break;
    case D3DXIFF_JPG: hr = d3dx_jpg_read(data, srcDataSize, &readerInfo, desc, texture, 0); break;
    case D3DXIFF_PNG: hr = d3dx_png_read_texture(data, srcDataSize, &info, *desc, texture); break;
    case D3DXIFF_DDS:
      hr = d3dx_dds_read_texture(data, srcDataSize, &info, *desc, texture, nullptr, MipLevels, skip);
      break;
    default:
      ERR("Format: %s not yet supported\n", debugd3dx_iff(info.ImageFileFormat));
      hr = D3DERR_INVALIDCALL;
      break;
  }
  // Levels the file does not supply are filtered from its last one: with one level in the file and
  // 9 asked for, level 0 is the source.
  if (hr == D3D_OK && MipLevels > info.MipLevels)
    hr = d3dx_filter2DTexture(texture, 0, info.MipLevels - 1, filter, TRUE);
  // A texture that could not be filled is not handed out half made.
  if (FAILED(hr)) {
    texture->Release();
    return hr;
  }
  *ppTexture = texture;
  return hr;
}

// Loads the whole file and leaves the checks of device and ppTexture to the in-memory function.
HRESULT WINAPI D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR srcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture8** ppTexture) {
  if (!srcFile) return D3DERR_INVALIDCALL;
  HANDLE file =
      CreateFileA(srcFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return D3DERR_INVALIDCALL;
  const DWORD size = GetFileSize(file, nullptr);
  if (size == 0) {
    CloseHandle(file);
    return D3DERR_INVALIDCALL;
  }
  std::vector<BYTE> buffer;
  // The size comes from the file, so the allocation may fail. The exception must not leave an
  // exported C function, and the handle has to be closed by hand on each way out.
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    CloseHandle(file);
    return E_OUTOFMEMORY;
  }
  DWORD read = 0;
  // A failed read counts as 0 bytes. The count actually read is passed on, not the file size, so
  // the parsers never take unread buffer space for file data.
  if (!ReadFile(file, buffer.data(), size, &read, nullptr)) read = 0;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, buffer.data(), read, Width, Height, MipLevels, Usage,
                                                   Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                   ppTexture);
  CloseHandle(file);
  return hr;
}
