/*
 * Runs the BASS device and the volume groups, and turns files into sounds and sounds into playing
 * channels. LoadSound finds out which kind a file is; Play asks the sound for a handle, sets it up
 * and wraps it in a KSoundChannel linked into its group. Init comes first, because Play and
 * SetVolume refuse a group index that it has not made. Update has to be called regularly: it
 * deletes ended auto-delete channels, while the others stay with whoever called Play.
 */
#include "kengine/sound/SoundSystem.h"

#include <set>
#include <string>

#include "Sounds.h"
#include "kengine/core/Log.h"

namespace KEngine {

KSoundSystem* soundSystem = nullptr;
KArray<std::unique_ptr<SoundGroup>> soundGroups;

namespace {

constexpr DWORD kMaxVolume = 10000;
constexpr int kDevice = 1;
constexpr DWORD kRate = 44100;
constexpr int kFileForm = BASS_ERROR_FILEFORM;

BASS_3DVECTOR ToLibrary(const KVec3* v) { return {v->x, v->y, v->z}; }

void ResizeGroups(std::uint32_t count) {
  const std::uint32_t old = soundGroups.Count();
  soundGroups.SetSize(count);
  // Only the added slots are filled; groups below the old count keep their volume and channels.
  for (std::uint32_t i = old; i < count; ++i) soundGroups[i] = std::make_unique<SoundGroup>();
}

// What a failed Play made goes again: a stream or music was opened for it alone.
void Discard(DWORD handle, KSound::Kind kind) {
  BASS_ChannelStop(handle);
  if (kind == KSound::Kind::Stream) BASS_StreamFree(handle);
  else if (kind == KSound::Kind::Music) BASS_MusicFree(handle);
}

// A sound the library cannot take is asked for again and again (each level,
// each time the music starts): the log names it once per run.
void ReportUnplayable(const KString& name, int error) {
  static std::set<std::string> reported;
  // The insertion fails for a name already in the set, which means it has been logged.
  if (!reported.insert(name.c_str()).second) return;
  if (error == BASS_ERROR_FILEOPEN)
    Log("KSoundSystem::LoadSound(): '%s' not found.\n", name.c_str());
  else
    Log("KSoundSystem::LoadSound(): '%s' cannot be decoded (error %d).\n", name.c_str(), error);
}

}  // namespace

KSoundSystem::~KSoundSystem() {
  // Channels go before BASS_Free, since their destructors still call the library. Those without
  // auto-delete are left to their owners.
  for (auto& group : soundGroups) {
    for (KSoundChannel* c = group->channels.Head(); c;) {
      KSoundChannel* next = group->channels.Next(c);
      if (c->GetAutoDelete()) delete c;
      c = next;
    }
  }
  BASS_Free();
}

bool KSoundSystem::Init(std::uint16_t groupCount, bool is3D) {
  ResizeGroups(groupCount);
  // ScaleVolume multiplies by 10000, so the library's full volume has to be the same number.
  if (BASS_SetConfig(BASS_CONFIG_MAXVOL, kMaxVolume) != kMaxVolume) return false;
  DWORD flags = BASS_DEVICE_LATENCY | (is3D ? BASS_DEVICE_3D : 0);
  return BASS_Init(kDevice, kRate, flags, nullptr, nullptr) != FALSE;
}

bool KSoundSystem::Update() {
  for (auto& group : soundGroups) {
    for (KSoundChannel* c = group->channels.Head(); c;) {
      // Taken before the delete, which unlinks c from the list being walked.
      KSoundChannel* next = group->channels.Next(c);
      // A paused channel is not stopped and survives. A caller that passed kAutoDelete must not
      // rely on its pointer after an update.
      if (c->GetAutoDelete() && BASS_ChannelIsActive(c->Handle()) == BASS_ACTIVE_STOPPED) delete c;
      c = next;
    }
  }
  return BASS_Update() != FALSE;
}

bool KSoundSystem::Free() { return BASS_Free() != FALSE; }

bool KSoundSystem::SetVolume(float volume, std::uint16_t group) {
  volume = ClampVolume(volume);
  // The master level goes straight to the library and is no factor in any group's volume.
  if (group == kMaster) return BASS_SetVolume(static_cast<DWORD>(ScaleVolume(volume))) != FALSE;
  if (group >= soundGroups.Count()) return false;
  SoundGroup& g = *soundGroups[group];
  const float old = g.volume;
  g.volume = volume;
  for (KSoundChannel* c = g.channels.Head(); c; c = g.channels.Next(c)) {
    if (c->ApplyVolume()) continue;
    // One refusal undoes the whole change: the old volume is sent again to every channel,
    // including those that had already taken the new one.
    g.volume = old;
    for (KSoundChannel* again = g.channels.Head(); again; again = g.channels.Next(again)) again->ApplyVolume();
    return false;
  }
  return true;
}

float KSoundSystem::GetVolume(std::uint16_t group) {
  // Undoes ScaleVolume: 7500 reads back as 0.75.
  if (group == kMaster) return static_cast<float>(BASS_GetVolume()) * 0.0001f;
  return group < soundGroups.Count() ? soundGroups[group]->volume : 0.0f;
}

std::unique_ptr<KSound> KSoundSystem::LoadSound(const KString& name, std::uint16_t maxPlaybacks) {
  // Only asks whether the library takes the file as each kind in turn; the
  // objects that play are made for each playback.
  const char* file = name.c_str();
  if (HMUSIC music = BASS_MusicLoad(FALSE, file, 0, 0, 0, 0)) {
    BASS_MusicFree(music);
    return std::make_unique<MusicSound>(name);
  }
  // Only "not this format" lets the search go on to samples and streams. Any other error, such as
  // a missing file, would meet them as well and ends it here.
  if (const int error = BASS_ErrorGetCode(); error != kFileForm) {
    ReportUnplayable(name, error);
    return nullptr;
  }
  // Several playbacks at once share a sample held in memory; a single one is streamed from the
  // file.
  if (maxPlaybacks > 1) {
    HSAMPLE sample = BASS_SampleLoad(FALSE, file, 0, 0, maxPlaybacks, 0);
    if (sample == 0) {
      ReportUnplayable(name, BASS_ErrorGetCode());
      return nullptr;
    }
    BASS_SampleFree(sample);
    return std::make_unique<SampleSound>(name, maxPlaybacks);
  }
  HSTREAM stream = BASS_StreamCreateFile(FALSE, file, 0, 0, 0);
  if (stream == 0) {
    ReportUnplayable(name, BASS_ErrorGetCode());
    return nullptr;
  }
  BASS_StreamFree(stream);
  return std::make_unique<StreamSound>(name);
}

KSoundChannel* KSoundSystem::Play(KSound* sound, std::uint16_t group, float volume, std::uint32_t flags) {
  if (sound == nullptr || group >= soundGroups.Count()) return nullptr;
  SoundGroup* g = soundGroups[group].get();
  DWORD handle = sound->CreateHandle((flags & k3D) != 0);
  if (handle == 0) return nullptr;
  const KSound::Kind kind = sound->GetKind();
  if (flags & kLoop) {
    BASS_CHANNELINFO info{};
    // Setting flags replaces the whole set, so the current ones are read first and looping is
    // added to them.
    if (!BASS_ChannelGetInfo(handle, &info) || !BASS_ChannelSetFlags(handle, info.flags | BASS_SAMPLE_LOOP)) {
      Discard(handle, kind);
      return nullptr;
    }
  }
  if (flags & k3D) BASS_Apply3D();
  volume = ClampVolume(volume);
  // The volume is set before the start, so nothing is heard at the wrong level. A group at 0.5 and
  // a sound at 0.5 give 2500.
  if (!BASS_ChannelSetAttributes(handle, -1, ScaleVolume(g->volume * volume), -101) ||
      !BASS_ChannelPlay(handle, TRUE)) {
    Discard(handle, kind);
    return nullptr;
  }
  // From here the channel's destructor cleans up the handle, so Discard is for the failures above
  // only.
  return new KSoundChannel(handle, kind, g, volume, (flags & kAutoDelete) != 0, sound->GetLength());
}

// Halts the output as a whole. No channel's held_ flag changes, so KSoundChannel::Resume does not
// undo it.
bool KSoundSystem::PauseAll() { return BASS_Pause() != FALSE; }
bool KSoundSystem::ResumeAll() { return BASS_Start() != FALSE; }

bool KSoundSystem::SetListener(const KVec3* position, const KVec3* velocity, const KVec3* front, const KVec3* top) {
  BASS_3DVECTOR p{}, v{}, f{}, t{};
  if (position) p = ToLibrary(position);
  if (velocity) v = ToLibrary(velocity);
  if (front) f = ToLibrary(front);
  if (top) t = ToLibrary(top);
  // A null argument is passed on as null, which leaves that part of the listener as it was.
  if (!BASS_Set3DPosition(position ? &p : nullptr, velocity ? &v : nullptr, front ? &f : nullptr, top ? &t : nullptr))
    return false;
  BASS_Apply3D();
  return true;
}

bool KSoundSystem::GetListener(KVec3* position, KVec3* velocity, KVec3* front, KVec3* top) {
  BASS_3DVECTOR p{}, v{}, f{}, t{};
  if (!BASS_Get3DPosition(&p, &v, &f, &t)) return false;
  if (position) *position = {p.x, p.y, p.z};
  if (velocity) *velocity = {v.x, v.y, v.z};
  if (front) *front = {f.x, f.y, f.z};
  if (top) *top = {t.x, t.y, t.z};
  return true;
}

bool KSoundSystem::Set3DFactors(float distance, float rolloff, float doppler) {
  return BASS_Set3DFactors(distance, rolloff, doppler) != FALSE;
}

bool KSoundSystem::Get3DFactors(float* distance, float* rolloff, float* doppler) {
  return BASS_Get3DFactors(distance, rolloff, doppler) != FALSE;
}

std::uint32_t KSoundSystem::GetChannelCount() {
  std::uint32_t count = 0;
  // Counts linked channels, not audible ones: paused ones are included, and so are ended ones not
  // yet deleted.
  for (auto& group : soundGroups) count += group->channels.Count();
  return count;
}

}  // namespace KEngine
