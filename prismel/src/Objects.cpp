// Textures, materials and geometry held in memory; textures are mirrored in
// SDL textures on every Unlock.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Prismel.h"

namespace prismel {

// Keeps texture pixels, material stages and mesh data in memory and turns gathered triangles into
// SDL draws. Pixels are written through Lock and reach SDL on Unlock, which also raises the
// version a material compares to tell whether its alpha-tested copy is stale. Batch gathers
// corners and indices, then draws them once per stage with the texture StageTexture picks and the
// mode BlendOf gives. KeyOf has to make the same choices as Draw, since the scene merges nodes by
// key.
SDL_BlendMode BlendOf(std::uint32_t mode) {
  switch (mode) {
    case 0: return SDL_BLENDMODE_NONE;
    case 2: return SDL_BLENDMODE_MOD;
    case 3:
    case 5: return SDL_BLENDMODE_ADD;
    default: return SDL_BLENDMODE_BLEND;
  }
}

namespace {

// Rounds to nearest: 0.5 gives 127.5 and so 128, where a plain cast would give 127.
Uint8 Byte(float c) {
  // NaN and out-of-range components clamp before the conversion.
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return static_cast<Uint8>(std::lround(c * 255.0f));
}

// Whether a handle's object is alive, read through the header that outlives it.
bool Alive(KEngine::Managed* object) { return object != nullptr && KEngine::HeaderOf(object)->self != nullptr; }

// Null for a dead handle and for a texture of another class. Alive has to come first, because
// dynamic_cast reads the object itself.
Texture* OurTexture(const KEngine::KUnknownPtr<KEngine::RenderTexture>& handle) {
  return Alive(handle.Get()) ? dynamic_cast<Texture*>(handle.Get()) : nullptr;
}

}  // namespace

SDL_Color ColorOf(const float* rgba) {
  if (rgba == nullptr) return SDL_Color{255, 255, 255, 255};
  return SDL_Color{Byte(rgba[0]), Byte(rgba[1]), Byte(rgba[2]), Byte(rgba[3])};
}

// The pixels start as zeros, transparent black, and are uploaded at once so the streaming texture
// has defined contents. That makes the version 1, which leaves 0 free to mean "no valid copy" in a
// material stage. If SDL refuses the texture, the pixels can still be locked and Ready() returns
// false.
Texture::Texture(std::shared_ptr<Target> target, std::uint32_t width, std::uint32_t height)
    : target_(std::move(target)), width_(width), height_(height), pixels_(std::size_t{width} * height) {
  texture_ = SDL_CreateTexture(target_->Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               static_cast<int>(width), static_cast<int>(height));
  if (texture_ != nullptr) Upload();
}

Texture::~Texture() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

std::uint32_t* Texture::Lock(const std::int32_t* rect, std::int32_t* pitch) {
  if (rect) {
    Record("Lock", {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])});
    // The size is compared with the room left rather than added to the origin, so large values
    // cannot overflow: in a texture 64 wide, x 60 with width 8 fails because 8 > 4. The origin
    // tests come first, as the unsigned subtraction would wrap without them.
    const bool inside = rect[0] >= 0 && rect[1] >= 0 && rect[2] >= 0 && rect[3] >= 0 &&
                        std::uint32_t(rect[0]) <= width_ && std::uint32_t(rect[1]) <= height_ &&
                        std::uint32_t(rect[2]) <= width_ - std::uint32_t(rect[0]) &&
                        std::uint32_t(rect[3]) <= height_ - std::uint32_t(rect[1]);
    if (!inside) return nullptr;
  } else {
    Record("Lock");
  }
  // Rows stay width x 4 bytes apart whatever SDL's own pitch is: the engine
  // relies on it.
  if (pitch) *pitch = static_cast<std::int32_t>(width_ * 4);
  // Counted in pixels, not bytes: at width 64, x 8 and y 2 give 2 * 64 + 8 = 136.
  const std::size_t offset = rect ? std::size_t(rect[1]) * width_ + std::size_t(rect[0]) : 0;
  return pixels_.data() + offset;
}

void Texture::Unlock() {
  Record("Unlock");
  Upload();
}

void Texture::Upload() {
  // Raised even when the SDL side fails below, since tested copies are built from pixels_ and must
  // follow it.
  ++version_;
  if (texture_ == nullptr) return;
  void* bits = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &bits, &pitch) != 0) return;
  const std::size_t row = std::size_t{width_} * 4;
  // SDL's pitch may be wider than a row, so each row goes to its own start. The whole texture is
  // written, even after a partial Lock, because a locked streaming texture need not hold its
  // earlier contents.
  for (std::uint32_t y = 0; y < height_; ++y)
    std::memcpy(static_cast<std::byte*>(bits) + std::size_t(y) * std::size_t(pitch), pixels_.data() + std::size_t(y) * width_, row);
  SDL_UnlockTexture(texture_);
}

