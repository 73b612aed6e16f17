// Damaged sound and music files through the decoder layer of the sound
// stand-in: the bytes are opened as a sound file (WAV, Ogg Vorbis, ...) and as
// a tracker module; what opens is read in pieces, sought, read again while
// looping, and its frames converted between channel counts. The conversion
// is checked against its rule: copies stay equal, a mono frame fills every
// channel, a folded channel lies between the inputs it averages.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Decoder.h"
#include "fuzz/ScratchFolder.h"

namespace {

// Frames read from one decoder at most: damaged headers claim any length.
constexpr std::size_t kMostFrames = 1 << 14;

void CheckMix(std::span<const std::int16_t> in, int inChannels, int outChannels) {
  const std::size_t frames = in.size() / static_cast<std::size_t>(inChannels);
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(outChannels), 0x7A5A);
  bass::MixChannels(in, inChannels, out, outChannels);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::int16_t* src = in.data() + f * inChannels;
    const std::int16_t* dst = out.data() + f * outChannels;
    for (int o = 0; o < outChannels; ++o) {
      if (inChannels == outChannels || inChannels == 1) {
        if (dst[o] != src[inChannels == 1 ? 0 : o]) __builtin_trap();
        continue;
      }
      const auto [lo, hi] = std::minmax_element(src, src + inChannels);
      if (dst[o] < *lo || dst[o] > *hi) __builtin_trap();
    }
  }
}

void Exercise(bass::Decoder& decoder) {
  const int channels = decoder.Channels();
  if (channels < 1 || decoder.Rate() <= 0) __builtin_trap();
  std::vector<std::int16_t> buffer(std::size_t{4096} * static_cast<std::size_t>(std::min(channels, 64)));
  std::size_t total = 0;
  for (int pass = 0; pass < 3 && total < kMostFrames; ++pass) {
    if (pass == 1) {
      decoder.SeekFrame(decoder.Frames().value_or(0) / 2);
      decoder.SetLooping(true);
    }
    if (pass == 2) decoder.SeekFrame(decoder.Frames().value_or(0) + 10);
    for (std::size_t piece = 1; total < kMostFrames; piece = std::min<std::size_t>(piece * 5 + 3, 4096)) {
      const std::span<std::int16_t> out(buffer.data(), piece * static_cast<std::size_t>(channels) <= buffer.size()
                                                           ? piece * static_cast<std::size_t>(channels)
                                                           : buffer.size());
      const std::size_t got = decoder.Read(out);
      if (got > out.size() / static_cast<std::size_t>(channels)) __builtin_trap();
      if (got == 0) break;
      total += got;
      const std::span<const std::int16_t> frames(buffer.data(), got * static_cast<std::size_t>(channels));
      for (int to : {1, 2, 6}) CheckMix(frames, channels, to);
    }
    if (const auto at = decoder.Position()) decoder.SeekMusic({static_cast<std::uint16_t>(at->order + 1), 0});
    (void)decoder.Orders();
  }
}

}  // namespace

// libsndfile leaks the Vorbis header state of some damaged Ogg files inside
// sf_open, which then fails: nothing of it reaches us to free. Only that
// allocation is let pass.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::WriteScratchFile({data, size});
  if (file.empty()) return 0;
  int error = 0;
  if (std::unique_ptr<bass::Decoder> sound = bass::OpenSoundFile(file, error)) Exercise(*sound);
  if (std::unique_ptr<bass::Decoder> module = bass::OpenModule(file, 22050, error)) Exercise(*module);
  return 0;
}
