/*
 * Builds small tracker modules in the MOD format, in memory or as a file. Samples, patterns and
 * the order list are collected first, and Bytes lays them out as title, 31 sample headers, order
 * table, signature, pattern cells and sample data. ShortSong uses this to make a song that plays
 * one tone per pattern.
 */
#include "fixtures/sound/ModWriter.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace fixtures {
namespace {

// MOD words are stored high byte first: 214 becomes 00 D6.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

}  // namespace

int ModWriter::AddSample(std::vector<std::int8_t> data, std::uint8_t volume, std::uint32_t loopStart,
                         std::uint32_t loopLength) {
  // The format has 31 sample headers and stores lengths as 16-bit counts of two-byte words, so
  // data must be even and at most 131070 bytes.
  if (samples_.size() == 31 || data.size() % 2 != 0 || data.size() > 2 * 0xFFFF)
    throw std::invalid_argument("ModWriter: bad sample");
  samples_.push_back({std::move(data), volume, loopStart, loopLength});
  // Sample numbers start at 1, because 0 in a cell means no sample.
  return static_cast<int>(samples_.size());
}

int ModWriter::AddPattern() {
  patterns_.emplace_back();
  return static_cast<int>(patterns_.size() - 1);
}

void ModWriter::SetCell(int pattern, int row, int channel, const ModCell& cell) {
  // Cells are stored row by row; with four channels, row 2, channel 1 is cell 9.
  patterns_.at(pattern).at(static_cast<std::size_t>(row) * kChannels + channel) = cell;
}

std::vector<std::uint8_t> ModWriter::Bytes() const {
  std::vector<std::uint8_t> out(20, 0);  // title
  for (int i = 0; i < 31; ++i) {
    out.insert(out.end(), 22, 0);  // name
    if (i < static_cast<int>(samples_.size())) {
      const Sample& s = samples_[i];
      PutWord(out, static_cast<std::uint32_t>(s.data.size() / 2));
      out.push_back(0);  // finetune
      out.push_back(s.volume);
      PutWord(out, s.loopStart / 2);
      // A loop length of one word is the format's way to say that the sample does not loop.
      PutWord(out, s.loopLength ? s.loopLength / 2 : 1);
    } else {
      PutWord(out, 0);
      out.push_back(0);
      out.push_back(0);
      PutWord(out, 0);
      PutWord(out, 1);
    }
  }
  out.push_back(static_cast<std::uint8_t>(orders_.size()));
  out.push_back(127);
  // The table has a fixed 128 entries, so unused ones are filled with 0.
  for (int i = 0; i < 128; ++i) out.push_back(i < static_cast<int>(orders_.size()) ? orders_[i] : 0);
  for (char c : {'M', '.', 'K', '.'}) out.push_back(static_cast<std::uint8_t>(c));
  for (const auto& pattern : patterns_) {
    for (const ModCell& c : pattern) {
      // The sample number is split over two bytes: sample 17 (0x11) with period 214 and effect 0
      // gives 10 D6 10, then the parameter.
      out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
      out.push_back(static_cast<std::uint8_t>(c.period));
      out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
      out.push_back(c.param);
    }
  }
  for (const Sample& s : samples_)
    for (std::int8_t v : s.data) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

void ModWriter::Write(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> bytes = Bytes();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream keeps its failed state, so this also catches a failed open.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ModWriter ShortSong(int orders, int rows) {
  ModWriter mod;
  std::vector<std::int8_t> sine(64);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<std::int8_t>(std::lround(100.0 * std::sin(2.0 * std::numbers::pi * i / sine.size())));
  int tone = mod.AddSample(sine, 64, 0, static_cast<std::uint32_t>(sine.size()));
  std::vector<std::uint8_t> list;
  for (int o = 0; o < orders; ++o) {
    int p = mod.AddPattern();
    mod.SetCell(p, 0, 0, {static_cast<std::uint8_t>(tone), 214, 0, 0});
    // The speed on every row, so that a song entered anywhere keeps it.
    for (int r = 0; r < rows; ++r) mod.SetCell(p, r, 2, {0, 0, ModWriter::kSetSpeed, 1});
    // Ends the pattern after the requested number of rows instead of the full length.
    mod.SetCell(p, rows - 1, 1, {0, 0, ModWriter::kPatternBreak, 0});
    list.push_back(static_cast<std::uint8_t>(p));
  }
  mod.SetOrders(list);
  return mod;
}

}  // namespace fixtures
