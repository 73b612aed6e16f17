// The overlay's canvas: rectangles, quads, rotated sprites and tiled quads in
// a coordinate space that the canvas maps onto the target's pixels.
#include <cmath>
#include "Prismel.h"

namespace prismel {
namespace {

// More tiles than this draw as one stretched quad instead.
constexpr double kMaxTiles = 65536;

}  // namespace

Canvas::Canvas(Target& target)
    : target_(target), width_(std::uint32_t(target.Width())), height_(std::uint32_t(target.Height())) {}

void Canvas::SetWidth(std::uint32_t width) {
  Record("SetWidth", {double(width)});
  width_ = width;
}

void Canvas::SetHeight(std::uint32_t height) {
  Record("SetHeight", {double(height)});
  height_ = height;
}

// The rectangle is in the coordinate space; it covers every pixel it touches.
void Canvas::SetClipRect(const std::int32_t* rect) {
  if (rect == nullptr) {
    Record("SetClipRect");
    clipEmpty_ = false;
    target_.SetClip(nullptr);
    return;
  }
  Record("SetClipRect", {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])});
  const double x0 = std::floor(double(rect[0]) * Sx()), y0 = std::floor(double(rect[1]) * Sy());
  const double x1 = std::ceil((double(rect[0]) + double(rect[2])) * Sx());
  const double y1 = std::ceil((double(rect[1]) + double(rect[3])) * Sy());
  const double lx = std::max(x0, 0.0), ly = std::max(y0, 0.0);
  const double hx = std::min(x1, double(target_.Width())), hy = std::min(y1, double(target_.Height()));
  clipEmpty_ = !(hx > lx && hy > ly);
  if (clipEmpty_) return;
  const SDL_Rect r{int(lx), int(ly), int(hx - lx), int(hy - ly)};
  target_.SetClip(&r);
}

void Canvas::AddRect(float x, float y, float w, float h, SDL_Color c, float u, float v, float du, float dv) {
  const SDL_Vertex corners[4] = {At(x, y, c, u, v), At(x + w, y, c, u + du, v), At(x + w, y + h, c, u + du, v + dv),
                                 At(x, y + h, c, u, v + dv)};
  batch_.Quad(corners);
}

void Canvas::FillRect(float x, float y, float w, float h, const float* rgba) {
  Record("FillRect", {x, y, w, h, rgba ? rgba[0] : 1.0, rgba ? rgba[1] : 1.0, rgba ? rgba[2] : 1.0, rgba ? rgba[3] : 1.0});
  if (clipEmpty_) return;
  batch_.Clear();
  AddRect(x, y, w, h, ColorOf(rgba), 0, 0, 0, 0);
  batch_.Draw(target_, nullptr);
}

void Canvas::DrawQuads(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count, const float* quads) {
  Record("DrawQuads", {double(count)});
  if (clipEmpty_ || count <= 0 || quads == nullptr) return;
  batch_.Clear();
  const SDL_Color c = ColorOf(rgba);
  for (std::int32_t i = 0; i < count; ++i) {
    const float* q = quads + std::size_t(i) * 8;
    AddRect(q[0], q[1], q[2], q[3], c, q[4], q[5], q[6], q[7]);
  }
  batch_.Draw(target_, material);
}

// Each sprite: texture origin and extent (u, v, du, dv), the corners left, top,
// right, bottom about the centre, turned by the matrix as a row vector times
// it: (x, y) -> (x m00 + y m10, x m01 + y m11).
void Canvas::DrawParticles(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count,
                           const KEngine::CanvasSprite* sprites) {
  Record("DrawParticles", {double(count)});
  if (clipEmpty_ || count <= 0 || sprites == nullptr) return;
  batch_.Clear();
  const SDL_Color c = ColorOf(rgba);
  for (std::int32_t i = 0; i < count; ++i) {
    const KEngine::CanvasSprite& s = sprites[i];
    const float u0 = s.texLeft, v0 = s.texTop, u1 = s.texLeft + s.texRight, v1 = s.texTop + s.texBottom;
    auto corner = [&](float x, float y, float u, float v) {
      return At(s.centerX + x * s.m00 + y * s.m10, s.centerY + x * s.m01 + y * s.m11, c, u, v);
    };
    const SDL_Vertex corners[4] = {corner(s.left, s.top, u0, v0), corner(s.right, s.top, u1, v0),
                                   corner(s.right, s.bottom, u1, v1), corner(s.left, s.bottom, u0, v1)};
    batch_.Quad(corners);
  }
  batch_.Draw(target_, material);
}

// The quad (x, y, w, h, u, v, du, dv) is covered with tiles of tileWidth x
// tileHeight from its top-left corner, each showing the texture range (u, v,
// du, dv); the tiles at the right and lower edges are cut, with their texture
// range cut in proportion. Without a usable tile size the quad is stretched.
void Canvas::DrawTiledQuad(KEngine::RenderMaterial* material, const float* rgba, const float* quad, float tileWidth,
                           float tileHeight, std::int32_t one, std::int32_t zero) {
  Record("DrawTiledQuad", {tileWidth, tileHeight, double(one), double(zero)});
  if (clipEmpty_ || quad == nullptr) return;
  batch_.Clear();
  const SDL_Color c = ColorOf(rgba);
  const float x = quad[0], y = quad[1], w = quad[2], h = quad[3], u = quad[4], v = quad[5], du = quad[6], dv = quad[7];
  const bool tiles = std::isfinite(tileWidth) && std::isfinite(tileHeight) && tileWidth > 0 && tileHeight > 0 &&
                     std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 &&
                     std::ceil(double(w) / tileWidth) * std::ceil(double(h) / tileHeight) <= kMaxTiles;
  if (!tiles) {
    AddRect(x, y, w, h, c, u, v, du, dv);
  } else {
    const int nx = int(std::ceil(double(w) / tileWidth)), ny = int(std::ceil(double(h) / tileHeight));
    for (int j = 0; j < ny; ++j) {
      const float th = std::min(tileHeight, h - float(j) * tileHeight);
      for (int i = 0; i < nx; ++i) {
        const float tw = std::min(tileWidth, w - float(i) * tileWidth);
        AddRect(x + float(i) * tileWidth, y + float(j) * tileHeight, tw, th, c, u, v, du * (tw / tileWidth),
                dv * (th / tileHeight));
      }
    }
  }
  batch_.Draw(target_, material);
}

}  // namespace prismel
