// The audio library the engine imports ("BASS.dll"), as our own mixer provides
// it: the calls, handles, flags and codes the engine passes and relies on.
// Handles are 32-bit numbers, 0 on failure; every call leaves its error code
// for BASS_ErrorGetCode (per thread).
#pragma once
#include <cstdint>

#include "win32/windef.h"

using QWORD = std::uint64_t;
using HSAMPLE = DWORD;
using HCHANNEL = DWORD;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
struct GUID;

// Error codes.
inline constexpr int BASS_OK = 0;
inline constexpr int BASS_ERROR_MEM = 1;
inline constexpr int BASS_ERROR_FILEOPEN = 2;
inline constexpr int BASS_ERROR_HANDLE = 5;
inline constexpr int BASS_ERROR_FORMAT = 6;
inline constexpr int BASS_ERROR_POSITION = 7;
inline constexpr int BASS_ERROR_INIT = 8;
inline constexpr int BASS_ERROR_ALREADY = 14;
inline constexpr int BASS_ERROR_NOCHAN = 18;
inline constexpr int BASS_ERROR_ILLTYPE = 19;
inline constexpr int BASS_ERROR_ILLPARAM = 20;
inline constexpr int BASS_ERROR_NO3D = 21;
inline constexpr int BASS_ERROR_DEVICE = 23;
inline constexpr int BASS_ERROR_NOTAVAIL = 37;
inline constexpr int BASS_ERROR_FILEFORM = 41;  // the file is not of the kind asked for

// BASS_SetConfig options.
inline constexpr DWORD BASS_CONFIG_MAXVOL = 3;  // the volume scale: volumes run 0..this

// BASS_Init flags.
inline constexpr DWORD BASS_DEVICE_3D = 0x4;
inline constexpr DWORD BASS_DEVICE_LATENCY = 0x100;

// Sample, stream and channel flags.
inline constexpr DWORD BASS_SAMPLE_LOOP = 0x4;
inline constexpr DWORD BASS_SAMPLE_3D = 0x8;
inline constexpr DWORD BASS_SAMPLE_MUTEMAX = 0x20;
inline constexpr DWORD BASS_SAMPLE_OVER_VOL = 0x10000;  // a full sample takes over its quietest channel
inline constexpr DWORD BASS_SAMPLE_OVER_POS = 0x20000;  // ... the one that has played longest
inline constexpr DWORD BASS_SAMPLE_OVER_DIST = 0x30000;  // ... the one farthest from the listener
inline constexpr DWORD BASS_SAMPLE_OVER_MASK = 0x30000;
// Tracker music flags.
inline constexpr DWORD BASS_MUSIC_CALCLEN = 0x8000;
inline constexpr DWORD BASS_MUSIC_TRACKER = 0x20000;  // every tracker music channel carries it
inline constexpr DWORD BASS_MUSIC_NOSAMPLE = 0x100000;

// BASS_ChannelIsActive answers.
inline constexpr DWORD BASS_ACTIVE_STOPPED = 0;
inline constexpr DWORD BASS_ACTIVE_PLAYING = 1;
inline constexpr DWORD BASS_ACTIVE_STALLED = 2;
inline constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// BASS_CHANNELINFO kinds.
inline constexpr DWORD BASS_CTYPE_SAMPLE = 1;
inline constexpr DWORD BASS_CTYPE_STREAM = 0x10000;
inline constexpr DWORD BASS_CTYPE_MUSIC = 0x20000;

struct BASS_3DVECTOR {
  float x;
  float y;
  float z;
};

// What a loaded sample holds. Data is 16-bit: `length` bytes at `freq` frames
// per second of `chans` channels.
struct BASS_SAMPLE {
  DWORD freq;
  DWORD chans;
  DWORD flags;
  DWORD length;  // bytes
  DWORD max;     // simultaneous playbacks
  DWORD origres;  // bits per sample of the data
};

struct BASS_CHANNELINFO {
  DWORD freq;
  DWORD chans;
  DWORD flags;
  DWORD ctype;
  DWORD origres;  // bits per sample of the data
};

// Device and output.
DWORD BASS_SetConfig(DWORD option, DWORD value);
DWORD BASS_GetConfig(DWORD option);
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const GUID* dsguid);
BOOL BASS_Free();
int BASS_ErrorGetCode();
BOOL BASS_Start();
BOOL BASS_Pause();
BOOL BASS_Update();
BOOL BASS_SetVolume(DWORD volume);
DWORD BASS_GetVolume();

// 3D: positions are left-handed (x right, y up, z forward); changes take effect at BASS_Apply3D.
BOOL BASS_Set3DFactors(float distance, float rolloff, float doppler);
BOOL BASS_Get3DFactors(float* distance, float* rolloff, float* doppler);
BOOL BASS_Set3DPosition(const BASS_3DVECTOR* position, const BASS_3DVECTOR* velocity, const BASS_3DVECTOR* front,
                        const BASS_3DVECTOR* top);
BOOL BASS_Get3DPosition(BASS_3DVECTOR* position, BASS_3DVECTOR* velocity, BASS_3DVECTOR* front, BASS_3DVECTOR* top);
void BASS_Apply3D();

// Samples: decoded once, played through up to `max` channels each.
HSAMPLE BASS_SampleLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags);
BOOL BASS_SampleFree(HSAMPLE sample);
BOOL BASS_SampleGetInfo(HSAMPLE sample, BASS_SAMPLE* info);
HCHANNEL BASS_SampleGetChannel(HSAMPLE sample, BOOL onlyNew);

// Streams (WAV, Ogg Vorbis, FLAC...) decode in pieces while they play.
HSTREAM BASS_StreamCreateFile(BOOL memory, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM stream);
QWORD BASS_StreamGetLength(HSTREAM stream);

// Tracker music (MOD, S3M, XM, IT). `freq` 0 plays at the output rate.
HMUSIC BASS_MusicLoad(BOOL memory, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL BASS_MusicFree(HMUSIC music);
// With `playLength` the length in bytes, otherwise the number of orders.
QWORD BASS_MusicGetLength(HMUSIC music, BOOL playLength);

// Channels: sample channels, streams and tracker music alike. Positions are
// bytes, except for tracker music: order in the low 16 bits, row in the high 16.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelStop(DWORD handle);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags);
// -1 leaves the frequency and volume, -101 the pan as they are; 0 frequency is the default.
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
QWORD BASS_ChannelGetPosition(DWORD handle);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position);
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD bytes);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float seconds);
BOOL BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position, const BASS_3DVECTOR* orientation,
                               const BASS_3DVECTOR* velocity);
BOOL BASS_ChannelGet3DPosition(DWORD handle, BASS_3DVECTOR* position, BASS_3DVECTOR* orientation,
                               BASS_3DVECTOR* velocity);
