// The call record of the fake codec library (qv_fake.cpp).
#pragma once

enum QVFakeEntry {
  kQVFakeCompress,
  kQVFakeCompressMasked,
  kQVFakeDecompress,
  kQVFakeGetStorageRequirements,
  kQVFakeCompressImage,
  kQVFakeDecompressImage,
};

struct QVFakeCall {
  QVFakeEntry entry;
  int flags;
  int width, height;
  unsigned char firstPixel[4];  // the first pixel handed over or handed back, R G B A
};

extern "C" {
using QVFakeCallsFn = const QVFakeCall* (*)(int* count);
using QVFakeResetFn = void (*)();
}
