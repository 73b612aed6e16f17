// The renderer plug-in's interface. The plug-in is loaded at start-up and its
// "CreateRenderDevice" export (called with kRenderDeviceVersion) returns the
// device; every object the device returns is a managed object handed back as a
// counted handle, null on failure. Only the main thread calls it.
// Operations are declared in the plug-in's slot order; the slot numbers in the
// comments are those of the device's table (the skipped ones are never called).
#pragma once
#include <cstdint>
#include <vector>
#include "kengine/core/Managed.h"
#include "kengine/core/Vector.h"

namespace KEngine {

struct KAppParams;
struct Camera;
struct RenderLayers;
struct RenderSettings;
struct RenderMaterialDesc;

inline constexpr std::uint32_t kRenderDeviceVersion = 0x1030;

// One display mode as the device lists it; the fourth value only orders modes.
struct KVideoMode {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t depth;
  std::uint32_t extra;
};
static_assert(sizeof(KVideoMode) == 16);
using VideoMode = KVideoMode;

// The device's information lines: a count and an array of 8-bit texts it owns.
struct RenderStats {
  std::int32_t count;
  const char* const* lines;
};

// The 14 floats of one rotated sprite drawn by RenderCanvas::DrawParticles.
struct CanvasSprite {
  float texLeft, texTop, texRight, texBottom;
  float left, top, right, bottom;  // relative to the centre, before the matrix
  float centerX, centerY;
  float m00, m01, m10, m11;
};
static_assert(sizeof(CanvasSprite) == 14 * sizeof(float));

class RenderTexture : public Managed {
 public:
  virtual std::uint32_t GetWidth() const = 0;   // 2
  virtual std::uint32_t GetHeight() const = 0;  // 3
  // 7: rect is {left, top, width, height} or null for all. The pixels are 32-bit
  // B, G, R, A bytes with rows exactly width x 4 bytes apart, which the engine
  // relies on even when it asks for the pitch.
  virtual std::uint32_t* Lock(const std::int32_t* rect, std::int32_t* pitch) = 0;
  virtual void Unlock() = 0;  // 8
};

class RenderMaterial : public Managed {
 public:
  virtual std::uint32_t GetWidth() const = 0;   // 1, of its texture
  virtual std::uint32_t GetHeight() const = 0;  // 2
  // 3: parameter 1 is the alpha-test reference (1.0 passes nothing, 1/255 every
  // texel that is not fully transparent).
  virtual void SetParameter(std::int32_t parameter, float value) = 0;
};

class RenderGeometry : public Managed {
 public:
  enum VertexKind : std::int32_t { kNormals = 2, kTexCoords = 4 };  // beside positions
  enum Stream : std::int32_t { kPositions = 0, kNormalStream = 2, kTexCoordStream = 4 };

  virtual void GetBounds(std::int32_t frame, KVec3* min, KVec3* max) const = 0;  // 1
  virtual std::int32_t GetFrameCount() const = 0;                                 // 3
  virtual std::int32_t GetTriangleCount() const = 0;                              // 4
  virtual std::int32_t GetVertexCount() const = 0;                                // 5
  virtual std::uint32_t* LockIndices() = 0;  // 6: three per triangle
  virtual void UnlockIndices() = 0;          // 7
  virtual bool CanLockVertices() const = 0;  // 8
  virtual void UnlockVertices() = 0;         // 9
  // 10: the first vertex of one stream of one frame.
  virtual void* LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) = 0;
  virtual void Commit() = 0;  // 11, once after an upload
};

// The opaque view the device draws into.
class RenderViewport : public Managed {};

// The drawing surface handed to the overlay and on to every Draw. Not managed.
class RenderCanvas {
 public:
  virtual std::uint32_t GetWidth() const = 0;    // 0: the coordinate space
  virtual std::uint32_t GetHeight() const = 0;   // 1
  virtual std::int32_t GetPixelWidth() const = 0;   // 2: the surface in pixels
  virtual std::int32_t GetPixelHeight() const = 0;  // 3
  virtual void SetWidth(std::uint32_t width) = 0;    // 4: for what is drawn after
  virtual void SetHeight(std::uint32_t height) = 0;  // 5
  virtual void SetClipRect(const std::int32_t* rect) = 0;  // 6: {x, y, w, h} or null
  virtual void FillRect(float x, float y, float w, float h, const float* rgba) = 0;  // 8
  // 9: quads of eight floats each: x, y, w, h, u, v, du, dv.
  virtual void DrawQuads(RenderMaterial* material, const float* rgba, std::int32_t count, const float* quads) = 0;
  virtual void DrawParticles(RenderMaterial* material, const float* rgba, std::int32_t count,
                             const CanvasSprite* sprites) = 0;  // 10
  // 11: one quad whose texture range repeats every tile.
  virtual void DrawTiledQuad(RenderMaterial* material, const float* rgba, const float* quad, float tileWidth,
                             float tileHeight, std::int32_t one, std::int32_t zero) = 0;