Material::Material(std::shared_ptr<Target> target, std::uint32_t flags, float alphaRef, std::vector<Stage> stages)
    : target_(std::move(target)), flags_(flags), alphaRef_(alphaRef), stages_(std::move(stages)) {}

// Only the tested copies are destroyed here; the stage textures are left to their handles. target_
// is released after this body, so it is still held while the copies go.
Material::~Material() {
  for (auto& s : stages_)
    if (s.tested != nullptr) SDL_DestroyTexture(s.tested);
}

// The first stage stands for the whole material. Width() is used instead of GetWidth() so that one
// query leaves one journal entry.
std::uint32_t Material::GetWidth() const {
  Texture* t = stages_.empty() ? nullptr : OurTexture(stages_.front().texture);
  return Recorded("GetWidth", t ? t->Width() : 0u);
}

std::uint32_t Material::GetHeight() const {
  Texture* t = stages_.empty() ? nullptr : OurTexture(stages_.front().texture);
  return Recorded("GetHeight", t ? t->Height() : 0u);
}

// Parameter 1 is the alpha-test reference; the copies are made again for it.
void Material::SetParameter(std::int32_t parameter, float value) {
  Record("SetParameter", {double(parameter), value});
  if (parameter != 1 || value == alphaRef_) return;
  alphaRef_ = value;
  // A texture that has an SDL side is at version 1 or more, so 0 cannot match and StageTexture
  // refills the copy at its next use.
  for (auto& s : stages_) s.testedVersion = 0;
}

bool Material::AlphaTest() const { return (flags_ & (1u << 4)) != 0; }

SDL_Texture* Material::StageTexture(Stage& stage, const Target& target) {
  Texture* t = OurTexture(stage.texture);
  // An SDL texture works only with the renderer that created it, so one owned by another target
  // counts as no texture.
  if (t == nullptr || t->Sdl() == nullptr || t->Owner() != &target) return nullptr;
  if (!AlphaTest()) return t->Sdl();
  if (stage.tested != nullptr && stage.testedVersion == t->Version()) return stage.tested;
  // A texel passes when its alpha, as a fraction of 255, reaches the reference.
  // Texels that fail are made to change nothing under the stage's blend mode;
  // an opaque stage keeps only the passing texels, fully opaque.
  std::vector<std::uint32_t> copy(t->Pixels().begin(), t->Pixels().end());
  const std::uint32_t mode = stage.blendMode;
  for (auto& p : copy) {
    // With a reference of 0.5, alpha 128 (0.502) passes and 127 (0.498) fails.
    const bool pass = PassesAlphaTest(p >> 24, alphaRef_);
    if (BlendOf(mode) == SDL_BLENDMODE_MOD)
      p = pass ? p : 0xFFFFFFFFu;
    else if (BlendOf(mode) == SDL_BLENDMODE_NONE)
      p = pass ? (p | 0xFF000000u) : 0u;
    else
      p = pass ? p : 0u;
  }
  if (stage.tested == nullptr)
    stage.tested = SDL_CreateTexture(target.Renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     int(t->Width()), int(t->Height()));
  // testedVersion is left alone, so the next call tries again; meanwhile the callers fall back to
  // testing vertex alpha.
  if (stage.tested == nullptr) return nullptr;
  SDL_UpdateTexture(stage.tested, nullptr, copy.data(), int(t->Width() * 4));
  stage.testedVersion = t->Version();
  return stage.tested;
}

Geometry::Geometry(std::int32_t kind, std::int32_t vertices, std::int32_t triangles, std::int32_t frames)
    : vertices_(vertices), triangles_(triangles), frames_(frames),
      indices_(std::size_t(triangles) * 3),
      positions_(std::size_t(vertices) * frames * 3),
      normals_((kind & kNormals) ? std::size_t(vertices) * frames * 3 : 0),
      texCoords_((kind & kTexCoords) ? std::size_t(vertices) * frames * 2 : 0) {}

