// The library's calls: each takes the mixer's lock, checks its handle and
// arguments, and leaves its error code.
#include <AL/alext.h>

#include <cmath>
#include <limits>

#include "Channel.h"
#include "Mixer.h"
#include "bass/loopback.h"
#include "win32/fileapi.h"

using bass::Channel;
using bass::Mixer;
using bass::SetError;
using bass::TheMixer;

namespace {

// All 64 bits set. The calls that answer a QWORD return it on failure, and
// BASS_ChannelBytes2Seconds refuses it as input, so a failed answer passed straight on does not
// turn into a huge time.
constexpr QWORD kNoPosition = std::numeric_limits<QWORD>::max();
// Samples decode whole into memory; a longer one is refused.
constexpr std::uint64_t kMaxSampleBytes = std::uint64_t{1} << 30;
// How long the feeder thread sleeps between rounds unless it is woken sooner.
constexpr std::chrono::milliseconds kFeedPeriod{10};

// Fails with `code`; returns what the call answers on failure.
template <class T>
T Fail(int code, T answer) {
  SetError(code);
  return answer;
}

// The answer is an argument, so it has been worked out before the code is set: whatever code that
// work left behind is overwritten with BASS_OK.
template <class T>
T Succeed(T answer) {
  SetError(BASS_OK);
  return answer;
}

// Our mixer reads whole files by name; memory and file sections are not offered.
bool FileArguments(BOOL memory, const void* file, QWORD offset, QWORD length) {
  // Offset and length must both be 0, which stands for the whole file; callers turn a false into
  // BASS_ERROR_ILLPARAM.
  return !memory && file != nullptr && offset == 0 && length == 0;
}

// Reads the untyped pointer as a char string. Call it after FileArguments has ruled out null and
// memory data.
std::string HostPath(const void* file) { return win32::ResolveWindowsPath(static_cast<const char*>(file)); }

// Takes ownership of the channel and files it under a new handle. An invalid channel is destroyed
// on return and gets no handle; the caller just passes the 0 on, as the error code is already set.
// The mixer's lock must be held.
DWORD AddChannel(Mixer& m, std::unique_ptr<Channel> channel) {
  if (!channel->Valid()) return Fail(BASS_ERROR_MEM, DWORD{0});
  DWORD handle = m.NewHandle();
  m.channels.emplace(handle, std::move(channel));
  return Succeed(handle);
}

// Leaves either both a device and a current context or neither, with the pointers back at null. It
// sets no error code; BASS_Init does that. Steps that need a current context must come after it.
bool OpenDevice(Mixer& m, DWORD freq) {
  // The wish is copied once per opening, so a later UseLoopback does not change how an open device
  // is treated.
  m.loopback = m.loopbackWanted;
  if (m.loopback) {
    m.device = alcLoopbackOpenDeviceSOFT(nullptr);
    // A loopback device opens without knowing the format, so the rate is tested before a context
    // is made. An unsupported one is closed and then counts as a failed open below.
    if (m.device && !alcIsRenderFormatSupportedSOFT(m.device, static_cast<ALCsizei>(freq), ALC_STEREO_SOFT,
                                                    ALC_FLOAT_SOFT)) {
      alcCloseDevice(m.device);
      m.device = nullptr;
    }
  } else {
    m.device = alcOpenDevice(nullptr);
  }
  if (m.device == nullptr) return false;
  // Both lists are pairs of key and value closed by a 0. HRTF is asked to be off so that head
  // filtering does not alter the samples a test reads back.
  const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                       ALC_FREQUENCY, static_cast<ALCint>(freq), ALC_HRTF_SOFT, ALC_FALSE, 0};
  const ALCint playAttributes[] = {ALC_FREQUENCY, static_cast<ALCint>(freq), 0};
  m.context = alcCreateContext(m.device, m.loopback ? loopbackAttributes : playAttributes);
  if (m.context == nullptr || !alcMakeContextCurrent(m.context)) {
    // The order matters: OpenAL refuses to close a device that still has a context.
    if (m.context) alcDestroyContext(m.context);
    m.context = nullptr;
    alcCloseDevice(m.device);
    m.device = nullptr;
    return false;
  }
  return true;
}

}  // namespace

