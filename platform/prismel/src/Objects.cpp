// Textures, materials and geometry held in memory; the canvas records what is
// drawn on it.
#include <algorithm>
#include <limits>
#include "Prismel.h"

namespace prismel {

// Pixels start at zero. Widening width first keeps the product from being cut to 32 bits.
Texture::Texture(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t{width} * height) {}

std::uint32_t* Texture::Lock(const std::int32_t* rect, std::int32_t* pitch) {
  if (rect) {
    Record("Lock", {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])});
    // rect is x, y, width, height. The size is compared with the room left after x and y, as
    // adding could overflow, and the subtraction is reached only once x and y are within the
    // texture. At width 64, x 60 allows a width of 4 but not 5.
    const bool inside = rect[0] >= 0 && rect[1] >= 0 && rect[2] >= 0 && rect[3] >= 0 &&
                        std::uint32_t(rect[0]) <= width_ && std::uint32_t(rect[1]) <= height_ &&
                        std::uint32_t(rect[2]) <= width_ - std::uint32_t(rect[0]) &&
                        std::uint32_t(rect[3]) <= height_ - std::uint32_t(rect[1]);
    if (!inside) return nullptr;
  } else {
    Record("Lock");
  }
  // The pitch is in bytes and covers a full texture row even for a partial rect: 256 at width 64.
  if (pitch) *pitch = static_cast<std::int32_t>(width_ * 4);
  // Counted in pixels, not bytes: x 3, y 2 at width 64 gives 2 * 64 + 3 = 131.
  const std::size_t offset = rect ? std::size_t(rect[1]) * width_ + std::size_t(rect[0]) : 0;
  return pixels_.data() + offset;
}

// Lock hands out the stored pixels themselves, so there is nothing to copy back.
void Texture::Unlock() { Record("Unlock"); }

void Material::SetParameter(std::int32_t parameter, float value) { Record("SetParameter", {double(parameter), value}); }

// The vertex streams are sized for all frames at once. A stream that kind does not ask for stays
// empty, which LockVertices reports as null.
Geometry::Geometry(std::int32_t kind, std::int32_t vertices, std::int32_t triangles, std::int32_t frames)
    : vertices_(vertices), triangles_(triangles), frames_(frames),
      indices_(std::size_t(triangles) * 3),
      positions_(std::size_t(vertices) * frames * 3),
      normals_((kind & kNormals) ? std::size_t(vertices) * frames * 3 : 0),
      texCoords_((kind & kTexCoords) ? std::size_t(vertices) * frames * 2 : 0) {}

void Geometry::GetBounds(std::int32_t frame, KEngine::KVec3* min, KEngine::KVec3* max) const {
  Record("GetBounds", {double(frame)});
  constexpr float kBig = std::numeric_limits<float>::max();
  // The range starts inverted so that the first vertex sets both ends.
  float lo[3] = {kBig, kBig, kBig}, hi[3] = {-kBig, -kBig, -kBig};
  // Computed from the stored positions at each call, so vertex writes count without a Commit. A
  // frame out of range or a geometry without vertices gives zeros instead of the inverted start
  // values.
  if (frame >= 0 && frame < frames_ && vertices_ > 0) {
    const float* p = positions_.data() + std::size_t(frame) * vertices_ * 3;
    for (std::int32_t v = 0; v < vertices_; ++v)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[v * 3 + a]);
        hi[a] = std::max(hi[a], p[v * 3 + a]);
      }
  } else {
    std::fill(lo, lo + 3, 0.0f);
    std::fill(hi, hi + 3, 0.0f);
  }
  if (min) *min = {lo[0], lo[1], lo[2]};
  if (max) *max = {hi[0], hi[1], hi[2]};
}

std::uint32_t* Geometry::LockIndices() {
  Record("LockIndices");
  return indices_.data();
}

void Geometry::UnlockIndices() { Record("UnlockIndices"); }
void Geometry::UnlockVertices() { Record("UnlockVertices"); }
void Geometry::Commit() { Record("Commit"); }

void* Geometry::LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) {
  Record("LockVertices", {double(frame), double(stream)});
  if (frame < 0 || frame >= frames_) return nullptr;
  std::vector<float>* data = nullptr;
  int floats = 3;
  switch (stream) {
    case kPositions: data = &positions_; break;
    case kNormalStream: data = &normals_; break;
    case kTexCoordStream: data = &texCoords_; floats = 2; break;
    default: return nullptr;
  }
  // Empty means the stream was not requested or there are no vertices; stride is then left
  // unwritten.
  if (data->empty()) return nullptr;
  if (stride) *stride = floats * static_cast<std::int32_t>(sizeof(float));
  // Frame 2 of a 4-vertex geometry starts at float 2 * 4 * 3 = 24 for positions and 2 * 4 * 2 = 16
  // for texture coordinates.
  return data->data() + std::size_t(frame) * vertices_ * floats;
}

void Canvas::SetWidth(std::uint32_t width) {
  Record("SetWidth", {double(width)});
  width_ = width;
}

void Canvas::SetHeight(std::uint32_t height) {
  Record("SetHeight", {double(height)});
  height_ = height;
}

void Canvas::SetClipRect(const std::int32_t* rect) {
  if (rect)
    Record("SetClipRect", {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])});
  else
    Record("SetClipRect");
}

// rgba must point to four floats, as it is read without a null test.
void Canvas::FillRect(float x, float y, float w, float h, const float* rgba) {
  Record("FillRect", {x, y, w, h, rgba[0], rgba[1], rgba[2], rgba[3]});
}

// Only the count is kept; the material, color and quads are not read.
void Canvas::DrawQuads(KEngine::RenderMaterial*, const float* rgba, std::int32_t count, const float* quads) {
  Record("DrawQuads", {double(count)});
}

void Canvas::DrawParticles(KEngine::RenderMaterial*, const float*, std::int32_t count, const KEngine::CanvasSprite*) {
  Record("DrawParticles", {double(count)});
}

void Canvas::DrawTiledQuad(KEngine::RenderMaterial*, const float*, const float* quad, float tileWidth,
                           float tileHeight, std::int32_t one, std::int32_t zero) {
  Record("DrawTiledQuad", {tileWidth, tileHeight, double(one), double(zero)});
}

}  // namespace prismel
