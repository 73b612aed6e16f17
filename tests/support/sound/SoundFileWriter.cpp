/*
 * Makes sine tones as 16-bit samples, writes samples to WAV, Ogg Vorbis or FLAC files through
 * libsndfile, and reads such files back as floats. Samples are interleaved throughout, while
 * libsndfile's frame calls count one sample per channel as a single frame.
 */
#include "fixtures/sound/SoundFileWriter.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace fixtures {

std::vector<std::int16_t> ToneSamples(const Tone& tone) {
  const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.rate));
  std::vector<std::int16_t> out(frames * tone.channels);
  for (std::size_t f = 0; f < frames; ++f) {
    double v = tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.hertz * static_cast<double>(f) / tone.rate);
    // An amplitude of 1.0 reaches 32767, so amplitudes must stay within 1.0 to fit 16 bits.
    auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
    for (int c = 0; c < tone.channels; ++c) out[f * tone.channels + c] = s;
  }
  return out;
}

void WriteTone(const std::filesystem::path& path, SoundFormat format, const Tone& tone) {
  WriteSamples(path, format, tone.rate, tone.channels, ToneSamples(tone));
}

void WriteSamples(const std::filesystem::path& path, SoundFormat format, int rate, int channels,
                  const std::vector<std::int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  switch (format) {
    case SoundFormat::Wav16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case SoundFormat::Wav8: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8; break;
    case SoundFormat::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case SoundFormat::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  // Counts whole frames only: 7 samples in stereo make 3 frames, and the odd sample is not
  // written.
  sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
  sf_count_t written = sf_writef_short(file, samples.data(), frames);
  // Closed before the check, so the handle is released even when a short write throws.
  sf_close(file);
  if (written != frames) throw std::runtime_error("short write to " + path.string());
}

std::vector<float> ReadSoundFile(const std::filesystem::path& path, int* channels, int* rate) {
  // libsndfile expects a zeroed format when opening for reading, and fills in the rest itself.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
  std::vector<float> out;
  std::vector<float> piece(4096 * static_cast<std::size_t>(info.channels));
  // Reads up to 4096 frames at a time until none are left. Since n counts frames, it is multiplied
  // by the channels to get the floats to copy.
  for (sf_count_t n; (n = sf_readf_float(file, piece.data(), 4096)) > 0;)
    out.insert(out.end(), piece.begin(), piece.begin() + n * info.channels);
  sf_close(file);
  // Either pointer may be null if the caller does not need the value.
  if (channels) *channels = info.channels;
  if (rate) *rate = info.samplerate;
  return out;
}

}  // namespace fixtures