// Device and output -----------------------------------------------------------

DWORD BASS_SetConfig(DWORD option, DWORD value) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (option != BASS_CONFIG_MAXVOL) return Fail(BASS_ERROR_ILLTYPE, DWORD(-1));
  // 0 would make BASS_SetVolume divide by zero, and a volume above 0x7FFFFFFF would not fit the
  // int that BASS_ChannelSetAttributes takes. The limit also keeps the failure answer, 0xFFFFFFFF,
  // apart from any real scale.
  if (value == 0 || value > 0x7FFFFFFF) return Fail(BASS_ERROR_ILLPARAM, DWORD(-1));
  // Sets the scale alone: the current output volume and gain stay until the next BASS_SetVolume or
  // BASS_Init. It needs no open device, and BASS_Init starts at whatever maximum is set by then.
  m.maxVolume = value;
  return Succeed(value);
}

DWORD BASS_GetConfig(DWORD option) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (option != BASS_CONFIG_MAXVOL) return Fail(BASS_ERROR_ILLTYPE, DWORD(-1));
  return Succeed(m.maxVolume);
}

// Opens the output and puts rate, volume, listener and factors back to their starting values. The
// window and the GUID are ignored.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND, const GUID*) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (m.Initialised()) return Fail(BASS_ERROR_ALREADY, FALSE);
  // Device 1, or -1 for the default, is the one output there is.
  if (device != 1 && device != -1) return Fail(BASS_ERROR_DEVICE, FALSE);
  // 0 asks for the default rate; the range check comes after, so it does not refuse the 0.
  if (freq == 0) freq = 44100;
  if (freq < 8000 || freq > 192000) return Fail(BASS_ERROR_ILLPARAM, FALSE);
  if (!OpenDevice(m, freq)) return Fail(BASS_ERROR_DEVICE, FALSE);
  m.rate = static_cast<int>(freq);
  m.has3D = (flags & BASS_DEVICE_3D) != 0;
  m.paused = false;
  m.volume = m.maxVolume;
  m.listener = {};
  m.factors = {};
  // Extension queries answer for the current context, so this has to follow OpenDevice.
  m.directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
  // Stored 3D values take effect when applied, so the defaults set above are applied once here.
  m.Apply3D();
  if (!m.loopback) {
    // A real device plays on its own: streams are fed from a thread of ours.
    m.feeder = std::thread([&m] {
      // BASS_Init still holds the lock when the thread starts, so the first round waits here until
      // the set-up is finished.
      std::unique_lock feedLock(m.mutex);
      while (!m.stopping) {
        m.ServiceAll();
        // Waiting gives the lock back, which is when the other calls get their turn. A wake-up
        // without cause costs no more than an extra round, as the loop tests `stopping` again with
        // the lock held.
        m.wake.wait_for(feedLock, kFeedPeriod);
      }
    });
  }
  return Succeed(TRUE);
}

BOOL BASS_Free() {
  Mixer& m = TheMixer();
  {
    // The inner block ends the lock before Shutdown runs. The feeder must retake the lock to leave
    // its wait, so waiting for that thread with the lock held would hang.
    std::lock_guard lock(m.mutex);
    if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  }
  m.Shutdown();
  return Succeed(TRUE);
}

// Needs no lock, as the code belongs to the calling thread.
int BASS_ErrorGetCode() { return bass::GetError(); }

BOOL BASS_Start() {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  // The flag makes repeated calls harmless: channels are told to resume once per pause, and a
  // start without a pause changes nothing.
  if (m.paused) {
    m.paused = false;
    for (auto& [handle, channel] : m.channels) channel->DeviceResume();
  }
  return Succeed(TRUE);
}

BOOL BASS_Pause() {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  if (!m.paused) {
    m.paused = true;
    for (auto& [handle, channel] : m.channels) channel->DevicePause();
  }
  return Succeed(TRUE);
}

BOOL BASS_Update() {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  // Runs one round on the caller's thread. The lock keeps it from overlapping a round of the
  // feeder.
  m.ServiceAll();
  return Succeed(TRUE);
}

