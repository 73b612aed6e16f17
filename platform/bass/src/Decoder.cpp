/*
 * Turns sound files and tracker modules into 16-bit frames behind one interface. The two open
 * functions vet a file and return a decoder that owns the library's handle, or null with an error
 * code set. A decoder keeps its own place, which Read advances and the seek calls move, and it
 * wraps by itself when looping, so a reader only has to keep asking. MixChannels holds no state
 * and converts frames already read to the channel count wanted for playing.
 */
#include "Decoder.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <libopenmpt/libopenmpt.h>

#include "bass/bass.h"

namespace bass {
namespace {

// Rates outside this range are refused as a format the mixer does not play.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
// Modules are read whole; none is anywhere near this.
constexpr std::streamoff kMaxModuleBytes = 64 << 20;

// Opens the file only to tell one that cannot be read from one in an unknown format, since sf_open
// returns null for both.
bool CanOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

class SoundFileDecoder final : public Decoder {
 public:
  // Takes over the handle, which the destructor closes.
  SoundFileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~SoundFileDecoder() override { sf_close(file_); }

  int Channels() const override { return info_.channels; }
  int Rate() const override { return info_.samplerate; }
  std::optional<std::uint64_t> Frames() const override {
    // libsndfile gives SF_COUNT_MAX when the length is unknown.
    if (info_.frames < 0 || info_.frames == SF_COUNT_MAX) return std::nullopt;
    return static_cast<std::uint64_t>(info_.frames);
  }
  std::size_t Read(std::span<std::int16_t> out) override {
    const sf_count_t want = static_cast<sf_count_t>(out.size() / info_.channels);
    // Every format reads as floats of full scale 1.0, so that none is scaled its own way.
    floats_.resize(out.size());
    sf_count_t got = 0;
    // A looping file starts over at its end; two empty reads in a row mean it has no frames.
    for (int empty = 0; got < want && empty < 2;) {
      // Appends after the frames already got. A looping file of 1000 frames asked for 4096 is read
      // through four times, then for 96 frames more, and the next call goes on from frame 96.
      sf_count_t n = sf_readf_float(file_, floats_.data() + got * info_.channels, want - got);
      if (n > 0) {
        got += n;
        empty = 0;
        continue;
      }
      // Without looping, or if the rewind fails, the frames gathered so far are returned as a
      // short read.
      if (!loop_ || sf_seek(file_, 0, SEEK_SET) < 0) break;
      ++empty;
    }
    const std::size_t count = static_cast<std::size_t>(got) * info_.channels;
    // Float data can exceed full scale, so it is clamped before scaling to stay within 16 bits:
    // 1.5 becomes 32767 and -1.0 becomes -32767.
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(floats_[i], -1.0f, 1.0f) * 32767.0f));
    return static_cast<std::size_t>(got);
  }
  bool SeekFrame(std::uint64_t frame) override {
    // A frame equal to the total is allowed: it is the end itself, where a read without looping
    // gives nothing.
    if (auto total = Frames(); total && frame > *total) return false;
    return sf_seek(file_, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
  }
  void SetLooping(bool loop) override { loop_ = loop; }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  bool loop_ = false;
  std::vector<float> floats_;
};

class ModuleDecoder final : public Decoder {
 public:
  ModuleDecoder(openmpt_module* module, int rate) : module_(module), rate_(rate) {}
  ~ModuleDecoder() override { openmpt_module_destroy(module_); }

