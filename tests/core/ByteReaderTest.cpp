/*
 * Checks that ByteReader decodes little-endian values in sequence from a fixed buffer, and that
 * one read that does not fit leaves the reader failed from then on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kengine/core/ByteReader.h"

using namespace KEngine;

namespace {

TEST(ByteReader, ReadsLittleEndian) {
  // The twenty bytes are consumed as 1 + 2 + 4 + 4 + 4 + 3 + 2. The 3 are "hi" and its zero, which
  // CString steps over but does not return.
  const std::uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF,
                                0x00, 0x00, 0x80, 0x3F, 'h', 'i', 0, 'x', 'y'};
  ByteReader r(bytes);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.CString(), "hi");
  EXPECT_EQ(r.Remaining(), 2u);
  EXPECT_EQ(r.String(2), "xy");
  EXPECT_TRUE(r.Ok());
}

TEST(ByteReader, FailureIsStickyAndNeverReadsPastTheEnd) {
  const std::uint8_t bytes[] = {1, 2, 3};
  ByteReader r(bytes);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Position(), 0u);
  EXPECT_EQ(r.U8(), 0);  // sticky, even though a byte would fit
  ByteReader huge(bytes);
  huge.Skip(1);
  EXPECT_TRUE(huge.Bytes(SIZE_MAX).empty());  // cannot wrap
  EXPECT_TRUE(huge.Failed());
  ByteReader noZero(bytes);
  EXPECT_TRUE(noZero.CString().empty());
  EXPECT_TRUE(noZero.Failed());
  ByteReader empty;
  EXPECT_TRUE(empty.CString().empty());
  // A position equal to the size, 3 here, is valid and leaves nothing to read; 4 is refused.
  EXPECT_FALSE(ByteReader(bytes).Seek(4));
  ByteReader seek(bytes);
  EXPECT_TRUE(seek.Seek(3));
  EXPECT_EQ(seek.Remaining(), 0u);
}

}  // namespace