BOOL BASS_SetVolume(DWORD volume) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  // The maximum itself is allowed. On a scale of 100, a volume of 25 gives a listener gain of
  // 0.25, which scales the whole output.
  if (volume > m.maxVolume) return Fail(BASS_ERROR_ILLPARAM, FALSE);
  m.volume = volume;
  alListenerf(AL_GAIN, static_cast<float>(volume) / static_cast<float>(m.maxVolume));
  return Succeed(TRUE);
}

DWORD BASS_GetVolume() {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, DWORD(-1));
  return Succeed(m.volume);
}

// 3D --------------------------------------------------------------------------

BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  if (!m.has3D) return Fail(BASS_ERROR_NO3D, FALSE);
  // A negative factor (or NaN) leaves the current one.
  if (distance > 0.0f) m.factors.distance = distance;
  // Here 0 is a real value, while a distance of 0 is ignored. Values above 10 are dropped without
  // an error: a rolloff of 12 keeps the old one and the call still answers TRUE.
  if (rolloff >= 0.0f && rolloff <= 10.0f) m.factors.rolloff = rolloff;
  if (doppler >= 0.0f && doppler <= 10.0f) m.factors.doppler = doppler;
  return Succeed(TRUE);
}

BOOL BASS_Get3DFactors(float* distance, float* rolloff, float* doppler) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  if (!m.has3D) return Fail(BASS_ERROR_NO3D, FALSE);
  if (distance) *distance = m.factors.distance;
  if (rolloff) *rolloff = m.factors.rolloff;
  if (doppler) *doppler = m.factors.doppler;
  return Succeed(TRUE);
}

BOOL BASS_Set3DPosition(const BASS_3DVECTOR* position, const BASS_3DVECTOR* velocity, const BASS_3DVECTOR* front,
                        const BASS_3DVECTOR* top) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  if (!m.has3D) return Fail(BASS_ERROR_NO3D, FALSE);
  // A null pointer leaves that part as it was. The values are just stored here; BASS_Apply3D makes
  // them count.
  if (position) m.listener.position = *position;
  if (velocity) m.listener.velocity = *velocity;
  // Front and top come as a pair.
  if (front && top) {
    m.listener.front = *front;
    m.listener.top = *top;
  }
  return Succeed(TRUE);
}

BOOL BASS_Get3DPosition(BASS_3DVECTOR* position, BASS_3DVECTOR* velocity, BASS_3DVECTOR* front, BASS_3DVECTOR* top) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, FALSE);
  if (!m.has3D) return Fail(BASS_ERROR_NO3D, FALSE);
  if (position) *position = m.listener.position;
  if (velocity) *velocity = m.listener.velocity;
  // Read as a pair too: with one of the two pointers null, neither is filled in.
  if (front && top) {
    *front = m.listener.front;
    *top = m.listener.top;
  }
  return Succeed(TRUE);
}

void BASS_Apply3D() {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) {
    // The call returns nothing, so the error code is the one sign of failure.
    SetError(BASS_ERROR_INIT);
    return;
  }
  m.Apply3D();
  SetError(BASS_OK);
}

// Samples ---------------------------------------------------------------------

