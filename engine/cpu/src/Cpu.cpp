/*
 * Turns raw CPUID words into feature flags and, when a record is passed, into vendor text, family,
 * model, stepping and a readable name. DetectCpu is the part that runs the instruction; it
 * collects the words and hands them to DecodeCpu, which works on its arguments alone. DecodeCpu in
 * turn asks CpuModelName, a first-match search of a constant table, for the name.
 */
#include "kengine/cpu/Cpu.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define KENGINE_HAVE_CPUID 1
#endif

namespace {

struct ModelEntry {
  const char* vendor;
  int family;  // -1: any
  int modelLow;
  int modelHigh;  // inclusive; low -1 means any model
  const char* name;
};

constexpr ModelEntry kModels[] = {
    {"AuthenticAMD", 4, -1, -1, "AMD Am486"},
    {"AuthenticAMD", 5, 0, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 15, "AMD K6-3"},
    {"AuthenticAMD", 6, -1, -1, "AMD Athlon"},
    {"GenuineIntel", 4, 0, 1, "Intel 486DX"},
    {"GenuineIntel", 4, 2, 2, "Intel 486SX"},
    {"GenuineIntel", 4, 3, 3, "Intel 486DX2"},
    {"GenuineIntel", 4, 4, 4, "Intel 486SL"},
    {"GenuineIntel", 4, 5, 5, "Intel 486SX2"},
    {"GenuineIntel", 4, 7, 7, "Intel 486DX2E"},
    {"GenuineIntel", 4, 8, 8, "Intel 486DX4"},
    {"GenuineIntel", 5, 1, 3, "Intel Pentium"},
    {"GenuineIntel", 5, 4, 4, "Intel Pentium-MMX"},
    {"GenuineIntel", 6, 1, 1, "Intel Pentium-Pro"},
    {"GenuineIntel", 6, 3, 3, "Intel Pentium-II"},
    {"GenuineIntel", 6, 5, 5, "Intel Pentium-II"},
    {"GenuineIntel", 6, 6, 6, "Intel Celeron"},
    {"GenuineIntel", 6, 7, 8, "Intel Pentium-III"},
    {"GenuineIntel", 6, 10, 10, "Intel Pentium-III"},
    {"GenuineIntel", 15, 0, 2, "Intel Pentium-4"},
    {"CyrixInstead", -1, -1, -1, "Cyrix"},
    {"CentaurHauls", -1, -1, -1, "Centaur"},
};

// Stores the low byte first whatever the host's byte order: 0x756E6547 becomes the characters
// "Genu".
void StoreWord(char* out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((w >> (8 * i)) & 0xFF);
}

}  // namespace

const char* CpuModelName(const char* vendor, int family, int model) {
  for (const ModelEntry& e : kModels) {
    // Twelve characters are compared, the full length of each vendor text in the table, so a
    // terminator after them is not needed for a match.
    if (std::strncmp(vendor, e.vendor, 12) != 0) continue;
    if (e.family != -1 && e.family != family) continue;
    if (e.modelLow != -1 && (model < e.modelLow || model > e.modelHigh)) continue;
    return e.name;
  }
  return "Unknown";
}

std::uint32_t DecodeCpu(const KCpuidWords& w, KCpuInfo* info) {
  std::uint32_t flags = 0;
  if (w.features & (1u << 23)) flags |= kCpuMMX;
  if (w.features & (1u << 25)) flags |= kCpuSSE;
  if (w.features & (1u << 26)) flags |= kCpuSSE2;
  if (w.maxExtended >= 0x80000000u && (w.extFeatures & (1u << 31))) flags |= kCpu3DNow;
  if (!info) return flags;

  // The zero fill also supplies the terminators: the three vendor words cover 12 of 13 bytes, and
  // strncpy below writes at most 30 of the 31 name bytes.
  std::memset(info, 0, sizeof *info);
  int family = static_cast<int>((w.signature >> 8) & 0xF);
  if (family == 15) family = static_cast<int>(((w.signature >> 20) & 0xFF) * 16 + 15);
  info->family = family;
  info->model = static_cast<int>((w.signature >> 4) & 0xF);
  info->stepping = static_cast<int>(w.signature & 0xF);
  StoreWord(info->vendor + 0, w.vendor[0]);
  StoreWord(info->vendor + 4, w.vendor[1]);
  StoreWord(info->vendor + 8, w.vendor[2]);
  info->features = flags;
  const char* name = CpuModelName(info->vendor, info->family, info->model);
  std::strncpy(info->modelName, name, sizeof info->modelName - 1);
  return flags;
}

std::uint32_t DetectCpu(KCpuInfo* info) {
#ifdef KENGINE_HAVE_CPUID
  if (__get_cpuid_max(0, nullptr) == 0) return 0;
  // Zeroed, so a leaf that is skipped below leaves its words at 0 and DecodeCpu sees no features
  // there.
  KCpuidWords w{};
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  w.vendor[0] = b;
  w.vendor[1] = d;
  w.vendor[2] = c;
  if (a >= 1) {
    __cpuid(1, a, b, c, d);
    w.signature = a;
    w.features = d;
  }
  __cpuid(0x80000000u, a, b, c, d);
  w.maxExtended = a;
  // A leaf may be queried only up to the reported maximum; at exactly 0x80000000 extFeatures stays
  // 0 and the 3DNow flag stays clear.
  if (w.maxExtended >= 0x80000001u) {
    __cpuid(0x80000001u, a, b, c, d);
    w.extFeatures = d;
  }
  return DecodeCpu(w, info);
#else
  (void)info;
  return 0;
#endif
}