  int Channels() const override { return 2; }
  int Rate() const override { return rate_; }
  std::optional<std::uint64_t> Frames() const override {
    double seconds = openmpt_module_get_duration_seconds(module_);
    // The negated test also catches NaN, which compares false with everything. Such lengths, and
    // those above 1e7 seconds, count as unknown.
    if (!(seconds >= 0.0) || seconds > 1e7) return std::nullopt;
    return static_cast<std::uint64_t>(seconds * rate_ + 0.5);
  }
  std::size_t Read(std::span<std::int16_t> out) override {
    // The length is passed in stereo frames, hence half the samples. The module is rendered
    // directly at rate_, so no resampling follows.
    return openmpt_module_read_interleaved_stereo(module_, rate_, out.size() / 2, out.data());
  }
  bool SeekFrame(std::uint64_t frame) override {
    openmpt_module_set_position_seconds(module_, static_cast<double>(frame) / rate_);
    return true;
  }
  // For libopenmpt, -1 repeats forever and 0 plays once.
  void SetLooping(bool loop) override { openmpt_module_set_repeat_count(module_, loop ? -1 : 0); }
  std::optional<MusicPosition> Position() const override {
    int order = openmpt_module_get_current_order(module_);
    int row = openmpt_module_get_current_row(module_);
    if (order < 0 || row < 0) return MusicPosition{};
    return MusicPosition{static_cast<std::uint16_t>(order), static_cast<std::uint16_t>(row)};
  }
  bool SeekMusic(MusicPosition at) override {
    // Each check guards the next lookup: the order must exist before its pattern is asked for, and
    // the pattern must be real before its rows are counted. An order entry can be a marker that
    // names no pattern. Nothing moves until all three pass.
    if (at.order >= Orders()) return false;
    int32_t pattern = openmpt_module_get_order_pattern(module_, at.order);
    if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(module_)) return false;
    if (at.row >= openmpt_module_get_pattern_num_rows(module_, pattern)) return false;
    openmpt_module_set_position_order_row(module_, at.order, at.row);
    return true;
  }
  std::uint32_t Orders() const override {
    int32_t n = openmpt_module_get_num_orders(module_);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
  }

 private:
  openmpt_module* module_;
  int rate_;
};

}  // namespace

std::unique_ptr<Decoder> OpenSoundFile(const std::string& hostPath, int& error) {
  if (!CanOpen(hostPath)) {
    error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  // libsndfile expects the format field to be zero when opening for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(hostPath.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = BASS_ERROR_FILEFORM;
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    // No decoder owns the handle yet, so it has to be closed here.
    sf_close(file);
    error = BASS_ERROR_FORMAT;
    return nullptr;
  }
  return std::make_unique<SoundFileDecoder>(file, info);
}

std::unique_ptr<Decoder> OpenModule(const std::string& hostPath, int outputRate, int& error) {
  std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
  if (!in) {
    error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  // The stream was opened at its end, so its position is the file's size.
  std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxModuleBytes) {
    // An empty file is no module at all, while one above the limit is reported as lack of memory.
    error = size <= 0 ? BASS_ERROR_FILEFORM : BASS_ERROR_MEM;
    return nullptr;
  }
  std::vector<char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    error = BASS_ERROR_FILEOPEN;
    return nullptr;
  }
  // A file that reads as sound is never taken for a module, however a
  // permissive module loader might see its bytes.
  SF_INFO info{};
  if (SNDFILE* sound = sf_open(hostPath.c_str(), SFM_READ, &info)) {
    sf_close(sound);
    error = BASS_ERROR_FILEFORM;
    return nullptr;
  }
  int mptError = 0;
  // libopenmpt does not need the data once the module is created, so bytes may go when this
  // function returns.
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                              nullptr, openmpt_error_func_ignore, nullptr, &mptError,
                                                              nullptr, nullptr);
  if (module == nullptr) {
    error = BASS_ERROR_FILEFORM;
    return nullptr;
  }
  return std::make_unique<ModuleDecoder>(module, outputRate);
}

// inChannels must not be zero, as it divides the input size. A trailing partial frame is ignored,
// and output stops at the last whole frame that fits.
void MixChannels(std::span<const std::int16_t> in, int inChannels, std::span<std::int16_t> out, int outChannels) {
  const std::size_t frames = in.size() / static_cast<std::size_t>(inChannels);
  for (std::size_t f = 0; f < frames && (f + 1) * outChannels <= out.size(); ++f) {
    const std::int16_t* src = in.data() + f * inChannels;
    std::int16_t* dst = out.data() + f * outChannels;
    if (inChannels == outChannels) {
      std::copy(src, src + inChannels, dst);
    } else if (inChannels == 1) {
      std::fill(dst, dst + outChannels, src[0]);
    } else {
      // Input channel c goes to output channel c % outChannels; an output
      // channel that no input reaches repeats the input's channel o % inChannels.
      for (int o = 0; o < outChannels; ++o) {
        // Six channels into two average 0, 2, 4 on the left and 1, 3, 5 on the right. Two into
        // four leave outputs 2 and 3 without input (n is 0), so they repeat channels 0 and 1. The
        // 32-bit sum keeps the addition from overflowing 16 bits.
        std::int32_t sum = 0;
        int n = 0;
        for (int c = o; c < inChannels; c += outChannels, ++n) sum += src[c];
        dst[o] = n > 0 ? static_cast<std::int16_t>(sum / n) : src[o % inChannels];
      }
    }
  }
}

}  // namespace bass
