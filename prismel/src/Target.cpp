#include "Target.h"

#include <algorithm>
#include <cmath>

namespace prismel {

std::shared_ptr<Target> Target::Create(SDL_Window* window, int width, int height, std::string& error) {
  std::shared_ptr<Target> t(new Target);
  if (window != nullptr) {
    t->window_ = window;
    // On the vertical blank where the driver honours it; Present paces the rest.
    t->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
    if (t->renderer_ == nullptr) t->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  } else {
    // The surface only anchors the renderer; frames go to the target texture.
    t->surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (t->surface_ != nullptr) t->renderer_ = SDL_CreateSoftwareRenderer(t->surface_);
  }
  // Untextured triangles are drawn with a white texel, so that every blend
  // mode goes through the same textured path.
  if (t->renderer_ != nullptr) t->white_ = SDL_CreateTexture(t->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (t->white_ != nullptr) {
    const std::uint32_t texel = 0xFFFFFFFFu;
    SDL_UpdateTexture(t->white_, nullptr, &texel, 4);
  }
  if (t->white_ == nullptr || !t->MakeFrame(width, height)) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(t->renderer_, &info) == 0) {
    if (info.name != nullptr) t->rendererName_ = info.name;
    t->samplesAtCentres_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  }
  return t;
}

Target::~Target() {
  glRamp_.reset();
  if (rampTarget_ != nullptr) SDL_DestroyTexture(rampTarget_);
  if (mapped_ != nullptr) SDL_DestroyTexture(mapped_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (white_ != nullptr) SDL_DestroyTexture(white_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

bool Target::MakeFrame(int width, int height) {
  // The frame has no alpha of its own: what is drawn is what is seen.
  SDL_Texture* fresh = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (fresh == nullptr) return false;
  SDL_SetTextureBlendMode(fresh, SDL_BLENDMODE_NONE);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  frame_ = fresh;
  if (mapped_ != nullptr) SDL_DestroyTexture(mapped_);
  mapped_ = nullptr;
  if (rampTarget_ != nullptr) SDL_DestroyTexture(rampTarget_);
  rampTarget_ = nullptr;
  presentRamp_.reset();
  width_ = width;
  height_ = height;
  return true;
}

bool Target::Resize(int width, int height) {
  if (width == width_ && height == height_) return true;
  return MakeFrame(width, height);
}

void Target::BeginFrame(const float clear[4]) {
  triangles_ = 0;
  presentRamp_.reset();
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  // Each channel from 0..1 to a byte, rounded; NaN counts as 0.
  auto byte = [](float v) { return Uint8(v >= 1.0f ? 255 : v > 0.0f ? int(v * 255.0f + 0.5f) : 0); };
  SDL_SetRenderDrawColor(renderer_, byte(clear[0]), byte(clear[1]), byte(clear[2]), byte(clear[3]));
  SDL_RenderClear(renderer_);
}

bool Target::MapChannels(const GammaRamp& ramp) {
  if (!glRampTried_) {
    glRampTried_ = true;
    std::string why;
    if (window_ != nullptr) glRamp_ = GlRamp::Create(renderer_, why);
    rampPass_ = glRamp_ ? "the renderer's shader" : "the CPU (" + (window_ ? why : "headless") + ")";
  }
  // The shader maps the frame on its way to the window.
  if (glRamp_) {
    presentRamp_ = ramp;
    return true;
  }
  return MapOnCpu(ramp);
}

void Target::ShaderRefused(const std::string& why) {
  // Once refused, the shader is not tried again.
  glRamp_.reset();
  rampPass_ = "the CPU (" + why + ")";
}

bool Target::MapOnCpu(const GammaRamp& ramp) {
  if (mapped_ == nullptr) {
    mapped_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (mapped_ == nullptr) return false;
    SDL_SetTextureBlendMode(mapped_, SDL_BLENDMODE_NONE);
  }
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The frame is read straight into the texture's own buffer, mapped there and
  // copied back whole: one read, one pass over the bytes, one copy.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(mapped_, nullptr, &pixels, &pitch) != 0) return false;
  const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels, pitch) == 0;
  if (read) {
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch);
      for (int x = 0; x < width_; ++x) {
        const std::uint32_t c = row[x];
        row[x] = (c & 0xFF000000u) | std::uint32_t(ramp[(c >> 16) & 0xFF]) << 16 |
                 std::uint32_t(ramp[(c >> 8) & 0xFF]) << 8 | ramp[c & 0xFF];
      }
    }
  }
  SDL_UnlockTexture(mapped_);
  return read && SDL_RenderCopy(renderer_, mapped_, nullptr, nullptr) == 0;
}

Nanoseconds Target::RefreshOfDisplay() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  return RefreshPeriod(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
}

Target::Pace Target::Present() {
  if (window_ == nullptr) return {};
  std::string why;
  if (presentRamp_ && glRamp_ && !glRamp_->Apply(frame_, nullptr, *presentRamp_, why)) {
    ShaderRefused(why);
    MapOnCpu(*presentRamp_);
  }
  if (!presentRamp_ || !glRamp_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
  Pace pace;
  pace.period = RefreshOfDisplay();
  pace.sleptUntil = pacer_.Presented(pace.period);
  SDL_SetRenderTarget(renderer_, frame_);
  return pace;
}

bool Target::ReadPixels(std::vector<std::uint32_t>& out) {
  out.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  SDL_Texture* old = SDL_GetRenderTarget(renderer_);
  // A ramp still to be applied on the way to the window is applied by the
  // same shader into a frame of its own, which is read instead.
  SDL_Texture* source = frame_;
  if (presentRamp_ && glRamp_) {
    if (rampTarget_ == nullptr) {
      rampTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width_, height_);
      if (rampTarget_ != nullptr) SDL_SetTextureBlendMode(rampTarget_, SDL_BLENDMODE_NONE);
    }
    std::string why = SDL_GetError();
    if (rampTarget_ != nullptr && glRamp_->Apply(frame_, rampTarget_, *presentRamp_, why)) {
      source = rampTarget_;
    } else {
      ShaderRefused(why);
      MapOnCpu(*presentRamp_);
    }
  }
  SDL_SetRenderTarget(renderer_, source);
  const int r = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width_ * 4);
  SDL_SetRenderTarget(renderer_, old);
  return r == 0;
}

