// Our own Direct3D 8 device, texture and surface objects: levels live in host
// memory (each level one exactly sized buffer, so a stray write is caught), DXT
// levels are stored as rows of 4x4 blocks, and every reference and lock is
// counted so that tests can check that callers balance them. Failures of the
// calls texmo makes can be injected through the device's behaviour record.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "wine/d3d8.h"

namespace wine::d3d8 {

inline constexpr int kEveryLevel = -2;
inline constexpr int kNoLevel = -1;

// What the next calls of the device and of its textures do. Changes take effect at
// once, also for textures made earlier.
struct StandInBehaviour {
  D3DFORMAT displayFormat = D3DFMT_X8R8G8B8;
  UINT rowPadding = 0;  // bytes added to the pitch of every level of new textures
  HRESULT getDirect3DResult = D3D_OK;
  HRESULT displayModeResult = D3D_OK;
  HRESULT createTextureResult = D3D_OK;
  std::vector<D3DFORMAT> refusedFormats;  // CheckDeviceFormat answers D3DERR_NOTAVAILABLE
  int failSurfaceLevel = kNoLevel;        // GetSurfaceLevel of this level (or kEveryLevel) fails
  HRESULT surfaceLevelResult = D3DERR_INVALIDCALL;
  int nullSurfaceLevel = kNoLevel;  // GetSurfaceLevel of this level succeeds with no surface
  int failLockLevel = kNoLevel;     // LockRect on this level fails
  HRESULT lockResult = D3DERR_INVALIDCALL;
  int nullBitsLevel = kNoLevel;  // LockRect on this level succeeds with null bits
};

struct CreateTextureCall {
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
};

struct CheckDeviceFormatCall {
  UINT adapter;
  D3DDEVTYPE deviceType;
  D3DFORMAT adapterFormat;
  DWORD usage;
  D3DRESOURCETYPE type;
  D3DFORMAT checkFormat;
};

// The calls a device has seen, for tests.
struct StandInLog {
  std::vector<CreateTextureCall> createTexture;
  std::vector<CheckDeviceFormatCall> checkDeviceFormat;
};

// Returns a new device holding one reference.
IDirect3DDevice8* CreateStandInDevice();
// The behaviour record and call log of a device made by CreateStandInDevice.
StandInBehaviour& Behaviour(IDirect3DDevice8* device);
StandInLog& Log(IDirect3DDevice8* device);

// Bytes per pixel row (uncompressed) or per row of 4x4 blocks (DXT) of a level of
// the given width, without padding; 0 for a format the stand-in cannot create.
UINT TightPitch(D3DFORMAT format, UINT width);
// Rows of storage of a level of the given height (block rows for DXT).
UINT StorageRows(D3DFORMAT format, UINT height);

// A view of one level of a texture made by a stand-in device.
struct LevelView {
  D3DFORMAT format;
  UINT width, height;
  UINT pitch;  // bytes from one storage row to the next
  UINT rows;   // storage rows (block rows for DXT)
  std::span<BYTE> bytes;
};
LevelView Level(IDirect3DTexture8* texture, UINT level);

// Surface references handed out by GetSurfaceLevel and not yet released, and
// levels locked and not yet unlocked, over all levels of the texture.
int OutstandingSurfaceRefs(IDirect3DTexture8* texture);
int OutstandingLocks(IDirect3DTexture8* texture);
// Stand-in objects (devices, Direct3D objects, textures) alive in the process.
long LiveObjects();
// The reference count of any stand-in object.
ULONG RefCount(IUnknown* object);

}  // namespace wine::d3d8
