// Mixing cost through the loopback device: CPU seconds per second of audio
// (a fraction of real time) with 32 channels playing at once.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "bass/loopback.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/SoundFileWriter.h"

namespace {

// Sets up a loopback device, writes short tones to files and starts looping channels on them, then
// pulls the mixed output in blocks of a tenth of a second. CpuSeconds is read around each block,
// and the sum divided by the audio length becomes the reported counter. Loopback is chosen before
// the device is opened and switched off after it is freed.
constexpr int kChannels = 32;

// Counts the time of all the process's threads, so work done on a helper thread would be included.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Half the channels are looped samples (mono and stereo), half streams
// decoding from WAV and Ogg Vorbis files, all at different rates.
void BM_Mix32Channels(benchmark::State& state) {
  fixtures::ScratchFolder folder;
  bass::UseLoopback(true);
  BASS_SetConfig(BASS_CONFIG_MAXVOL, 10000);
  if (!BASS_Init(1, fixtures::kLoopbackRate, BASS_DEVICE_LATENCY, nullptr, nullptr)) {
    state.SkipWithError("no loopback device");
    return;
  }
  const fixtures::Tone tones[] = {{.rate = 44100, .channels = 1, .seconds = 1.0},
                                  {.rate = 22050, .channels = 2, .seconds = 1.0},
                                  {.rate = 48000, .channels = 2, .seconds = 2.0}};
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name = "t0.wav";
    name[1] = static_cast<char>('0' + i);
    names.push_back(name);
    fixtures::WriteTone(folder.Path() / names.back(), fixtures::SoundFormat::Wav16, tones[i]);
  }
  fixtures::WriteTone(folder.Path() / "t.ogg", fixtures::SoundFormat::OggVorbis, tones[2]);
  names.push_back("t.ogg");
  std::vector<HSAMPLE> samples;
  for (int i = 0; i < 2; ++i) samples.push_back(BASS_SampleLoad(FALSE, names[i].c_str(), 0, 0, kChannels, 0));
  for (int c = 0; c < kChannels; ++c) {
    // Channels 0, 1, 2 and 3 take the mono sample, the WAV stream, the stereo sample and the Ogg
    // stream, and then the pattern repeats, eight channels to each source.
    DWORD h = c % 2 == 0 ? BASS_SampleGetChannel(samples[(c / 2) % 2], FALSE)
                         : BASS_StreamCreateFile(FALSE, names[2 + (c / 2) % 2].c_str(), 0, 0, 0);
    // The tones last one or two seconds, so without looping the channels would fall silent during
    // the run.
    BASS_ChannelSetFlags(h, BASS_SAMPLE_LOOP);
    // -1 and -101 leave rate and pan as they are. At 300 out of 10,000, the volumes of 32 channels
    // add up to 9,600, below the maximum.
    BASS_ChannelSetAttributes(h, -1, 300, -101);
    BASS_ChannelPlay(h, FALSE);
  }
  std::vector<float> out(2 * fixtures::kLoopbackRate / 10);  // 0.1 s a round
  double cpu = 0.0;
  for (auto _ : state) {
    double start = CpuSeconds();
    bass::RenderLoopback(out);
    cpu += CpuSeconds() - start;
    benchmark::DoNotOptimize(out.data());
  }
  // The 0.1 must match the block length that sizes the buffer above.
  const double audioSeconds = 0.1 * static_cast<double>(state.iterations());
  state.counters["cpu_per_audio_second"] = cpu / audioSeconds;
  state.counters["channels"] = kChannels;
  BASS_Free();
  bass::UseLoopback(false);
}
BENCHMARK(BM_Mix32Channels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
