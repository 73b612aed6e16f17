/*
 * Builds pak archives in memory and handles the raw files around them. BuildPak lays out a header
 * of three 32-bit numbers, then the entries' data, then a directory that points back into that
 * data. Options and entries can replace the computed numbers, which lets a test produce archives
 * that contradict themselves.
 */
#include "fixtures/fs/PakWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace fixtures {

namespace {
void Put32(std::string& out, std::uint32_t v) {
  // Shifting puts the low byte first whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
}  // namespace

std::uint32_t StandardCrc32(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string BuildPak(const std::vector<PakEntry>& entries, const PakOptions& options) {
  std::string body;
  std::vector<std::uint32_t> offsets;
  for (const PakEntry& e : entries) {
    // Offsets count from the start of the file, past the 12 header bytes: data of 5 and 3 bytes
    // begins at 12 and 17.
    offsets.push_back(static_cast<std::uint32_t>(12 + body.size()));
    body += e.data;
  }
  std::string directory;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PakEntry& e = entries[i];
    const std::uint32_t standard = StandardCrc32(e.data);
    // The default checksum is the complement of the standard CRC-32. Standard stores the CRC
    // itself, and Bad flips one bit of the complement so that it matches neither.
    std::uint32_t checksum = ~standard;
    if (e.checksum == PakChecksum::Standard) checksum = standard;
    if (e.checksum == PakChecksum::Bad) checksum ^= 0x00010000u;
    Put32(directory, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
    Put32(directory, e.offset.value_or(offsets[i]));
    Put32(directory, checksum);
    Put16(directory, 0xBEEF);  // not read
    // The name follows without a terminator, so this length alone marks its end and must fit in 16
    // bits.
    Put16(directory, static_cast<std::uint16_t>(e.name.size()));
    directory += e.name;
  }
  const std::uint32_t directoryOffset = static_cast<std::uint32_t>(12 + body.size());
  const std::uint32_t total = static_cast<std::uint32_t>(12 + body.size() + directory.size());
  std::string out;
  Put32(out, options.count.value_or(static_cast<std::uint32_t>(entries.size())));
  Put32(out, options.directoryOffset.value_or(directoryOffset));
  // The delta shifts only the recorded size; the bytes written stay the same.
  Put32(out, static_cast<std::uint32_t>(total + options.sizeFieldDelta));
  return out + body + directory;
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  // A bare file name has no parent, and there is then no folder to create.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t CountInLog(const std::filesystem::path& log, const std::string& what) {
  // Carriage returns are dropped so that a search text with plain line feeds also matches a log
  // with CRLF endings.
  std::string text;
  for (char c : ReadFileBytes(log))
    if (c != '\r') text += c;
  std::size_t n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void WritePak(const std::filesystem::path& file, const std::vector<PakEntry>& entries, const PakOptions& options) {
  WriteFileBytes(file, BuildPak(entries, options));
}

}  // namespace fixtures