 protected:
  ~RenderCanvas() = default;
};

// Drawn on top of the scene: the device calls Render once per frame.
class RenderOverlay {
 public:
  virtual ~RenderOverlay() = default;               // 0
  virtual void Render(RenderCanvas* canvas) = 0;    // 1
};

class RenderDevice {
 public:
  enum Info : std::int32_t { kApiName = 1, kDeviceName = 3 };
  enum ModeFlags : std::int32_t { kFullscreen = 1, kModeDefault = 4 };

  virtual const char* GetInfo(std::int32_t what) = 0;                        // 0
  virtual std::int32_t GetModeCount() = 0;                                   // 1
  virtual bool GetMode(std::int32_t index, KVideoMode* mode) = 0;            // 2
  virtual bool Init(KAppParams* params, const char* logPath) = 0;            // 3
  virtual void Release() = 0;                                                // 4
  virtual void Update(float seconds) = 0;                                    // 5
  virtual bool SetMode(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t zero,
                       std::int32_t flags) = 0;                              // 6
  virtual bool IsFullscreen() = 0;                                           // 7
  virtual void SetGamma(float gamma) = 0;                                    // 8
  // 11: draws the layers, then calls the overlay back with a canvas. The viewport
  // handle is taken by value: the device releases that reference.
  virtual void Render(Camera* camera, RenderLayers* layers, RenderSettings* settings,
                      KUnknownPtr<RenderViewport> viewport, RenderOverlay* overlay) = 0;
  virtual KUnknownPtr<RenderViewport> CreateViewport(KAppParams* params) = 0;  // 13
  // 14: format 13; usage 8, or 12 for the movie texture.
  virtual KUnknownPtr<RenderTexture> CreateTexture(std::int32_t width, std::int32_t height, std::int32_t format,
                                                   std::int32_t usage, std::int32_t zero) = 0;
  virtual KUnknownPtr<RenderTexture> LoadTexture(const char* fileName) = 0;  // 15
  virtual KUnknownPtr<RenderMaterial> CreateMaterial(std::int32_t kind, const RenderMaterialDesc* desc) = 0;  // 16
  // 17: kind is the sum of RenderGeometry::VertexKind values.
  virtual KUnknownPtr<RenderGeometry> CreateGeometry(std::int32_t kind, std::int32_t vertexCount,
                                                     std::int32_t triangleCount, std::int32_t frameCount,
                                                     std::int32_t zero) = 0;
  virtual void GetStats(RenderStats* stats) = 0;  // 19

  // The game's name for GetStats.
  void GetInfoLines(RenderStats* stats) { GetStats(stats); }

 protected:
  ~RenderDevice() = default;  // the device goes with Release
};

// The device of the run: the entry sets it from the plug-in, and everything
// that makes render objects (materials, sprites, fonts, the movie) calls it.
// Null until then and after shutdown.
inline RenderDevice* renderDevice = nullptr;

// The plug-in's export "CreateRenderDevice".
using CreateRenderDeviceFn = RenderDevice* (*)(std::uint32_t version);

// How the plug-in reads image files: through the program's file layer (the
// loose file first, then the pak member), so that it never links the engine.
// The reader fills `bytes` with the whole file and answers one of these.
enum class RenderFileStatus : std::int32_t { kRead = 0, kNotFound = 1, kUnreadable = 2 };
using RenderFileReader = RenderFileStatus (*)(const char* path, std::vector<std::uint8_t>& bytes);
// The plug-in's export "SetFileReader", called before "CreateRenderDevice".
// Without a reader the device loads no image file.
using SetFileReaderFn = void (*)(RenderFileReader reader);

}  // namespace KEngine
