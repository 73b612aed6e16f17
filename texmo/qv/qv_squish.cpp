// The QV entry points over libsquish. Flags pass through unchanged: 1 DXT1, 2 DXT3,
// 4 DXT5 are libsquish's own, and its default colour fit applies.
#include <squish.h>

#include "qv/qv.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

QV_EXPORT void QVCompress(const unsigned char* rgba, void* block, int flags) { squish::Compress(rgba, block, flags); }

QV_EXPORT void QVCompressMasked(const unsigned char* rgba, int mask, void* block, int flags) {
  squish::CompressMasked(rgba, mask, block, flags);
}

QV_EXPORT void QVDecompress(unsigned char* rgba, const void* block, int flags) {
  squish::Decompress(rgba, block, flags);
}

QV_EXPORT int QVGetStorageRequirements(int width, int height, int flags) {
  return squish::GetStorageRequirements(width, height, flags);
}

QV_EXPORT void QVCompressImage(const unsigned char* rgba, int width, int height, void* blocks, int flags) {
  squish::CompressImage(rgba, width, height, blocks, flags);
}

QV_EXPORT void QVDecompressImage(unsigned char* rgba, int width, int height, const void* blocks, int flags) {
  squish::DecompressImage(rgba, width, height, blocks, flags);
}
