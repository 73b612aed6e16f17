/*
 * Checks the two kinds of stream and the checksum that runs over them. A disk stream owns an open
 * file, and a member stream is a window of given offset and length onto a shared disk stream. The
 * two differ at their end: a disk read there returns 0, a member read -1. The checksum is compared
 * with a standard CRC-32 from the fixtures.
 */
#include <gtest/gtest.h>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/fs/Pak.h"
#include "kengine/fs/Stream.h"

namespace {

using namespace KEngine;
using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;

TEST(DiskStream, ModesAndSizeMeasuredAtOpen) {
  fixtures::ScratchFolder scratch;
  EXPECT_EQ(OpenDiskFile("Missing\\file.bin", kOpenRead), nullptr);
  EXPECT_EQ(OpenDiskFile("", kOpenRead), nullptr);

  {
    // The block closes the stream at its end, so the next open measures the five bytes written
    // here.
    auto out = OpenDiskFile("a.bin", kOpenWrite);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Size(), 0);
    EXPECT_EQ(out->Write("hello", 5), 5);
  }
  {
    auto out = OpenDiskFile("A.BIN", kOpenAppend);  // found without regard to case
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Size(), 5);
    EXPECT_EQ(out->Tell(), 0);
    out->Seek(0);
    EXPECT_EQ(out->Write("!", 1), 1);  // appends whatever the position
  }
  EXPECT_EQ(ReadFileBytes("a.bin"), "hello!");

  auto in = OpenDiskFile("a.bin", 7);  // an unknown mode reads
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), 6);
  char buf[8] = {};
  EXPECT_FALSE(in->IsEOF());
  EXPECT_EQ(in->Seek(4), 4);
  EXPECT_EQ(in->Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "o!");
  EXPECT_TRUE(in->IsEOF());
  EXPECT_EQ(in->Read(buf, 8), 0);
  EXPECT_EQ(in->Write("x", 1), -1);  // read-only

  { auto trunc = OpenDiskFile("a.bin", kOpenWrite); }
  EXPECT_EQ(ReadFileBytes("a.bin"), "");
}

// POSIX lets a folder be opened for reading, so a folder has to be turned away explicitly.
TEST(DiskStream, FoldersCannotBeOpened) {
  fixtures::ScratchFolder scratch;
  std::filesystem::create_directories("Data/Dir.pak");
  EXPECT_EQ(OpenDiskFile("Data\\Dir.pak", kOpenRead), nullptr);
}

class PakStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Offset 10 is "a", so a member's position can be read off its bytes.
    WriteFileBytes("arc.bin", "0123456789abcdefghij");
    archive_ = OpenDiskFile("arc.bin", kOpenRead);
    ASSERT_TRUE(archive_);
  }
  fixtures::ScratchFolder scratch_;
  std::shared_ptr<KDiskStream> archive_;
};

TEST_F(PakStreamTest, ReadsAreCutToTheMemberAndFailAtItsEnd) {
  KPakStream member(archive_, 10, 5);  // "abcde"
  char buf[16] = {};
  EXPECT_EQ(member.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(member.Read(buf, 16), 2);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_TRUE(member.IsEOF());
  EXPECT_EQ(member.Read(buf, 1), -1);
  EXPECT_EQ(member.Write("x", 1), -1);
  // Back to the start, so the two failures below come from the null buffer and the zero count, not
  // from the end.
  member.Seek(0);
  EXPECT_EQ(member.Read(nullptr, 1), -1);
  EXPECT_EQ(member.Read(buf, 0), -1);
}

TEST_F(PakStreamTest, SeekIsClampedToTheMember) {
  KPakStream member(archive_, 10, 5);
  EXPECT_EQ(member.Seek(-3), 0);
  EXPECT_EQ(member.Seek(99), 5);
  EXPECT_TRUE(member.IsEOF());
  EXPECT_EQ(member.Seek(4), 4);
  char c = 0;
  EXPECT_EQ(member.Read(&c, 1), 1);
  EXPECT_EQ(c, 'e');
  EXPECT_EQ(member.Size(), 5);
}

// Both members read through one archive stream with a single position, so each read has to set
// that position from the member's own offset first.
TEST_F(PakStreamTest, MembersOfOneArchiveInterleave) {
  KPakStream a(archive_, 0, 10);
  KPakStream b(archive_, 10, 10);
  std::string got;
  char c;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(a.Read(&c, 1), 1);
    got += c;
    ASSERT_EQ(b.Read(&c, 1), 1);
    got += c;
  }
  EXPECT_EQ(got, "0a1b2c3d");
}

TEST(PakCrc32, MatchesTheInvertedStandardCrcAndRestoresThePosition) {
  // 0xCBF43926 is the well-known CRC-32 check value of "123456789"; the update leaves out the
  // final inversion, hence the complement.
  EXPECT_EQ(PakCrc32Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>("123456789"), 9), ~0xCBF43926u);
  std::string data;
  std::uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    data += static_cast<char>(x >> 24);
  }
  // Every tail length of the 8-byte steps and the 16- and 64-byte folds.
  for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 79u, 80u, 127u, 128u, 1000u, 4099u, 99999u}) {
    const std::string part = data.substr(1, len);
    EXPECT_EQ(PakCrc32Update(0xFFFFFFFFu, reinterpret_cast<const std::uint8_t*>(part.data()), part.size()),
              ~fixtures::StandardCrc32(part))
        << len;
  }
  fixtures::ScratchFolder scratch;
  WriteFileBytes("data.bin", data);
  auto stream = OpenDiskFile("data.bin", kOpenRead);
  // An arbitrary position outside the start of the range, which PakCrc32 must put back after
  // reading bytes 5 to 50004.
  stream->Seek(77);
  EXPECT_EQ(PakCrc32(*stream, 5, 50000), ~fixtures::StandardCrc32(data.substr(5, 50000)));
  EXPECT_EQ(stream->Tell(), 77);
}

}  // namespace
