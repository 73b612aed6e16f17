// Decoders that hand out 16-bit interleaved frames piece by piece: sound files
// through libsndfile, tracker modules through libopenmpt.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace bass {

struct MusicPosition {
  std::uint16_t order = 0;
  std::uint16_t row = 0;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int Channels() const = 0;
  virtual int Rate() const = 0;
  // Total frames of one pass, or nullopt when the file does not say.
  virtual std::optional<std::uint64_t> Frames() const = 0;
  // Fills up to out.size() / Channels() frames; 0 at the end (never while looping).
  virtual std::size_t Read(std::span<std::int16_t> out) = 0;
  virtual bool SeekFrame(std::uint64_t frame) = 0;
  virtual void SetLooping(bool loop) = 0;
  // Tracker music only.
  virtual std::optional<MusicPosition> Position() const { return std::nullopt; }
  virtual bool SeekMusic(MusicPosition) { return false; }
  virtual std::uint32_t Orders() const { return 0; }
};

// Both give null and set `error` (a BASS error code) when the file cannot be
// opened (BASS_ERROR_FILEOPEN) or is not of their kind (BASS_ERROR_FILEFORM).
std::unique_ptr<Decoder> OpenSoundFile(const std::string& hostPath, int& error);
std::unique_ptr<Decoder> OpenModule(const std::string& hostPath, int outputRate, int& error);

// Converts interleaved frames between channel counts: mono is copied to every
// channel, several channels fold into fewer by averaging.
void MixChannels(std::span<const std::int16_t> in, int inChannels, std::span<std::int16_t> out, int outChannels);

}  // namespace bass
