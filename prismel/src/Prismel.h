// The renderer plug-in's own declarations.
#pragma once
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "Target.h"
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/RenderDevice.h"
#include "prismel/Journal.h"

namespace prismel {

Journal& TheJournal();
// Calls are journalled only once a test has asked for the journal; the
// program itself never does, so its frames keep nothing.
void Record(std::string_view op, std::initializer_list<double> args = {}, std::string_view text = {});
// Records a query and passes its answer through.
template <class T>
T Recorded(const char* op, T value) {
  Record(op);
  return value;
}

// Every object goes through the engine allocator the device was given, so the
// engine's handles can return it there.
template <class T, class... Args>
KEngine::KUnknownPtr<T> Make(KEngine::KAllocator* allocator, Args&&... args) {
  if (allocator == nullptr) return {};
  void* memory = allocator->Alloc(sizeof(T));
  if (memory == nullptr) return {};
  T* object = ::new (memory) T(std::forward<Args>(args)...);
  return KEngine::KUnknownPtr<T>(object);
}

// Counts live objects in the journal.
struct Tracked {
  Tracked() { ++TheJournal().liveObjects; }
  Tracked(const Tracked&) = delete;
  ~Tracked() { --TheJournal().liveObjects; }
};

// Blend modes of a material stage (the stage's blend mode value):
//   0 opaque: the texel replaces what is there;
//   1 alpha blend: src x a + dst x (1 - a) (every material the engine makes itself);
//   2 modulate: dst x src, so white leaves the picture as it is;
//   3 and 5 additive: dst + src x a, so black adds nothing;
//   any other value draws as 1.
// The vertex colour multiplies the texel first.
SDL_BlendMode BlendOf(std::uint32_t mode);

class Texture final : public KEngine::RenderTexture, Tracked {
 public:
  Texture(std::shared_ptr<Target> target, std::uint32_t width, std::uint32_t height);
  ~Texture() override;
  bool Ready() const { return texture_ != nullptr; }
  std::uint32_t GetWidth() const override { return Recorded("GetWidth", width_); }
  std::uint32_t GetHeight() const override { return Recorded("GetHeight", height_); }
  std::uint32_t* Lock(const std::int32_t* rect, std::int32_t* pitch) override;
  // Uploads the pixels to the SDL texture.
  void Unlock() override;

  // For drawing; the version grows with every upload.
  SDL_Texture* Sdl() const { return texture_; }
  const Target* Owner() const { return target_.get(); }
  std::uint64_t Version() const { return version_; }
  std::span<const std::uint32_t> Pixels() const { return pixels_; }
  std::uint32_t* MutablePixels() { return pixels_.data(); }
  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  // Fills the texture at once (loaded images).
  void Upload();

 private:
  std::shared_ptr<Target> target_;
  std::uint32_t width_, height_;
  std::vector<std::uint32_t> pixels_;  // B, G, R, A bytes: 0xAARRGGBB words
  SDL_Texture* texture_ = nullptr;
  std::uint64_t version_ = 0;
};

// A texel passes the alpha test when alpha / 255 reaches the reference; a
// reference of 1.0 or more lets nothing pass (a material's default, and a
// loading picture before any progress), 1/255 every texel that is not clear.
inline bool PassesAlphaTest(std::uint32_t alpha, float reference) {
  return reference < 1.0f && float(alpha) / 255.0f >= reference;
}

class Material final : public KEngine::RenderMaterial, Tracked {
 public:
  struct Stage {
    std::uint32_t blendMode = 1;
    KEngine::KUnknownPtr<KEngine::RenderTexture> texture;
    // The alpha-tested copy of the texture and the version it was made from.
    SDL_Texture* tested = nullptr;
    std::uint64_t testedVersion = 0;
  };