void Geometry::GetBounds(std::int32_t frame, KEngine::KVec3* min, KEngine::KVec3* max) const {
  Record("GetBounds", {double(frame)});
  constexpr float kBig = std::numeric_limits<float>::max();
  // The box starts inside out, so the first vertex replaces both ends.
  float lo[3] = {kBig, kBig, kBig}, hi[3] = {-kBig, -kBig, -kBig};
  if (frame >= 0 && frame < frames_ && vertices_ > 0) {
    const float* p = Positions(frame);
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
  if (data->empty()) return nullptr;
  if (stride) *stride = floats * static_cast<std::int32_t>(sizeof(float));
  // Frames lie one after another: with 100 vertices, frame 1 of the texture coordinates starts 1 *
  // 100 * 2 = 200 floats in.
  return data->data() + std::size_t(frame) * vertices_ * floats;
}

void Batch::Quad(const SDL_Vertex (&corners)[4]) {
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), corners, corners + 4);
  // SDL's software renderer takes a pair of triangles that makes an upright
  // rectangle for a copy of a texture rectangle, which loses a quarter turn.
  // Such a quad is drawn as four triangles about its centre instead.
  const bool quarterTurn = corners[0].position.x == corners[1].position.x && corners[0].position.y != corners[1].position.y;
  if (!quarterTurn) {
    for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    return;
  }
  SDL_Vertex centre{};
  float parts[8] = {};
  for (const SDL_Vertex& v : corners) {
    const float f[8] = {v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y, float(v.color.r), float(v.color.g),
                        float(v.color.b), float(v.color.a)};
    // Four quarters make the mean, which stays within a byte: four alphas of 255 give 4 * 63.75 =
    // 255.
    for (int i = 0; i < 8; ++i) parts[i] += f[i] * 0.25f;
  }
  centre.position = {parts[0], parts[1]};
  centre.tex_coord = {parts[2], parts[3]};
  centre.color = {Uint8(std::lround(parts[4])), Uint8(std::lround(parts[5])), Uint8(std::lround(parts[6])),
                  Uint8(std::lround(parts[7]))};
  vertices.push_back(centre);
  // Index 4 is the centre, pushed right after the corners, so the fan is 0 1 4, 1 2 4, 2 3 4, 3 0
  // 4.
  for (int i = 0; i < 4; ++i)
    for (int k : {i, (i + 1) % 4, 4}) indices.push_back(base + k);
}

std::optional<DrawKey> Batch::KeyOf(Target& target, KEngine::RenderMaterial* material) {
  Material* m = Alive(material) ? dynamic_cast<Material*>(material) : nullptr;
  if (m == nullptr || m->Stages().empty()) return DrawKey{nullptr, SDL_BLENDMODE_BLEND};
  // Draw repeats the whole batch for each stage, so several stages cannot be described by one
  // texture and blend mode.
  if (m->Stages().size() != 1) return std::nullopt;
  Material::Stage& stage = m->Stages().front();
  SDL_Texture* texture = m->StageTexture(stage, target);
  SDL_BlendMode blend = BlendOf(stage.blendMode);
  if (m->AlphaTest()) {
    if (texture == nullptr) return std::nullopt;  // the vertex alpha is tested per triangle
    // Failing texels of an opaque stage are zeros, which would overwrite the picture in mode NONE;
    // blending lets alpha 0 leave it alone. Draw makes the same switch.
    if (blend == SDL_BLENDMODE_NONE) blend = SDL_BLENDMODE_BLEND;
  }
  return DrawKey{texture, blend};
}

// Leaves the gathered triangles in place; the caller clears them before gathering for another
// material.
void Batch::Draw(Target& target, KEngine::RenderMaterial* material) {
  if (indices.empty()) return;
  Material* m = Alive(material) ? dynamic_cast<Material*>(material) : nullptr;
  if (m == nullptr || m->Stages().empty()) {
    target.Triangles(vertices, indices, nullptr, SDL_BLENDMODE_BLEND);
    return;
  }
  for (auto& stage : m->Stages()) {
    SDL_Texture* texture = m->StageTexture(stage, target);
    SDL_BlendMode blend = BlendOf(stage.blendMode);
    if (m->AlphaTest() && texture != nullptr && blend == SDL_BLENDMODE_NONE) blend = SDL_BLENDMODE_BLEND;
    if (m->AlphaTest() && texture == nullptr) {
      // Without a texel the vertex alpha is tested, a triangle at a time.
      keptIndices_.clear();
      for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool pass = true;
        // One failing corner drops the whole triangle: alphas 200, 200 and 100 fail a reference of
        // 0.5, as 100 / 255 is 0.39.
        for (int k = 0; k < 3; ++k) pass = pass && PassesAlphaTest(vertices[std::size_t(indices[t + k])].color.a, m->AlphaRef());
        if (pass) keptIndices_.insert(keptIndices_.end(), indices.begin() + long(t), indices.begin() + long(t) + 3);
      }
      // The full vertex list goes along, because the kept indices still count from its start.
      target.Triangles(vertices, keptIndices_, nullptr, blend);
      continue;
    }
    target.Triangles(vertices, indices, texture, blend);
  }
}

}  // namespace prismel