void Target::SetClip(const SDL_Rect* rect) { SDL_RenderSetClipRect(renderer_, rect); }

namespace {

// Beyond this a coordinate is dropped rather than handed to the rasteriser,
// whose integer steps it would overflow.
constexpr float kFarPixel = 1 << 24;

bool Drawable(const SDL_Vertex& v) {
  return std::fabs(v.position.x) < kFarPixel && std::fabs(v.position.y) < kFarPixel;
}

// Whether the texture range of the corners is under one texel across
// (`axis` x) or down (y).
bool Narrow(std::span<const SDL_Vertex> corners, float SDL_FPoint::*axis, int texels) {
  float lo = corners[0].tex_coord.*axis, hi = lo;
  for (const SDL_Vertex& c : corners) lo = std::min(lo, c.tex_coord.*axis), hi = std::max(hi, c.tex_coord.*axis);
  return texels > 0 && (hi - lo) * float(texels) < 1.0f;
}

// Keeps a narrow range inside the last texel: the rasteriser wraps a
// coordinate of exactly 1 to the first column.
void KeepInside(std::span<SDL_Vertex> corners, float SDL_FPoint::*axis, int texels) {
  const float last = 1.0f - 0.5f / float(texels);
  for (SDL_Vertex& c : corners) c.tex_coord.*axis = std::min(c.tex_coord.*axis, last);
}

// Whether triangles (a, b, c) and (a, c, d) make an upright rectangle.
bool UprightRectangle(const SDL_Vertex (&q)[4]) {
  const auto x = [&](int i) { return q[i].position.x; };
  const auto y = [&](int i) { return q[i].position.y; };
  const float x0 = std::min({x(0), x(1), x(2), x(3)}), x1 = std::max({x(0), x(1), x(2), x(3)});
  const float y0 = std::min({y(0), y(1), y(2), y(3)}), y1 = std::max({y(0), y(1), y(2), y(3)});
  for (int i = 0; i < 4; ++i)
    if ((x(i) != x0 && x(i) != x1) || (y(i) != y0 && y(i) != y1)) return false;
  // The shared edge a-c and the other pair b-d are its diagonals.
  return x0 < x1 && y0 < y1 && x(0) != x(2) && y(0) != y(2) && x(1) != x(3) && y(1) != y(3);
}

// Widens a narrow range of an upright rectangle to the one texel it lies in,
// from its lower to its higher edge in picture space, so that SDL copies that
// texel stretched as it copies every other rectangle. The ends sit an eighth
// of a texel past the texel's edges: SDL cuts the range to whole texels after
// scaling, and an exact edge may land a float step short.
void WidenToTexel(SDL_Vertex (&q)[4], float SDL_FPoint::*axis, int texels) {
  float mid = 0.0f, low = q[0].position.*axis;
  for (const SDL_Vertex& v : q) mid += v.tex_coord.*axis * 0.25f, low = std::min(low, v.position.*axis);
  const int k = std::clamp(int(std::floor(mid * float(texels))), 0, texels - 1);
  const float lo = (float(k) + 0.125f) / float(texels);
  const float hi = k + 1 == texels ? 1.0f : (float(k) + 1.125f) / float(texels);
  for (SDL_Vertex& v : q) v.tex_coord.*axis = v.position.*axis == low ? lo : hi;
}

// How far inside its texture range a triangle's samples stay, in texels: far
// above the rounding of a rasteriser's interpolation, far below what shows.
constexpr float kInsideTexels = 1.0f / 64.0f;

// On a renderer that samples each pixel at its centre, an edge through pixel
// centres (text at a half-pixel position, say) puts samples exactly on the
// border of the texture range, and rounding may take the texel beyond it: a
// font sheet's marker, the next region of an atlas. So the triangle's range
// along the axis shrinks about its middle until its ends lie a sliver inside.
// A range under one texel shows the texel its middle lies in, as the
// software renderer's copies do.
void SampleInside(std::span<SDL_Vertex, 3> triangle, float SDL_FPoint::*axis, int texels) {
  float lo = triangle[0].tex_coord.*axis, hi = lo;
  for (const SDL_Vertex& v : triangle) lo = std::min(lo, v.tex_coord.*axis), hi = std::max(hi, v.tex_coord.*axis);
  const float extent = (hi - lo) * float(texels), mid = (lo + hi) * 0.5f;
  if (extent < 1.0f) {
    const int k = std::clamp(int(std::floor(mid * float(texels))), 0, texels - 1);
    for (SDL_Vertex& v : triangle) v.tex_coord.*axis = (float(k) + 0.5f) / float(texels);
    return;
  }
  const float shrink = (extent - 2.0f * kInsideTexels) / extent;
  for (SDL_Vertex& v : triangle) v.tex_coord.*axis = mid + (v.tex_coord.*axis - mid) * shrink;
}

}  // namespace

