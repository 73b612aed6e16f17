// Image information: recognises PNG, JPEG, DDS, BMP and (last, by a loose header
// test) TGA data by content and fills D3DXIMAGE_INFO.
#include <algorithm>
#include <cstring>

#include "main_texture.h"

// Identifies an image held in memory and describes it in a D3DXIMAGE_INFO. The exported function
// compares the leading bytes with known signatures and passes the data to the matching header
// reader; whatever matches none is tried as TGA. DDS, BMP and TGA headers are decoded here, while
// PNG and JPEG go to their own readers. The DDS header parser and the TGA footer and alpha parser
// can also be called from outside, so each fills a caller's structure and keeps no state.
WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace texmo {
namespace {

constexpr BYTE kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr BYTE kJpegSignature[4] = {0xFF, 0xD8, 0xFF, 0xE0};
// The fifth byte is the low byte of the header size, 124, which the DDS header reader checks in
// full.
constexpr BYTE kDdsSignature[5] = {'D', 'D', 'S', ' ', 0x7C};
constexpr char kTgaSignature[] = "TRUEVISION-XFILE";
constexpr std::size_t kBmpHeaderNeeded = 30;  // through the bit count at byte 28

template <std::size_t N>
bool StartsWith(const BYTE* data, UINT size, const BYTE (&sig)[N]) {
  return size >= N && std::memcmp(data, sig, N) == 0;
}

void FillTexture2D(D3DXIMAGE_INFO* info, UINT width, UINT height, D3DFORMAT format, D3DXIMAGE_FILEFORMAT fileFormat) {
  info->Width = width;
  info->Height = height;
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = format;
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = fileFormat;
}

// True when the data is a BMP whose stored file size matches; fills info.
bool d3dx_bmp_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info) {
  if (size < kBmpHeaderNeeded || ReadLe32(data + 2) != size) {
    ERR("File type not a BMP as expected\n");
    return false;
  }
  // Only 24-bit files get a named format; other depths still succeed, with D3DFMT_UNKNOWN.
  D3DFORMAT format = ReadLe16(data + 28) == 24 ? D3DFMT_R8G8B8 : D3DFMT_UNKNOWN;
  FillTexture2D(info, ReadLe32(data + 18), ReadLe32(data + 22), format, D3DXIFF_BMP);
  return true;
}

HRESULT d3dx_tga_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info) {
  // Must come before the file information call, which reads byte 17 without checking the size.
  if (size < kTgaHeaderSize) return D3DERR_INVALIDCALL;
  const DWORD mapType = data[1];
  const DWORD mapEntryBits = data[7];
  if (mapType > 1) return D3DERR_INVALIDCALL;
  if (mapEntryBits != 0 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
    return D3DERR_INVALIDCALL;
  TgaFileInfo tga;
  d3dx_read_tga_file_info(data, size, &tga);
  const DWORD depth = data[16];
  // The default stands for combinations not named below, such as 16-bit pixels. An 8-bit image
  // with a map of 24-bit entries ends as R8G8B8, since its colours come from the map.
  D3DFORMAT format = D3DFMT_A8R8G8B8;
  if (depth == 32 && tga.alphaBits == 8)
    format = D3DFMT_A8R8G8B8;
  else if (depth == 32 && tga.alphaBits == 0)
    format = D3DFMT_X8R8G8B8;
  else if (depth == 24 && tga.alphaBits == 0)
    format = D3DFMT_R8G8B8;
  else if (mapType == 1 && mapEntryBits == 24)
    format = D3DFMT_R8G8B8;
  FillTexture2D(info, ReadLe16(data + 12), ReadLe16(data + 14), format, D3DXIFF_TGA);
  return D3D_OK;
}

}  // namespace

