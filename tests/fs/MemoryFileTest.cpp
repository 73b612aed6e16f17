/*
 * Checks the in-memory file: how its buffer grows, what a refused write leaves behind, and how
 * seeking, raw access and text access share one position. Nothing touches the disk, so each test
 * needs only its own object.
 */
#include <gtest/gtest.h>

#include <string>

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"

namespace {

using namespace KEngine;

TEST(MemoryFile, WriteBeforeAnyOpenGrowsByTheDefaultStep) {
  KMemoryFile file;
  EXPECT_EQ(file.Write("abc", 3), 3);
  EXPECT_EQ(file.Capacity(), 1024u);
  EXPECT_EQ(file.Size(), 3);
}

TEST(MemoryFile, CapacityGrowsInWholeSteps) {
  KMemoryFile file;
  ASSERT_TRUE(file.OpenWrite(0));
  // 3000 bytes need three steps of 1024, which is 3072; the next 72 bytes fill that exactly, and
  // one more byte adds a step.
  const std::string bytes(3000, 'x');
  EXPECT_EQ(file.Write(bytes.data(), 3000), 3000);
  EXPECT_EQ(file.Capacity(), 3072u);
  EXPECT_EQ(file.Write(bytes.data(), 72), 72);
  EXPECT_EQ(file.Capacity(), 3072u);
  EXPECT_EQ(file.Write(bytes.data(), 1), 1);
  EXPECT_EQ(file.Capacity(), 4096u);
}

TEST(MemoryFile, AWriteThatCannotFitIsRefusedAndChangesNothing) {
  KMemoryFile file;
  file.Write("keep", 4);
  lastError = 0;
  // The claimed length is 8 GiB, which cut to 32 bits would be 0 and pass for an empty write.
  const char small[1] = {0};
  // The size check comes before any byte is copied.
  EXPECT_EQ(file.Write(small, std::int64_t{1} << 33), -1);
  EXPECT_EQ(lastError, 2);
  EXPECT_EQ(file.Size(), 4);
  EXPECT_EQ(file.Capacity(), 1024u);
}

TEST(MemoryFile, SeekReadAndOverwrite) {
  KMemoryFile file;
  file.OpenWrite(0);
  file.Write("hello world", 11);
  EXPECT_TRUE(file.Seek(11));  // exactly the size
  lastError = 0;
  EXPECT_FALSE(file.Seek(12));
  EXPECT_EQ(lastError, 1);
  EXPECT_FALSE(file.Seek(-1));
  ASSERT_TRUE(file.Seek(6));
  file.Write("W", 1);
  EXPECT_EQ(file.Size(), 11);
  file.Seek(0);
  char buf[32] = {};
  EXPECT_EQ(file.Read(buf, 32), 11);
  EXPECT_EQ(std::string(buf), "hello World");
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Read(buf, 32), 0);

  ASSERT_TRUE(file.OpenWrite(kFileAppend));  // moves to the end
  file.Write("!", 1);
  EXPECT_EQ(file.Size(), 12);
  ASSERT_TRUE(file.OpenRead());  // keeps the position
  EXPECT_EQ(file.Tell(), 12);
}

TEST(MemoryFile, TextRoundTrip) {
  KMemoryFile file;
  file.OpenWrite(kFileStructured);  // no effect in memory
  // Each LF is stored as CR LF, while the raw Write below stores its bytes unchanged.
  file.WriteText("a\nb {\n", 0);
  file.Write("c\rd\r", 4);
  file.Seek(0);
  char buf[32];
  // Three characters are returned but four bytes consumed, as the CR LF pair counts once.
  EXPECT_EQ(file.ReadText(buf, 3), 3);
  EXPECT_STREQ(buf, "a\nb");
  EXPECT_EQ(file.ReadText(buf, 31), 7);
  EXPECT_STREQ(buf, " {\nc\rd\r");  // CR LF becomes LF, a lone CR stays
  EXPECT_EQ(file.ReadText(buf, 31), 0);
  EXPECT_STREQ(buf, "");
}

}  // namespace
