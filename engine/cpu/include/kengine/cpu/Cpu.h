// Processor record for the start-up log and the crash report.
#pragma once
#include <cstdint>

struct KCpuInfo {
  char vendor[13];     // the 12 characters of the CPUID vendor text and a terminator
  char modelName[31];  // at most 30 characters and a terminator
  std::int32_t family;
  std::int32_t model;
  std::int32_t stepping;
  std::uint32_t features;  // KCpuFeature bits
};

enum KCpuFeature : std::uint32_t {
  kCpuMMX = 1,
  kCpuSSE = 2,
  kCpuSSE2 = 4,
  kCpu3DNow = 8,
};

// The raw CPUID words the detection looks at, so that the decoding can be
// checked for any processor on any machine.
struct KCpuidWords {
  std::uint32_t vendor[3];      // leaf 0: EBX, EDX, ECX
  std::uint32_t signature;      // leaf 1: EAX
  std::uint32_t features;       // leaf 1: EDX
  std::uint32_t maxExtended;    // leaf 0x80000000: EAX
  std::uint32_t extFeatures;    // leaf 0x80000001: EDX, read only when maxExtended >= 0x80000000
};

// Decodes the words into the record (when not null) and returns the feature flags.
std::uint32_t DecodeCpu(const KCpuidWords& words, KCpuInfo* info);

// Runs CPUID on this processor. Without CPUID the result is 0 and the record is
// left as the caller passed it.
std::uint32_t DetectCpu(KCpuInfo* info);

// The model name for a vendor text, family and model: "Unknown" without an entry.
const char* CpuModelName(const char* vendor, int family, int model);
