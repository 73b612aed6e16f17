/*
 * Wraps one BASS playback handle and links it into a SoundGroup, so that what is heard is the
 * group's volume times the channel's own. Construction links the channel and destruction stops it,
 * frees what was opened for it and unlinks it. Either side may go first: a dying group clears the
 * pointers to itself, and its channels then count the group volume as 1.
 */
#include "kengine/sound/SoundChannel.h"

#include <cmath>

namespace KEngine {
namespace {

BASS_3DVECTOR ToLibrary(const KVec3* v) { return {v->x, v->y, v->z}; }

}  // namespace

// Maps 0..1 to the library's 0..10000 scale: 0.25 becomes 2500.
int ScaleVolume(float volume) { return static_cast<int>(std::lround(volume * 10000.0f)); }

float ClampVolume(float volume) {
  // The negated test also sends NaN to 0.
  if (!(volume > 0.0f)) return 0.0f;
  return volume > 1.0f ? 1.0f : volume;
}

SoundGroup::~SoundGroup() {
  // Channels can outlive their group; without this ApplyVolume would read freed memory.
  for (KSoundChannel* c = channels.Head(); c; c = channels.Next(c)) c->group_ = nullptr;
}

KSoundChannel::KSoundChannel(DWORD handle, KSound::Kind kind, SoundGroup* group, float volume, bool autoDelete,
                             float length)
    : handle_(handle), kind_(kind), group_(group), volume_(volume), autoDelete_(autoDelete), length_(length) {
  if (group_) group_->channels.PushBack(this);
}

KSoundChannel::~KSoundChannel() {
  if (BASS_ChannelIsActive(handle_) == BASS_ACTIVE_PLAYING) BASS_ChannelStop(handle_);
  // Streams and tracker music were opened for this playback alone; a sample's
  // channel belongs to its sample.
  if (kind_ == KSound::Kind::Music) BASS_MusicFree(handle_);
  else if (kind_ == KSound::Kind::Stream) BASS_StreamFree(handle_);
  KList<KSoundChannel, &KSoundChannel::groupLink>::Unlink(this);
}

bool KSoundChannel::ApplyVolume() {
  const float group = group_ ? group_->volume : 1.0f;
  // Only the volume changes: -1 and -101 tell the library to keep the frequency and the pan.
  return BASS_ChannelSetAttributes(handle_, -1, ScaleVolume(group * volume_), -101) != FALSE;
}

bool KSoundChannel::SetVolume(float volume) {
  const float old = volume_;
  volume_ = ClampVolume(volume);
  if (ApplyVolume()) return true;
  // On a refusal the old volume is stored and sent again, so the field and the library agree.
  volume_ = old;
  ApplyVolume();
  return false;
}

bool KSoundChannel::SetMusicPosition(std::uint16_t order, std::uint16_t row) {
  if (kind_ != KSound::Kind::Music) return false;
  // The order goes in the low 16 bits and the row above it: order 2, row 16 gives 2 + 16 * 65536 =
  // 1048578.
  return BASS_ChannelSetPosition(handle_, QWORD{order} | (QWORD{row} << 16)) != FALSE;
}

bool KSoundChannel::SetPosition(float seconds) {
  QWORD bytes = BASS_ChannelSeconds2Bytes(handle_, seconds);
  // All bits set is the library's error answer, not a position.
  if (bytes == QWORD(-1)) return false;
  return BASS_ChannelSetPosition(handle_, bytes) != FALSE;
}

float KSoundChannel::GetPosition() { return BASS_ChannelBytes2Seconds(handle_, BASS_ChannelGetPosition(handle_)); }

bool KSoundChannel::Set3DPosition(const KVec3* position, const KVec3* orientation, const KVec3* velocity) {
  BASS_3DVECTOR p{}, o{}, v{};
  if (position) p = ToLibrary(position);
  if (orientation) o = ToLibrary(orientation);
  if (velocity) v = ToLibrary(velocity);
  if (!BASS_ChannelSet3DPosition(handle_, position ? &p : nullptr, orientation ? &o : nullptr,
                                 velocity ? &v : nullptr))
    return false;
  // The library holds 3D changes back until they are applied.
  BASS_Apply3D();
  return true;
}

bool KSoundChannel::Get3DPosition(KVec3* position, KVec3* orientation, KVec3* velocity) {
  BASS_3DVECTOR p{}, o{}, v{};
  if (!BASS_ChannelGet3DPosition(handle_, &p, &o, &v)) return false;
  if (position) *position = {p.x, p.y, p.z};
  if (orientation) *orientation = {o.x, o.y, o.z};
  if (velocity) *velocity = {v.x, v.y, v.z};
  return true;
}

bool KSoundChannel::Pause() {
  // The library pauses only a playing channel; one already held stays held.
  if (BASS_ChannelPause(handle_) == FALSE) return false;
  held_ = true;
  return true;
}

bool KSoundChannel::Resume() {
  // Playing an ended channel would start it over: only what Pause held goes on.
  if (!held_ || BASS_ChannelPlay(handle_, FALSE) == FALSE) return false;
  held_ = false;
  return true;
}
bool KSoundChannel::IsPlaying() { return BASS_ChannelIsActive(handle_) == BASS_ACTIVE_PLAYING; }
bool KSoundChannel::IsPaused() { return BASS_ChannelIsActive(handle_) == BASS_ACTIVE_PAUSED; }

}  // namespace KEngine
