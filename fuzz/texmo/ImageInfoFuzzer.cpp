// Image information on arbitrary bytes: every sniffing and header path.
#include <cstddef>
#include <cstdint>

#include "texmo/texmo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  D3DXIMAGE_INFO info;
  D3DXGetImageInfoFromFileInMemory(data, UINT(size), &info);
  return 0;
}
