// A stand-in for the optional codec library that records every call and answers
// with fixed patterns, so that tests can see what texmo hands over. Built twice:
// complete, and (QV_FAKE_PARTIAL) without QVGetStorageRequirements.
#include <cstring>
#include <vector>

#include "qv_fake.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::vector<QVFakeCall> calls;

void Record(QVFakeEntry entry, int flags, int width, int height, const unsigned char* rgba) {
  QVFakeCall call{entry, flags, width, height, {}};
  if (rgba != nullptr) std::memcpy(call.firstPixel, rgba, 4);
  calls.push_back(call);
}

int BlockBytes(int flags) { return flags == 1 ? 8 : 16; }
}  // namespace

QV_EXPORT const QVFakeCall* QVFakeCalls(int* count) {
  *count = static_cast<int>(calls.size());
  return calls.data();
}

QV_EXPORT void QVFakeReset() { calls.clear(); }

QV_EXPORT void QVCompress(const unsigned char* rgba, void* block, int flags) {
  Record(kQVFakeCompress, flags, 4, 4, rgba);
  std::memset(block, 0xC0 | flags, static_cast<std::size_t>(BlockBytes(flags)));
}

QV_EXPORT void QVCompressMasked(const unsigned char* rgba, int, void* block, int flags) {
  Record(kQVFakeCompressMasked, flags, 4, 4, rgba);
  std::memset(block, 0, static_cast<std::size_t>(BlockBytes(flags)));
}

// Pixel i of the block: R = i, G = 0x10 + i, B = 0x20 + i, A = 0x30 + i.
QV_EXPORT void QVDecompress(unsigned char* rgba, const void*, int flags) {
  for (int i = 0; i < 16; ++i) {
    rgba[4 * i] = static_cast<unsigned char>(i);
    rgba[4 * i + 1] = static_cast<unsigned char>(0x10 + i);
    rgba[4 * i + 2] = static_cast<unsigned char>(0x20 + i);
    rgba[4 * i + 3] = static_cast<unsigned char>(0x30 + i);
  }
  Record(kQVFakeDecompress, flags, 4, 4, rgba);
}

#ifndef QV_FAKE_PARTIAL
QV_EXPORT int QVGetStorageRequirements(int width, int height, int flags) {
  Record(kQVFakeGetStorageRequirements, flags, width, height, nullptr);
  return ((width + 3) / 4) * ((height + 3) / 4) * BlockBytes(flags);
}
#endif

QV_EXPORT void QVCompressImage(const unsigned char* rgba, int width, int height, void* blocks, int flags) {
  Record(kQVFakeCompressImage, flags, width, height, rgba);
  std::memset(blocks, 0xB0 | flags, static_cast<std::size_t>(((width + 3) / 4) * ((height + 3) / 4) * BlockBytes(flags)));
}

// Pixel (x, y): R = 4x, G = 4y, B = 7, A = 0x80 (all modulo 256).
QV_EXPORT void QVDecompressImage(unsigned char* rgba, int width, int height, const void*, int flags) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = rgba + 4 * (static_cast<std::size_t>(y) * width + x);
      p[0] = static_cast<unsigned char>(4 * x);
      p[1] = static_cast<unsigned char>(4 * y);
      p[2] = 7;
      p[3] = 0x80;
    }
  }
  Record(kQVFakeDecompressImage, flags, width, height, rgba);
}
