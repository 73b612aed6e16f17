#include "Target.h"

#include <algorithm>
#include <cmath>

namespace prismel {

std::shared_ptr<Target> Target::Create(SDL_Window* window, int width, int height, std::string& error) {
  std::shared_ptr<Target> t(new Target);
  if (window != nullptr) {
    t->window_ = window;
    t->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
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
  if (SDL_GetRendererInfo(t->renderer_, &info) == 0 && info.name != nullptr) t->rendererName_ = info.name;
  return t;
}

Target::~Target() {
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
  width_ = width;
  height_ = height;
  return true;
}

bool Target::Resize(int width, int height) {
  if (width == width_ && height == height_) return true;
  return MakeFrame(width, height);
}

void Target::BeginFrame() {
  triangles_ = 0;
  SDL_SetRenderTarget(renderer_, frame_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void Target::Present() {
  if (window_ == nullptr) return;
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  SDL_SetRenderTarget(renderer_, frame_);
}

bool Target::ReadPixels(std::vector<std::uint32_t>& out) const {
  out.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  SDL_Texture* old = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, frame_);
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

}  // namespace

void Target::Triangles(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture,
                       SDL_BlendMode blend) {
  if (vertices.empty() || indices.empty()) return;
  // NaN fails the test as well. Triangles with such a corner are left out.
  if (!std::all_of(vertices.begin(), vertices.end(), Drawable)) {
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
  for (const SDL_Vertex& v : vertices)
    if (!(v.tex_coord.x >= 0 && v.tex_coord.x <= 1 && v.tex_coord.y >= 0 && v.tex_coord.y <= 1)) {
      clamped_.assign(vertices.begin(), vertices.end());
      for (SDL_Vertex& c : clamped_) {
        c.tex_coord.x = std::isnan(c.tex_coord.x) ? 0.0f : std::clamp(c.tex_coord.x, 0.0f, 1.0f);
        c.tex_coord.y = std::isnan(c.tex_coord.y) ? 0.0f : std::clamp(c.tex_coord.y, 0.0f, 1.0f);
      }
      vertices = clamped_;
      break;
    }
  if (texture == nullptr) texture = white_;
  SDL_SetTextureBlendMode(texture, blend);
  SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
  triangles_ += indices.size() / 3;
}

}  // namespace prismel