bool d3dx_read_tga_file_info(const BYTE* data, UINT size, TgaFileInfo* tga) {
  *tga = TgaFileInfo{};
  tga->header = data;
  constexpr std::size_t sigLen = sizeof kTgaSignature - 1;
  // The signature begins 18 bytes before the end, which is 8 bytes into the 26-byte footer, behind
  // the two area offsets. The size test keeps header and footer (18 + 26 = 44) from overlapping
  // and the pointer from falling before the data.
  if (size > 44 && std::memcmp(data + size - 2 - sigLen, kTgaSignature, sigLen) == 0) {
    tga->hasFooter = true;
    tga->footer = data + size - kTgaFooterSize;
    // Area offsets that point outside the data are treated as absent.
    const DWORD extension = ReadLe32(tga->footer);
    const DWORD developer = ReadLe32(tga->footer + 4);
    // This proves only that the area's first byte is inside the data; code reading further must
    // check its own length.
    if (extension != 0 && extension < size) tga->extensionArea = data + extension;
    if (developer != 0 && developer < size) tga->developerArea = data + developer;
  }
  tga->alphaBits = data[17] & 0x0F;
  // The field can hold up to 15, so the shift is capped to fit a byte: 1 bit gives 0x01, 8 or more
  // give 0xFF.
  tga->alphaMask = BYTE((1u << std::min(tga->alphaBits, 8u)) - 1);
  return true;
}

HRESULT d3dx_dds_read_header(const BYTE* data, UINT size, D3DXIMAGE_INFO* info, DdsHeaderFields* fields) {
  // This one test covers the reads below, which end at byte 116, so their results need no
  // checking.
  if (size < kDdsHeaderEnd) return D3DERR_INVALIDCALL;
  ByteReader r({data, size});
  DWORD magic = 0, headerSize = 0;
  DdsHeaderFields h{};
  r.U32(&magic);
  r.U32(&headerSize);
  r.U32(&h.flags);
  r.U32(&h.height);
  r.U32(&h.width);
  r.U32(&h.pitch);
  r.U32(&h.depth);
  r.U32(&h.mipCount);
  r.Skip(44);
  DDS_PIXELFORMAT& pf = h.format;
  r.U32(&pf.size);
  r.U32(&pf.flags);
  r.U32(&pf.fourCC);
  r.U32(&pf.rgbBitCount);
  r.U32(&pf.rBitMask);
  r.U32(&pf.gBitMask);
  r.U32(&pf.bBitMask);
  r.U32(&pf.aBitMask);
  r.U32(&h.caps);
  r.U32(&h.caps2);
  // Nothing is written to info or fields before this passes, so a refused header leaves both
  // untouched.
  if (magic != ReadLe32(reinterpret_cast<const BYTE*>("DDS ")) || headerSize != 124 || pf.size != 32)
    return D3DERR_INVALIDCALL;
  info->Width = h.width;
  info->Height = h.height;
  info->Depth = h.depth ? h.depth : 1;
  info->MipLevels = h.mipCount ? h.mipCount : 1;
  info->Format = find_d3d_format(pf);
  // The cube bit is tested first and wins if both bits are set.
  if (h.caps2 & 0x200)
    info->ResourceType = D3DRTYPE_CUBETEXTURE;
  else if (h.caps2 & 0x200000)
    info->ResourceType = D3DRTYPE_VOLUMETEXTURE;
  else
    info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = D3DXIFF_DDS;
  if (fields) *fields = h;
  return D3D_OK;
}

}  // namespace texmo

using namespace texmo;

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID srcData, UINT srcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
  if (!srcData || srcDataSize < 4 || !pSrcInfo) return D3DERR_INVALIDCALL;
  const BYTE* data = static_cast<const BYTE*>(srcData);
  if (StartsWith(data, srcDataSize, kPngSignature)) return d3dx_png_read_header(data, srcDataSize, pSrcInfo);
  // With no texture and no target the JPEG reader stops after the header and decodes no pixels.
  if (StartsWith(data, srcDataSize, kJpegSignature)) return d3dx_jpg_read(data, srcDataSize, pSrcInfo, nullptr, nullptr, 0);
  if (StartsWith(data, srcDataSize, kDdsSignature)) return d3dx_dds_read_header(data, srcDataSize, pSrcInfo);
  // A BMP refused here goes on to the TGA test, which also refuses it: its second byte, 'M' (77),
  // is above the highest map type accepted, 1.
  if (data[0] == 'B' && data[1] == 'M' && d3dx_bmp_read_header(data, srcDataSize, pSrcInfo)) return D3D_OK;
  return d3dx_tga_read_header(data, srcDataSize, pSrcInfo);
}