  Material(std::shared_ptr<Target> target, std::uint32_t flags, float alphaRef, std::vector<Stage> stages);
  ~Material() override;
  std::uint32_t GetWidth() const override;
  std::uint32_t GetHeight() const override;
  void SetParameter(std::int32_t parameter, float value) override;

  bool AlphaTest() const;
  float AlphaRef() const { return alphaRef_; }
  std::vector<Stage>& Stages() { return stages_; }
  // The texture a stage draws with on `target` (the tested copy when the alpha
  // test is on), or null to draw with vertex colours only.
  SDL_Texture* StageTexture(Stage& stage, const Target& target);

 private:
  std::shared_ptr<Target> target_;
  std::uint32_t flags_;
  float alphaRef_;
  std::vector<Stage> stages_;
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
  bool CanLockVertices() const override { return Recorded("CanLockVertices", true); }
  void UnlockVertices() override;
  void* LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) override;
  void Commit() override;

  // For drawing, without journal entries. Frames are checked by the caller.
  std::int32_t Frames() const { return frames_; }
  std::int32_t Vertices() const { return vertices_; }
  std::span<const std::uint32_t> Indices() const { return indices_; }
  const float* Positions(std::int32_t frame) const { return positions_.data() + std::size_t(frame) * vertices_ * 3; }
  // Null when the kind has no texture coordinates.
  const float* TexCoords(std::int32_t frame) const {
    return texCoords_.empty() ? nullptr : texCoords_.data() + std::size_t(frame) * vertices_ * 2;
  }

 private:
  std::int32_t vertices_, triangles_, frames_;
  std::vector<std::uint32_t> indices_;
  std::vector<float> positions_, normals_, texCoords_;  // frame after frame
};

class Viewport final : public KEngine::RenderViewport, Tracked {};

// What a one-stage material draws with: the SDL texture (null for vertex
// colours only) and the blend mode. Materials with the same key draw alike,
// so their triangles may go to SDL in one call.
struct DrawKey {
  SDL_Texture* texture;
  SDL_BlendMode blend;
  bool operator==(const DrawKey&) const = default;
};

// Gathers triangles for one material and hands them to the target per stage.
class Batch {
 public:
  // None for materials whose stages or alpha test need draws of their own.
  static std::optional<DrawKey> KeyOf(Target& target, KEngine::RenderMaterial* material);
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void Quad(const SDL_Vertex (&corners)[4]);  // in drawing order around the quad
  void Draw(Target& target, KEngine::RenderMaterial* material);

  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;

 private:
  std::vector<int> keptIndices_;
};

SDL_Color ColorOf(const float* rgba);

class Canvas final : public KEngine::RenderCanvas {
 public:
  explicit Canvas(Target& target);
  std::uint32_t GetWidth() const override { return Recorded("GetWidth", width_); }
  std::uint32_t GetHeight() const override { return Recorded("GetHeight", height_); }
  std::int32_t GetPixelWidth() const override { return Recorded("GetPixelWidth", target_.Width()); }
  std::int32_t GetPixelHeight() const override { return Recorded("GetPixelHeight", target_.Height()); }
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
  // Canvas coordinates to target pixels.
  float Sx() const { return width_ ? float(target_.Width()) / float(width_) : 0.0f; }
  float Sy() const { return height_ ? float(target_.Height()) / float(height_) : 0.0f; }
  SDL_Vertex At(float x, float y, SDL_Color c, float u, float v) const {
    return SDL_Vertex{{x * Sx(), y * Sy()}, c, {u, v}};
  }
  void AddRect(float x, float y, float w, float h, SDL_Color c, float u, float v, float du, float dv);

  Target& target_;
  std::uint32_t width_, height_;
  bool clipEmpty_ = false;  // a clip of no area lets nothing through
  Batch batch_;
};

// Draws the layers' nodes seen through the camera (Scene.cpp).
void DrawScene(Target& target, const KEngine::Camera& camera, const KEngine::RenderLayers& layers);

}  // namespace prismel
