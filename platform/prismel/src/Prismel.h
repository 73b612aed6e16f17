// The stand-in renderer's own declarations.
#pragma once
#include <initializer_list>
#include <new>
#include <string>
#include <vector>
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/RenderDevice.h"
#include "prismel/Journal.h"

namespace prismel {

// The device reads its configured answers from here, such as initResult, setModeResult and
// textureSizes, and Tracked keeps its count here.
Journal& TheJournal();
// A double holds any 32-bit integer exactly, so sizes, flags and versions survive the conversion.
void Record(std::string op, std::initializer_list<double> args = {}, std::string text = {});
// Records a query and passes its answer through.
template <class T>
T Recorded(const char* op, T value) {
  // value is computed before this entry is written, so an argument that itself records would
  // appear first in the journal.
  Record(op);
  return value;
}

// Every object goes through the engine allocator the device was given, so the
// engine's handles can return it there.
template <class T, class... Args>
KEngine::KUnknownPtr<T> Make(KEngine::KAllocator* allocator, Args&&... args) {
  // A missing allocator or a failed allocation gives an empty handle, which callers must test for.
  if (allocator == nullptr) return {};
  void* memory = allocator->Alloc(sizeof(T));
  if (memory == nullptr) return {};
  // Global placement new skips any operator new that T or its bases declare. The memory belongs to
  // the allocator, so the object must not be ended with plain delete.
  T* object = ::new (memory) T(std::forward<Args>(args)...);
  return KEngine::KUnknownPtr<T>(object);
}

// Counts live objects in the journal.
struct Tracked {
  Tracked() { ++TheJournal().liveObjects; }
  // An implicit copy would not raise the count, yet its destructor would lower it.
  Tracked(const Tracked&) = delete;
  ~Tracked() { --TheJournal().liveObjects; }
};

class Texture final : public KEngine::RenderTexture, Tracked {
 public:
  Texture(std::uint32_t width, std::uint32_t height);
  std::uint32_t GetWidth() const override { return Recorded("GetWidth", width_); }
  std::uint32_t GetHeight() const override { return Recorded("GetHeight", height_); }
  std::uint32_t* Lock(const std::int32_t* rect, std::int32_t* pitch) override;
  void Unlock() override;

 private:
  std::uint32_t width_, height_;
  // Row after row, one 32-bit value per pixel. The size is fixed at construction, so pointers from
  // Lock hold while the texture lives.
  std::vector<std::uint32_t> pixels_;
};

// Keeps no parameter values; SetParameter only leaves a journal entry.
class Material final : public KEngine::RenderMaterial, Tracked {
 public:
  Material(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
  std::uint32_t GetWidth() const override { return Recorded("GetWidth", width_); }
  std::uint32_t GetHeight() const override { return Recorded("GetHeight", height_); }
  void SetParameter(std::int32_t parameter, float value) override;

 private:
  std::uint32_t width_, height_;
};

class Geometry final : public KEngine::RenderGeometry, Tracked {
 public:
  Geometry(std::int32_t kind, std::int32_t vertices, std::int32_t triangles, std::int32_t frames);
  void GetBounds(std::int32_t frame, KEngine::KVec3* min, KEngine::KVec3* max) const override;
  std::int32_t GetFrameCount() const override { return Recorded("GetFrameCount", frames_); }
  std::int32_t GetTriangleCount() const override { return Recorded("GetTriangleCount", triangles_); }
  std::int32_t GetVertexCount() const override { return Recorded("GetVertexCount", vertices_); }
  std::uint32_t* LockIndices() override;
  void UnlockIndices() override;
  // True even for a geometry whose streams are empty, so the result of LockVertices still needs a
  // null test.
  bool CanLockVertices() const override { return Recorded("CanLockVertices", true); }
  void UnlockVertices() override;
  void* LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) override;
  void Commit() override;

 private:
  std::int32_t vertices_, triangles_, frames_;
  std::vector<std::uint32_t> indices_;
  // Vertex v of frame f starts at (f * vertices_ + v) * 3, or * 2 in texCoords_: with 4 vertices,
  // vertex 1 of frame 2 has its position at float 27. The vectors are not resized after
  // construction, so locked pointers hold while the geometry lives.
  std::vector<float> positions_, normals_, texCoords_;  // frame after frame
};

// Has no state of its own; it gives the caller a live handle and adds to the live object count.
class Viewport final : public KEngine::RenderViewport, Tracked {};

// Not Tracked, so the canvas made for each Render does not show in liveObjects.
class Canvas final : public KEngine::RenderCanvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height), pixelWidth_(width), pixelHeight_(height) {}
  std::uint32_t GetWidth() const override { return Recorded("GetWidth", width_); }
  std::uint32_t GetHeight() const override { return Recorded("GetHeight", height_); }
  std::int32_t GetPixelWidth() const override { return Recorded("GetPixelWidth", static_cast<std::int32_t>(pixelWidth_)); }
  std::int32_t GetPixelHeight() const override { return Recorded("GetPixelHeight", static_cast<std::int32_t>(pixelHeight_)); }
  void SetWidth(std::uint32_t width) override;
  void SetHeight(std::uint32_t height) override;
  void SetClipRect(const std::int32_t* rect) override;
  void FillRect(float x, float y, float w, float h, const float* rgba) override;
  void DrawQuads(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count, const float* quads) override;
  void DrawParticles(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count,
                     const KEngine::CanvasSprite* sprites) override;
  void DrawTiledQuad(KEngine::RenderMaterial* material, const float* rgba, const float* quad, float tileWidth,
                     float tileHeight, std::int32_t one, std::int32_t zero) override;

 private:
  // SetWidth and SetHeight change only the first two. The pixel sizes keep the values from
  // construction, so after SetWidth(320) on a 640 wide canvas GetWidth gives 320 and GetPixelWidth
  // still 640.
  std::uint32_t width_, height_, pixelWidth_, pixelHeight_;
};

}  // namespace prismel
