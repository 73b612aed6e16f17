// Opening the archives (every member's checksum included) against a plain memcpy
// of the same bytes, and member lookup by name as the table grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "crt/string.h"
#include "kengine/fs/Pak.h"

namespace {

namespace fs = std::filesystem;
using namespace KEngine;

// Appends the low byte first on any host: 0x01020304 becomes 04 03 02 01.
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes an archive in the pak layout; checksums come from the bit-wise CRC
// definition so that the benchmark does not grade the code with itself.
void WriteArchive(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& members) {
  // Data and directory grow side by side, since the header needs the final size of both before it
  // can be written.
  std::string body, directory;
  for (const auto& [name, data] : members) {
    // The register starts with all bits set, and its last value is stored as it is, without the
    // final inversion of the common CRC-32.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : data) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    Put32(directory, static_cast<std::uint32_t>(data.size()));
    // The offset counts from the start of the file, past the 12-byte header and the data gathered
    // so far. After a first member of 5 bytes, the second starts at 17. The data must therefore be
    // appended after this line.
    Put32(directory, static_cast<std::uint32_t>(12 + body.size()));
    Put32(directory, crc);
    // The explicit length keeps both zero bytes, where a plain literal would end at the first and
    // add nothing.
    directory += std::string("\0\0", 2);
    // The name length takes two bytes, low byte first, so 300 becomes 2C 01. The name follows
    // without a terminator.
    directory += static_cast<char>(name.size() & 0xFF);
    directory += static_cast<char>(name.size() >> 8);
    directory += name;
    body += data;
  }
  std::string out;
  // The header is three words: the member count, the offset of the directory and the size of the
  // whole file.
  Put32(out, static_cast<std::uint32_t>(members.size()));
  Put32(out, static_cast<std::uint32_t>(12 + body.size()));
  Put32(out, static_cast<std::uint32_t>(12 + body.size() + directory.size()));
  out += body;
  out += directory;
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(file, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

class ScratchData {
 public:
  ScratchData() {
    std::string pattern = (fs::temp_directory_path() / "fennicks-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so pattern must be a writable
    // buffer and is read again below.
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "Data");
  }
  ~ScratchData() { fs::remove_all(root_); }
  fs::path Data() const { return root_ / "Data"; }
  std::string WindowsData() const { return root_.string() + "/Data"; }

 private:
  fs::path root_;
};

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

constexpr std::size_t kArchiveBytes = 16u << 20;  // four archives of 16 MiB

void BM_OpenArchives(benchmark::State& state) {
  ScratchData scratch;
  std::size_t total = 0;
  for (int a = 0; a < 4; ++a) {
    std::vector<std::pair<std::string, std::string>> members;
    for (int m = 0; m < 8; ++m) {
      // Seeds run from 0 to 31, one per member, so contents differ between members but repeat from
      // run to run. Each member is 2 MiB, which makes 64 MiB in all.
      members.emplace_back("File" + std::to_string(m) + ".bin", RandomBytes(kArchiveBytes / 8, a * 8 + m));
      total += members.back().second.size();
    }
    WriteArchive(scratch.Data() / ("a" + std::to_string(a) + ".pak"), members);
  }
  const KString folder(scratch.WindowsData().c_str());
  using Clock = std::chrono::steady_clock;
  double openSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    LoadPakFiles(folder);
    // Only the load falls inside this hand-kept time. The unload below still counts in the
    // benchmark's own time, so bytes per second come out lower than open_GBps.
    openSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    // Four archives of eight members must all be in the table, otherwise the rate would cover data
    // that was not loaded.
    if (PakMembers().size() != 32) state.SkipWithError("members were refused");
    UnloadPakFiles();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));

  // The same bytes through memcpy, in the same run, for the ratio.
  std::vector<char> from(total, 1), to(total, 0);
  // Both buffers were filled when they were built, so the first touch of their pages is not part
  // of the copy time.
  double copySeconds = 0;
  const int copies = 10;
  for (int i = 0; i < copies; ++i) {
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from.data(), total);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copySeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  // Both rates are bytes per second. An open_vs_memcpy of 0.25 means that opening runs at a
  // quarter of the speed of a plain copy.
  const double openRate = static_cast<double>(state.iterations() * total) / openSeconds;
  const double copyRate = static_cast<double>(copies * total) / copySeconds;
  state.counters["open_GBps"] = openRate / 1e9;
  state.counters["memcpy_GBps"] = copyRate / 1e9;
  state.counters["open_vs_memcpy"] = openRate / copyRate;
}
BENCHMARK(BM_OpenArchives)->Unit(benchmark::kMillisecond)->UseRealTime();

// Members named like game data, in folders, with mixed case in the queries.
std::vector<std::string> MemberNames(int count) {
  std::vector<std::string> names;
  // The index makes each name unique while the folders repeat after 37: i = 40 gives
  // Levels\Area3\Sprite_40.sa.
  for (int i = 0; i < count; ++i)
    names.push_back("Levels\\Area" + std::to_string(i % 37) + "\\Sprite_" + std::to_string(i) + ".sa");
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Leaves the archive loaded for the timed loop, so the caller has to unload it afterwards.
void LookupSetup(benchmark::State& state, ScratchData& scratch, std::vector<KString>& queries) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::pair<std::string, std::string>> members;
  for (const std::string& name : MemberNames(count)) members.emplace_back(name, "x");
  WriteArchive(scratch.Data() / "names.pak", members);
  LoadPakFiles(KString(scratch.WindowsData().c_str()));
  std::mt19937 rng(1);
  const std::vector<std::string> names = MemberNames(count);
  // The count is a power of two, so callers can wrap their index with & 1023. Misses add an x to a
  // name ending in .sa, which matches no member.
  for (int i = 0; i < 1024; ++i) {
    const std::string& name = names[rng() % names.size()];
    // Half hits in other letter case, half misses.
    std::string path = scratch.WindowsData() + "\\" + (i % 2 ? Upper(name) : name + "x");
    queries.emplace_back(path.c_str());
  }
}

void BM_FindPakMember(benchmark::State& state) {
  ScratchData scratch;
  std::vector<KString> queries;
  LookupSetup(state, scratch, queries);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FindPakMember(queries[i++ & 1023]));
  UnloadPakFiles();
}
BENCHMARK(BM_FindPakMember)->Arg(1000)->Arg(10000)->Arg(100000);

// What the lookup would cost as a linear search over the table, for comparison.
void BM_LinearSearch(benchmark::State& state) {
  ScratchData scratch;
  std::vector<KString> queries;
  LookupSetup(state, scratch, queries);
  std::size_t i = 0;
  for (auto _ : state) {
    // The pointer refers to the string inside queries, which is not changed during the loop. Hits
    // stop at their entry, while misses compare against the whole table.
    const char* q = queries[i++ & 1023].c_str();
    const KPakMember* found = nullptr;
    for (const KPakMember& m : PakMembers())
      if (crt::_stricmp(m.name.c_str(), q) == 0) {
        found = &m;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
  UnloadPakFiles();
}
BENCHMARK(BM_LinearSearch)->Arg(10000);

}  // namespace
