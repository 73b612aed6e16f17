// The six entry points of the optional DXT codec library ("squish.dll"). Pixels
// are 4 bytes each in the order R, G, B, A; a block is 8 bytes (flags 1, DXT1) or
// 16 bytes (flags 2, DXT3; flags 4, DXT5); an image's blocks lie row of blocks
// after row of blocks with no gaps.
#pragma once

extern "C" {
using QVCompressFn = void (*)(const unsigned char* rgba, void* block, int flags);
using QVCompressMaskedFn = void (*)(const unsigned char* rgba, int mask, void* block, int flags);
using QVDecompressFn = void (*)(unsigned char* rgba, const void* block, int flags);
using QVGetStorageRequirementsFn = int (*)(int width, int height, int flags);
using QVCompressImageFn = void (*)(const unsigned char* rgba, int width, int height, void* blocks, int flags);
using QVDecompressImageFn = void (*)(unsigned char* rgba, int width, int height, const void* blocks, int flags);
}

inline constexpr int kQVDxt1 = 1;
inline constexpr int kQVDxt3 = 2;
inline constexpr int kQVDxt5 = 4;