HSAMPLE BASS_SampleLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, HSAMPLE{0});
  if (!FileArguments(memory, file, offset, length) || max < 1 || max > 65535)
    return Fail(BASS_ERROR_ILLPARAM, HSAMPLE{0});
  const bool is3D = (flags & BASS_SAMPLE_3D) != 0;
  if (is3D && !m.has3D) return Fail(BASS_ERROR_NO3D, HSAMPLE{0});
  int error = BASS_OK;
  std::unique_ptr<bass::Decoder> decoder = bass::OpenSoundFile(HostPath(file), error);
  if (!decoder) return Fail(error, HSAMPLE{0});

  // The data as the sample reports it: 16-bit, mono for 3D, at most stereo.
  const int fileChannels = decoder->Channels();
  // OpenAL places mono buffers in space but plays stereo ones unpositioned, so 3D samples are
  // mixed down to one channel.
  const int channels = is3D ? 1 : std::min(fileChannels, 2);
  std::vector<std::int16_t> piece(4096 * static_cast<std::size_t>(fileChannels));
  std::vector<std::int16_t> data;
  // Read answers in frames, not values, and 0 ends the loop. The last piece may be short, hence
  // the `first` on the span below.
  for (std::size_t n; (n = decoder->Read(piece)) > 0;) {
    // Tested before the data grows, so an oversized file fails without its excess being allocated.
    // A full piece of 4096 stereo frames adds 16384 bytes.
    if ((data.size() + n * channels) * sizeof(std::int16_t) > kMaxSampleBytes) return Fail(BASS_ERROR_MEM, HSAMPLE{0});
    std::size_t at = data.size();
    data.resize(at + n * channels);
    bass::MixChannels(std::span(piece).first(n * fileChannels), fileChannels, std::span(data).subspan(at), channels);
  }
  // A file that opens but yields no frames is refused, so a stored sample has at least one frame.
  if (data.empty()) return Fail(BASS_ERROR_FILEFORM, HSAMPLE{0});

  auto sample = std::make_unique<bass::Sample>();
  sample->flags = flags;
  sample->max = max;
  sample->rate = decoder->Rate();
  sample->channels = channels;
  // Counted before the widening below, because the sample reports its data unwidened. 1000 mono
  // values are 1000 frames and 2000 bytes to BASS_SampleGetInfo, though the buffer receives 4000
  // bytes.
  sample->frames = data.size() / channels;
  // 2D data plays as stereo so that both speakers get it at full level.
  std::vector<std::int16_t> playable;
  const int playChannels = is3D ? 1 : 2;
  // True just for 2D mono: 3D data is already mono, and other 2D data is already stereo.
  if (playChannels != channels) {
    playable.resize(sample->frames * playChannels);
    bass::MixChannels(data, channels, playable, playChannels);
    data.swap(playable);
  }
  // Clears an error left by earlier calls, so the test below speaks for this upload alone. OpenAL
  // keeps the first error until it is read, so one test covers both calls.
  alGetError();
  alGenBuffers(1, &sample->buffer);
  alBufferData(sample->buffer, playChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data.data(),
               static_cast<ALsizei>(data.size() * sizeof(std::int16_t)), sample->rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &sample->buffer);
    return Fail(BASS_ERROR_MEM, HSAMPLE{0});
  }
  DWORD handle = m.NewHandle();
  m.samples.emplace(handle, std::move(sample));
  return Succeed(handle);
}

BOOL BASS_SampleFree(HSAMPLE handle) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (m.FindSample(handle) == nullptr) return Fail(BASS_ERROR_HANDLE, FALSE);
  m.EraseSample(handle);
  return Succeed(TRUE);
}

BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  const bass::Sample* sample = m.FindSample(handle);
  if (sample == nullptr) return Fail(BASS_ERROR_HANDLE, FALSE);
  if (info == nullptr) return Fail(BASS_ERROR_ILLPARAM, FALSE);
  info->freq = static_cast<DWORD>(sample->rate);
  info->chans = static_cast<DWORD>(sample->channels);
  info->flags = sample->flags;
  // Two bytes per value. The cast loses nothing, as loading refuses data above 1 GiB.
  info->length = static_cast<DWORD>(sample->frames * sample->channels * 2);
  info->max = sample->max;
  info->origres = 16;
  return Succeed(TRUE);
}

