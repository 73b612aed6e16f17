// File mappings of the host stand-in: views of one mapping share their bytes,
// and a view is refused unless it lies inside the mapping at a granularity
// offset.
#include <gtest/gtest.h>

#include <cstring>

#include "wine/kernel.h"
#include "wine/memory.h"

namespace {

constexpr DWORD kSize = 3 * wine::kAllocationGranularity;

HANDLE NewMapping(DWORD size, DWORD protect = wine::PAGE_READWRITE) {
  return wine::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, nullptr);
}

TEST(FileMapping, ViewsOfOneMappingShareTheirBytes) {
  HANDLE mapping = NewMapping(kSize);
  ASSERT_NE(mapping, nullptr);
  auto* whole = static_cast<BYTE*>(wine::MapViewOfFile(mapping, wine::FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* second = static_cast<BYTE*>(
      wine::MapViewOfFile(mapping, wine::FILE_MAP_WRITE, 0, wine::kAllocationGranularity, 16));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(whole[kSize - 1], 0);  // a new mapping reads as zeros

  std::memcpy(second + 4, "dib", 3);
  EXPECT_EQ(std::memcmp(whole + wine::kAllocationGranularity + 4, "dib", 3), 0);
  whole[wine::kAllocationGranularity] = 0x7C;
  EXPECT_EQ(second[0], 0x7C);

  // Closing the mapping leaves its views; each view goes once.
  const int views = wine::testing::LiveMappedViews();
  EXPECT_TRUE(wine::CloseHandle(mapping));
  EXPECT_FALSE(wine::CloseHandle(mapping));
  EXPECT_EQ(second[0], 0x7C);
  EXPECT_TRUE(wine::UnmapViewOfFile(second));
  EXPECT_FALSE(wine::UnmapViewOfFile(second));
  EXPECT_FALSE(wine::UnmapViewOfFile(whole + 1));  // not a view's start
  EXPECT_TRUE(wine::UnmapViewOfFile(whole));
  EXPECT_EQ(wine::testing::LiveMappedViews(), views - 2);
}

TEST(FileMapping, RefusesWhatItCannotGive) {
  HANDLE mapping = NewMapping(kSize);
  ASSERT_NE(mapping, nullptr);
  struct Case {
    const char* what;
    DWORD access, offsetHigh, offset;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"offset off the granularity", wine::FILE_MAP_WRITE, 0, 0x1000, 16},
      {"past the end", wine::FILE_MAP_WRITE, 0, 2 * wine::kAllocationGranularity, wine::kAllocationGranularity + 1},
      {"offset at the end", wine::FILE_MAP_WRITE, 0, kSize, 0},
      {"offset beyond 4 GiB", wine::FILE_MAP_WRITE, 1, 0, 16},
      {"larger than the mapping", wine::FILE_MAP_READ, 0, 0, std::size_t{kSize} + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wine::MapViewOfFile(mapping, c.access, c.offsetHigh, c.offset, c.bytes), nullptr) << c.what;
  }
  EXPECT_EQ(wine::MapViewOfFile(reinterpret_cast<HANDLE>(0x77), wine::FILE_MAP_READ, 0, 0, 0), nullptr);
  wine::CloseHandle(mapping);

  // Mappings over no size, over a file, or by name are not offered; a read-only
  // mapping gives no writable view.
  EXPECT_EQ(NewMapping(0), nullptr);
  EXPECT_EQ(wine::CreateFileMappingA(reinterpret_cast<HANDLE>(0x10), nullptr, wine::PAGE_READWRITE, 0, 16, nullptr),
            nullptr);
  EXPECT_EQ(wine::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, wine::PAGE_READWRITE, 0, 16, "name"), nullptr);
  HANDLE readOnly = NewMapping(16, wine::PAGE_READONLY);
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(wine::MapViewOfFile(readOnly, wine::FILE_MAP_WRITE, 0, 0, 0), nullptr);
  void* view = wine::MapViewOfFile(readOnly, wine::FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(view, nullptr);
  wine::UnmapViewOfFile(view);
  wine::CloseHandle(readOnly);
}

}  // namespace
