// Independent decodes of a movie file with the libraries' other interfaces:
// theoradec's th_* decoder for the pictures, vorbisfile for the sound.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace movie_test {

struct OracleFrame {
  double time;  // the frame's time from its granule position (when it has been shown)
  std::uint8_t y, u, v;  // the picture's top-left samples
};

std::vector<OracleFrame> DecodeFrames(const std::vector<std::uint8_t>& file);
// Samples as the buffer must hold them: value x 32767 rounded, clamped to +-32767.
std::vector<std::int16_t> DecodeSound(const std::filesystem::path& file, int& channels);

// The colour arithmetic, written out by hand: B, G, R, A bytes in one word.
std::uint32_t ExpectedBgra(int y, int u, int v);

}  // namespace movie_test