// Makes a new channel for the sample. When the sample is full, a stopped channel that is not
// claimed gives way first, then the one the sample's takeover flags pick; without such flags the
// call fails. The second argument makes no difference, since each success is a new channel.
HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  bass::Sample* sample = m.FindSample(handle);
  if (sample == nullptr) return Fail(BASS_ERROR_HANDLE, HCHANNEL{0});
  // Every playback gets a handle of its own, never one an earlier playback
  // had: its holder must not steer the new one.
  if (sample->channelHandles.size() >= sample->max) {
    DWORD victim = 0;
    for (DWORD h : sample->channelHandles) {
      // Used without a null test, so channelHandles may hold only handles that still name a
      // channel. Code that removes a sample channel must drop it from this list as well.
      Channel* c = m.FindChannel(h);
      if (!c->Claimed() && c->Activity() == BASS_ACTIVE_STOPPED) {
        victim = h;
        break;
      }
    }
    const DWORD over = sample->flags & BASS_SAMPLE_OVER_MASK;
    // This choice looks at all the sample's channels, so a claimed one passed over above can still
    // be taken here.
    if (victim == 0 && over != 0) {
      // Full: take over the channel that has played longest, is quietest or is farthest away.
      double best = -1.0;
      for (DWORD h : sample->channelHandles) {
        Channel* c = m.FindChannel(h);
        double score = 0.0;
        if (over == BASS_SAMPLE_OVER_POS) {
          score = static_cast<double>(c->FramesPlayed());
        } else if (over == BASS_SAMPLE_OVER_VOL) {
          // Turned round so that the quietest scores highest: on a scale of 100, volumes 80 and 30
          // score 20 and 70, and the second gives way.
          score = static_cast<double>(m.maxVolume) - c->Volume();
        } else {
          const BASS_3DVECTOR& p = c->position;
          const BASS_3DVECTOR& l = m.listener.position;
          // Uses the stored positions, whether or not they have been applied yet. With the
          // listener at the origin, a channel at (3, 0, 4) scores 5.
          score = std::hypot(p.x - l.x, p.y - l.y, p.z - l.z);
        }
        // Scores start at 0 and `best` at -1, so a channel is found even when all score 0. On a
        // tie the earlier one in the list, the older channel, goes.
        if (score > best) {
          best = score;
          victim = h;
        }
      }
    }
    if (victim == 0) return Fail(BASS_ERROR_NOCHAN, HCHANNEL{0});
    // Makes room before the new channel exists. The old handle stops working here, so its holder
    // gets BASS_ERROR_HANDLE from then on.
    m.EraseChannel(victim);
  }
  auto channel = std::make_unique<Channel>(m, Channel::Kind::Sample, sample->flags, sample, handle, nullptr);
  DWORD h = AddChannel(m, std::move(channel));
  // A 0 in the list would make the unchecked lookups above fail, so a failed channel is left out.
  if (h != 0) sample->channelHandles.push_back(h);
  return h;
}

// Streams and tracker music ---------------------------------------------------

HSTREAM BASS_StreamCreateFile(BOOL memory, const void* file, QWORD offset, QWORD length, DWORD flags) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, HSTREAM{0});
  if (!FileArguments(memory, file, offset, length)) return Fail(BASS_ERROR_ILLPARAM, HSTREAM{0});
  if ((flags & BASS_SAMPLE_3D) && !m.has3D) return Fail(BASS_ERROR_NO3D, HSTREAM{0});
  int error = BASS_OK;
  std::unique_ptr<bass::Decoder> decoder = bass::OpenSoundFile(HostPath(file), error);
  if (!decoder) return Fail(error, HSTREAM{0});
  // The channel takes over the decoder and reads from it while it plays; there is no sample behind
  // it, hence the null and the 0.
  return AddChannel(m, std::make_unique<Channel>(m, Channel::Kind::Stream, flags, nullptr, 0, std::move(decoder)));
}

BOOL BASS_StreamFree(HSTREAM handle) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  Channel* c = m.FindChannel(handle);
  // A handle of another kind of channel is refused, so this cannot remove a sample's channel or a
  // tracker music.
  if (c == nullptr || c->GetKind() != Channel::Kind::Stream) return Fail(BASS_ERROR_HANDLE, FALSE);
  m.EraseChannel(handle);
  return Succeed(TRUE);
}

QWORD BASS_StreamGetLength(HSTREAM handle) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  Channel* c = m.FindChannel(handle);
  if (c == nullptr || c->GetKind() != Channel::Kind::Stream) return Fail(BASS_ERROR_HANDLE, kNoPosition);
  auto frames = c->GetDecoder()->Frames();
  // The decoder may not know its length; that is reported as an error rather than as a length of
  // 0.
  if (!frames) return Fail(BASS_ERROR_NOTAVAIL, kNoPosition);
  return Succeed(*frames * static_cast<QWORD>(c->BytesPerFrame()));
}

