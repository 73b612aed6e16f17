/*
 * Feeds hand-built CPUID words to the decoder, so processors of several vendors can be checked on
 * whatever machine runs the tests. The helpers build the vendor text and the signature, and the
 * decoder turns them into names, family numbers and feature flags. The last test runs real
 * detection and compares its two ways of being called.
 */
#include "kengine/cpu/Cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The first character lands in the lowest byte: "Auth" gives 0x68747541. Going through uint8_t
// keeps a char above 0x7F from sign-extending over the other bytes.
std::uint32_t Pack(const char* four) {
  return std::uint32_t(std::uint8_t(four[0])) | std::uint32_t(std::uint8_t(four[1])) << 8 |
         std::uint32_t(std::uint8_t(four[2])) << 16 | std::uint32_t(std::uint8_t(four[3])) << 24;
}

// Vendor text as CPUID hands it out: EBX, EDX, ECX.
KCpuidWords Words(const char* vendor12, std::uint32_t signature, std::uint32_t edx = 0) {
  // Zeroed first, so the extended words stay 0 unless a test sets them.
  KCpuidWords w{};
  w.vendor[0] = Pack(vendor12);
  w.vendor[1] = Pack(vendor12 + 4);
  w.vendor[2] = Pack(vendor12 + 8);
  w.signature = signature;
  w.features = edx;
  return w;
}

// Sig(1, 15, 2, 0) is 0x100F20. Bits 16 to 19 are left at zero.
std::uint32_t Sig(unsigned extFamily, unsigned family, unsigned model, unsigned stepping) {
  return extFamily << 20 | family << 8 | model << 4 | stepping;
}

struct NameCase {
  const char* vendor;
  unsigned family;
  unsigned model;
  const char* name;
};

TEST(Cpu, ModelNamesByVendorFamilyAndModel) {
  const NameCase cases[] = {
      {"AuthenticAMD", 4, 9, "AMD Am486"},     {"AuthenticAMD", 5, 3, "AMD K5"},
      {"AuthenticAMD", 5, 4, "Unknown"},       {"AuthenticAMD", 5, 7, "AMD K6"},
      {"AuthenticAMD", 5, 8, "AMD K6-2"},      {"AuthenticAMD", 5, 15, "AMD K6-3"},
      {"AuthenticAMD", 6, 2, "AMD Athlon"},    {"GenuineIntel", 4, 1, "Intel 486DX"},
      {"GenuineIntel", 4, 6, "Unknown"},       {"GenuineIntel", 4, 8, "Intel 486DX4"},
      {"GenuineIntel", 5, 4, "Intel Pentium-MMX"}, {"GenuineIntel", 6, 5, "Intel Pentium-II"},
      {"GenuineIntel", 6, 4, "Unknown"},       {"GenuineIntel", 6, 10, "Intel Pentium-III"},
      {"GenuineIntel", 6, 15, "Unknown"},      {"CyrixInstead", 9, 9, "Cyrix"},
      {"CentaurHauls", 6, 0, "Centaur"},       {"SomeoneElse!", 6, 1, "Unknown"},
  };
  for (const NameCase& c : cases) {
    KCpuInfo info;
    DecodeCpu(Words(c.vendor, Sig(0, c.family, c.model, 3)), &info);
    EXPECT_STREQ(info.modelName, c.name) << c.vendor << " " << c.family << "/" << c.model;
    EXPECT_STREQ(info.vendor, c.vendor);
    EXPECT_EQ(info.model, int(c.model));
    EXPECT_EQ(info.stepping, 3);
  }
}

TEST(Cpu, ExtendedFamilyIsFoldedInOnlyForBaseFamily15) {
  KCpuInfo info;
  DecodeCpu(Words("GenuineIntel", Sig(1, 15, 2, 0)), &info);
  // 31 is 0x1F, the extended field 1 placed four bits above base family 15; a plain sum would give
  // 16.
  EXPECT_EQ(info.family, 31);
  EXPECT_STREQ(info.modelName, "Unknown");
  DecodeCpu(Words("GenuineIntel", Sig(0, 15, 2, 7)), &info);
  EXPECT_EQ(info.family, 15);
  EXPECT_STREQ(info.modelName, "Intel Pentium-4");
  // The extended family field is ignored below base family 15.
  DecodeCpu(Words("GenuineIntel", Sig(1, 6, 6, 0)), &info);
  EXPECT_EQ(info.family, 6);
}

TEST(Cpu, FeatureFlags) {
  KCpuidWords w = Words("AuthenticAMD", Sig(0, 6, 1, 0), (1u << 23) | (1u << 26));
  // The info pointer may be null when only the flags are wanted.
  EXPECT_EQ(DecodeCpu(w, nullptr), std::uint32_t(kCpuMMX | kCpuSSE2));
  w.features = 1u << 25;
  w.extFeatures = 1u << 31;
  w.maxExtended = 0x7FFFFFFF;  // no extended leaves: their word is not looked at
  EXPECT_EQ(DecodeCpu(w, nullptr), std::uint32_t(kCpuSSE));
  // The highest extended leaf now reaches 0x80000001, so bit 31 of the extended word counts as
  // 3DNow.
  w.maxExtended = 0x80000001;
  KCpuInfo info;
  EXPECT_EQ(DecodeCpu(w, &info), std::uint32_t(kCpuSSE | kCpu3DNow));
  EXPECT_EQ(info.features, std::uint32_t(kCpuSSE | kCpu3DNow));
}

TEST(Cpu, DetectOnThisMachineMatchesItsOwnDecoding) {
  KCpuInfo info;
  // The filler makes a field that detection leaves unwritten show up in the checks below.
  std::memset(&info, 0x5A, sizeof info);
  std::uint32_t flags = DetectCpu(&info);
  EXPECT_EQ(DetectCpu(nullptr), flags);
#if defined(__x86_64__)
  // Every 64-bit x86 processor has MMX, SSE and SSE2.
  EXPECT_EQ(flags & 7u, 7u);
  EXPECT_EQ(std::strlen(info.vendor), 12u);
  EXPECT_EQ(info.features, flags);
#endif
}

}  // namespace