void Target::SampledAtCentres(std::span<const SDL_Vertex> vertices, std::span<const int> indices,
                              SDL_Texture* texture) {
  int width = 0, height = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
  // Triangles that share a corner may want it at different places: each gets its own.
  inside_.clear();
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    for (std::size_t k = 0; k < 3; ++k) inside_.push_back(vertices[std::size_t(indices[t + k])]);
    const std::span<SDL_Vertex, 3> triangle(inside_.end() - 3, 3);
    if (width > 0) SampleInside(triangle, &SDL_FPoint::x, width);
    if (height > 0) SampleInside(triangle, &SDL_FPoint::y, height);
  }
  if (!inside_.empty())
    SDL_RenderGeometry(renderer_, texture, inside_.data(), static_cast<int>(inside_.size()), nullptr, 0);
}

void Target::Triangles(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture,
                       SDL_BlendMode blend) {
  if (vertices.empty() || indices.empty()) return;
  // One look over the corners for what needs mending below.
  bool drawable = true, inRange = true;
  for (const SDL_Vertex& v : vertices) {
    drawable = drawable && Drawable(v);
    inRange = inRange && v.tex_coord.x >= 0 && v.tex_coord.x <= 1 && v.tex_coord.y >= 0 && v.tex_coord.y <= 1;
  }
  // NaN fails the test as well. Triangles with such a corner are left out.
  if (!drawable) {
    std::vector<int> kept;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
      if (Drawable(vertices[std::size_t(indices[t])]) && Drawable(vertices[std::size_t(indices[t + 1])]) &&
          Drawable(vertices[std::size_t(indices[t + 2])]))
        kept.insert(kept.end(), indices.begin() + long(t), indices.begin() + long(t) + 3);
    if (kept.size() < indices.size()) {
      Triangles(vertices, kept, texture, blend);
      return;
    }
  }
  // SDL refuses a whole call for one coordinate outside 0 to 1.
  if (!inRange) {
    clamped_.assign(vertices.begin(), vertices.end());
    for (SDL_Vertex& c : clamped_) {
      c.tex_coord.x = std::isnan(c.tex_coord.x) ? 0.0f : std::clamp(c.tex_coord.x, 0.0f, 1.0f);
      c.tex_coord.y = std::isnan(c.tex_coord.y) ? 0.0f : std::clamp(c.tex_coord.y, 0.0f, 1.0f);
    }
    vertices = clamped_;
  }
  triangles_ += indices.size() / 3;
  if (texture == nullptr) {
    // A rectangle of the white texel comes out as a fill of its colour, which is what is meant.
    SDL_SetTextureBlendMode(white_, blend);
    Geometry(vertices, indices, white_);
    return;
  }
  SDL_SetTextureBlendMode(texture, blend);
  if (samplesAtCentres_) {
    SampledAtCentres(vertices, indices, texture);
    return;
  }
  int width = 0, height = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
  // SDL's software renderer copies a pair of triangles that makes an upright
  // rectangle as a rectangle of whole texels; when the texture range is
  // narrower than one texel that rectangle is empty and SDL fills the quad
  // with the vertex colour instead (a stretched column shows white). Such a
  // rectangle gets the range of the one texel it shows; other narrow
  // triangles go one at a time, so that SDL never takes them for a rectangle
  // and each pixel takes the texel under it.
  std::size_t run = 0;
  // Ranges a little over one texel wide are never narrow, whatever the rounding.
  const float wideU = width > 0 ? 1.001f / float(width) : 0.0f, wideV = height > 0 ? 1.001f / float(height) : 0.0f;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const auto at = [&](std::size_t i) { return vertices[std::size_t(indices[i])]; };
    {
      const SDL_FPoint &a = at(t).tex_coord, &b = at(t + 1).tex_coord, &c = at(t + 2).tex_coord;
      if (std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}) >= wideU &&
          std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y}) >= wideV)
        continue;
    }
    SDL_Vertex corners[4] = {at(t), at(t + 1), at(t + 2), {}};
    const std::span<SDL_Vertex> triangle(corners, 3);
    const bool acrossU = Narrow(triangle, &SDL_FPoint::x, width), downV = Narrow(triangle, &SDL_FPoint::y, height);
    if (!acrossU && !downV) continue;
    Geometry(vertices, indices.subspan(run, t - run), texture);
    if (t + 5 < indices.size() && indices[t + 3] == indices[t] && indices[t + 4] == indices[t + 2]) {
      corners[3] = at(t + 5);
      // The fourth corner must keep the same axes narrow.
      if (UprightRectangle(corners) && Narrow(corners, &SDL_FPoint::x, width) == acrossU &&
          Narrow(corners, &SDL_FPoint::y, height) == downV) {
        if (acrossU) WidenToTexel(corners, &SDL_FPoint::x, width);
        if (downV) WidenToTexel(corners, &SDL_FPoint::y, height);
        static constexpr int kPair[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer_, texture, corners, 4, kPair, 6);
        t += 3;
        run = t + 3;
        continue;
      }
    }
    if (acrossU) KeepInside(triangle, &SDL_FPoint::x, width);
    if (downV) KeepInside(triangle, &SDL_FPoint::y, height);
    SDL_RenderGeometry(renderer_, texture, corners, 3, nullptr, 0);
    run = t + 3;
  }
  Geometry(vertices, indices.subspan(run), texture);
}

void Target::Geometry(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture) {
  if (indices.empty()) return;
  SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

}  // namespace prismel