HMUSIC BASS_MusicLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  if (!m.Initialised()) return Fail(BASS_ERROR_INIT, HMUSIC{0});
  if (!FileArguments(memory, file, offset, length) || (freq != 0 && (freq < 8000 || freq > 192000)))
    return Fail(BASS_ERROR_ILLPARAM, HMUSIC{0});
  if ((flags & BASS_SAMPLE_3D) && !m.has3D) return Fail(BASS_ERROR_NO3D, HMUSIC{0});
  int error = BASS_OK;
  // With `freq` 0 the module is rendered at the rate BASS_Init settled on, not at a fixed default.
  std::unique_ptr<bass::Decoder> decoder = bass::OpenModule(HostPath(file), freq ? static_cast<int>(freq) : m.rate, error);
  if (!decoder) return Fail(error, HMUSIC{0});
  // The tracker flag is added whatever the caller passed. It shares the value 0x20000 with
  // BASS_SAMPLE_OVER_POS, so test the channel's kind before reading that bit.
  return AddChannel(m, std::make_unique<Channel>(m, Channel::Kind::Music, flags | BASS_MUSIC_TRACKER, nullptr, 0,
                                                 std::move(decoder)));
}

BOOL BASS_MusicFree(HMUSIC handle) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  // Any other channel's handle is refused and left playing.
  Channel* c = m.FindChannel(handle);
  if (c == nullptr || c->GetKind() != Channel::Kind::Music) return Fail(BASS_ERROR_HANDLE, FALSE);
  m.EraseChannel(handle);
  return Succeed(TRUE);
}

QWORD BASS_MusicGetLength(HMUSIC handle, BOOL playLength) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  Channel* c = m.FindChannel(handle);
  if (c == nullptr || c->GetKind() != Channel::Kind::Music) return Fail(BASS_ERROR_HANDLE, kNoPosition);
  // A count of orders, not bytes, and it needs no known play length.
  if (!playLength) return Succeed(QWORD{c->GetDecoder()->Orders()});
  auto frames = c->GetDecoder()->Frames();
  if (!frames) return Fail(BASS_ERROR_NOTAVAIL, kNoPosition);
  return Succeed(*frames * static_cast<QWORD>(c->BytesPerFrame()));
}

// Channels --------------------------------------------------------------------

namespace {

// Runs `action` on the channel behind `handle`, or fails with a handle error.
template <class T, class Action>
T WithChannel(DWORD handle, T failed, Action action) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  Channel* c = m.FindChannel(handle);
  if (c == nullptr) return Fail(BASS_ERROR_HANDLE, failed);
  // Set before the action, not after it, so that a code the action leaves with Fail survives.
  SetError(BASS_OK);
  return action(*c);
}

}  // namespace

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  // Adds no error code of its own: when Play answers false, the code is whatever Play left.
  return WithChannel(handle, FALSE, [&](Channel& c) { return c.Play(restart != FALSE) ? TRUE : FALSE; });
}

BOOL BASS_ChannelStop(DWORD handle) {
  return WithChannel(handle, FALSE, [](Channel& c) {
    c.Stop();
    return TRUE;
  });
}

BOOL BASS_ChannelPause(DWORD handle) {
  return WithChannel(handle, FALSE, [](Channel& c) { return c.Pause() ? TRUE : Fail(BASS_ERROR_NOTAVAIL, FALSE); });
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  // An unknown handle also answers "stopped", as happens once a full sample has given the channel
  // away; the error code tells the two apart.
  return WithChannel(handle, BASS_ACTIVE_STOPPED, [](Channel& c) { return c.Activity(); });
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    if (info == nullptr) return Fail(BASS_ERROR_ILLPARAM, FALSE);
    info->freq = static_cast<DWORD>(c.Rate());
    info->chans = static_cast<DWORD>(c.Channels());
    info->flags = c.Flags();
    info->ctype = c.GetKind() == Channel::Kind::Sample   ? BASS_CTYPE_SAMPLE
                  : c.GetKind() == Channel::Kind::Stream ? BASS_CTYPE_STREAM
                                                         : BASS_CTYPE_MUSIC;
    info->origres = 16;
    return TRUE;
  });
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    c.SetFlags(flags);
    return TRUE;
  });
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    return c.SetAttributes(freq, volume, pan) ? TRUE : Fail(BASS_ERROR_ILLPARAM, FALSE);
  });
}

BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    c.GetAttributes(freq, volume, pan);
    return TRUE;
  });
}

QWORD BASS_ChannelGetPosition(DWORD handle) {
  return WithChannel(handle, kNoPosition, [](Channel& c) { return c.Position(); });
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position) {
  return WithChannel(handle, FALSE,
                     [&](Channel& c) { return c.SetPosition(position) ? TRUE : Fail(BASS_ERROR_POSITION, FALSE); });
}

float BASS_ChannelBytes2Seconds(DWORD handle, QWORD bytes) {
  return WithChannel(handle, -1.0f, [&](Channel& c) {
    if (bytes == kNoPosition) return Fail(BASS_ERROR_ILLPARAM, -1.0f);
    // Worked out in double, so long streams keep their precision until the final cast. At 44100 Hz
    // and 4 bytes per frame, 176400 bytes are 1 second. Tracker positions are orders and rows, not
    // bytes, and make no sense here.
    return static_cast<float>(static_cast<double>(bytes) / (static_cast<double>(c.Rate()) * c.BytesPerFrame()));
  });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float seconds) {
  return WithChannel(handle, kNoPosition, [&](Channel& c) {
    // Beyond a day of sound is no position; NaN and negatives are none either.
    if (!(seconds >= 0.0f) || seconds > 86400.0f) return Fail(BASS_ERROR_ILLPARAM, kNoPosition);
    // Whole frames only, so a position never falls inside one.
    QWORD frames = static_cast<QWORD>(static_cast<double>(seconds) * c.Rate());
    // At 44100 Hz and 4 bytes per frame, 0.50001 seconds is 22050.4 frames, cut to 22050, which
    // gives 88200 bytes.
    return frames * static_cast<QWORD>(c.BytesPerFrame());
  });
}

BOOL BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position, const BASS_3DVECTOR* orientation,
                               const BASS_3DVECTOR* velocity) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    // Tested before anything is stored, so a 2D channel keeps its vectors untouched. For a 3D one,
    // null pointers leave their part as it was.
    if (!c.Is3D()) return Fail(BASS_ERROR_NO3D, FALSE);
    if (position) c.position = *position;
    if (orientation) c.orientation = *orientation;
    if (velocity) c.velocity = *velocity;
    return TRUE;
  });
}

BOOL BASS_ChannelGet3DPosition(DWORD handle, BASS_3DVECTOR* position, BASS_3DVECTOR* orientation,
                               BASS_3DVECTOR* velocity) {
  return WithChannel(handle, FALSE, [&](Channel& c) {
    if (!c.Is3D()) return Fail(BASS_ERROR_NO3D, FALSE);
    if (position) *position = c.position;
    if (orientation) *orientation = c.orientation;
    if (velocity) *velocity = c.velocity;
    return TRUE;
  });
}

// Loopback ----------------------------------------------------------------------

namespace bass {

void UseLoopback(bool on) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  // Just noted for the next opening; a device that is already open carries on as it is.
  m.loopbackWanted = on;
}

bool RenderLoopback(std::span<float> out) {
  Mixer& m = TheMixer();
  std::lock_guard lock(m.mutex);
  // Cleared first, so each early return below leaves silence, an odd-sized buffer included.
  std::fill(out.begin(), out.end(), 0.0f);
  if (!m.Initialised() || !m.loopback || out.size() % 2 != 0) return false;
  // Streams are fed between short pieces, as the feeder thread would.
  constexpr std::size_t kPiece = 256;
  // `at` counts floats, two per frame, so a full piece moves it by 512. A buffer of 1000 floats is
  // rendered as 256 and then 244 frames.
  for (std::size_t at = 0; at < out.size(); at += 2 * kPiece) {
    // Must come before the rendering, so that streams have data queued for the piece. At 44100 Hz,
    // 256 frames last about 5.8 ms, less than the feeder's 10 ms period.
    m.ServiceAll();
    std::size_t frames = std::min(kPiece, (out.size() - at) / 2);
    alcRenderSamplesSOFT(m.device, out.data() + at, static_cast<ALCsizei>(frames));
  }
  return true;
}

}  // namespace bass
