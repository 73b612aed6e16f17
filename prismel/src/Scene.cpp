// The layers' nodes, seen through the camera: every corner goes to the
// camera's space on the CPU, polygons are cut at the near and far planes, and
// what is left is projected to target pixels and handed to SDL as triangles.
// SDL has no depth buffer, so each layer is drawn back to front by the depth of
// the nodes' origins (list order between equals), and texture coordinates run
// straight across each triangle, without perspective correction.
#include <algorithm>
#include <cmath>
#include <numbers>
#include "Prismel.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderNode.h"

namespace prismel {
namespace {

using KEngine::KVec3;

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Mul(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Of(const KVec3& v) { return {v.x, v.y, v.z}; }
bool Normalise(V3& v) {
  const float n = std::sqrt(Dot(v, v));
  if (!(n > 0.0f) || !std::isfinite(n)) return false;
  v = Mul(v, 1.0f / n);
  return true;
}

// A corner in camera space, with what it carries.
struct Corner {
  V3 p;  // x right, y up, z along the view
  float u, v;
  SDL_Color c;
};

// The node's frame: a local point scaled, then along the rotation rows.
struct Frame {
  V3 origin, axis[3];
  explicit Frame(const KEngine::KRenderNode& n) {
    origin = Of(n.position);
    const float s[3] = {n.scale.x, n.scale.y, n.scale.z};
    for (int i = 0; i < 3; ++i) axis[i] = Mul({n.rotation[3 * i], n.rotation[3 * i + 1], n.rotation[3 * i + 2]}, s[i]);
  }
  V3 World(float x, float y, float z) const {
    return Add(origin, Add(Mul(axis[0], x), Add(Mul(axis[1], y), Mul(axis[2], z))));
  }
};

SDL_Color Modulate(SDL_Color a, SDL_Color b) {
  auto m = [](Uint8 x, Uint8 y) { return Uint8((unsigned(x) * unsigned(y) + 127u) / 255u); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

SDL_Color FromArgb(std::uint32_t argb) {
  return {Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24)};
}

// The corner a quad's fan starts from. SDL's software renderer copies a pair
// of triangles that makes an upright rectangle as a rectangle of the texture,
// taking the corners on the shared diagonal as its ends; when the first end
// is not the one with the least x, y, u and v, the copy goes through SDL's
// flipping path, which costs several times as much for the same pixels. A
// rectangle whose texture runs along the screen's axes, in one colour, looks
// the same cut along either diagonal, so its fan starts at the top-left
// corner; any other quad keeps its own order.
int FanStart(std::span<const SDL_Vertex, 4> q) {
  // Most quads start at their top-left corner already, or are no rectangle
  // that this would apply to: in both cases the order stays.
  if (q[0].position.x <= q[2].position.x && q[0].position.y <= q[2].position.y) return 0;
  const auto x = [&](int i) { return q[std::size_t(i)].position.x; };
  const auto y = [&](int i) { return q[std::size_t(i)].position.y; };
  const auto u = [&](int i) { return q[std::size_t(i)].tex_coord.x; };
  const auto v = [&](int i) { return q[std::size_t(i)].tex_coord.y; };
  // Upright: the sides run alternately along y and x (first side along y, or
  // along x); the texture runs along the same sides.
  const bool firstUp = x(0) == x(1) && y(1) == y(2) && x(2) == x(3) && y(3) == y(0) && u(0) == u(1) &&
                       v(1) == v(2) && u(2) == u(3) && v(3) == v(0);
  const bool firstAcross = y(0) == y(1) && x(1) == x(2) && y(2) == y(3) && x(3) == x(0) && v(0) == v(1) &&
                           u(1) == u(2) && v(2) == v(3) && u(3) == u(0);
  if (!firstUp && !firstAcross) return 0;
  const auto colour = [&](int i) {
    const SDL_Color& c = q[std::size_t(i)].color;
    return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 | std::uint32_t(c.a) << 24;
  };
  if (colour(1) != colour(0) || colour(2) != colour(0) || colour(3) != colour(0)) return 0;
  for (int s = 1; s < 4; ++s) {
    const int c = (s + 2) % 4;
    if (x(s) < x(c) && y(s) < y(c)) return u(s) < u(c) && v(s) < v(c) ? s : 0;
  }
  return 0;
}

class View {
 public:
  View(const KEngine::Camera& camera, const Target& target) : target_(target) {
    forward_ = Of(camera.forward);
    V3 up = Of(camera.up);
    ok_ = Normalise(forward_);
    right_ = Cross(forward_, up);
    ok_ = ok_ && Normalise(right_);
    up_ = Cross(right_, forward_);
    eye_ = Of(camera.position);
    ortho_ = camera.projection == KEngine::Camera::kOrthographic;
    near_ = camera.nearDistance;
    far_ = camera.farDistance;
    if (ortho_) {
      sx_ = 2.0f / camera.orthoWidth;
      sy_ = 2.0f / camera.orthoHeight;
    } else {
      // The field of view is vertical; the aspect widens it across.
      const float t = std::tan(camera.fieldOfView * std::numbers::pi_v<float> / 360.0f);
      sy_ = 1.0f / t;
      sx_ = 1.0f / (t * camera.aspect);
      near_ = std::max(near_, 1e-4f);
    }
    ok_ = ok_ && std::isfinite(sx_) && std::isfinite(sy_) && sx_ > 0 && sy_ > 0 && near_ < far_;
  }

  bool Usable() const { return ok_; }
  V3 ToCamera(V3 world) const {
    const V3 d = Sub(world, eye_);
    return {Dot(d, right_), Dot(d, up_), Dot(d, forward_)};
  }
  float Depth(V3 world) const { return Dot(Sub(world, eye_), forward_); }
  // A direction in camera space (no eye to subtract).
  V3 TurnToCamera(V3 d) const { return {Dot(d, right_), Dot(d, up_), Dot(d, forward_)}; }

  // Cuts the polygon at the near and far planes, projects it and fans it into
  // the batch.
  // SDL takes texture coordinates from 0 to 1 only, so a polygon whose
  // coordinates run further is cut along the texture's repeats, and each piece
  // is drawn with its own coordinates brought back into the texture.
  void Polygon(std::span<const Corner> in, Batch& batch) {
    // Most polygons lie between the planes with coordinates inside the texture.
    bool simple = true;
    for (const Corner& k : in)
      simple = simple && k.p.z >= near_ && k.p.z <= far_ && k.u >= 0 && k.u <= 1 && k.v >= 0 && k.v <= 1;
    if (simple) {
      const int base = int(batch.vertices.size());
      const int n = int(in.size());
      for (const Corner& k : in) batch.vertices.push_back(Projected(k));
      const int first = n == 4 ? FanStart(std::span<const SDL_Vertex, 4>(batch.vertices.end() - 4, 4)) : 0;
      for (int i = 1; i + 1 < n; ++i)
        for (int k : {0, i, i + 1}) batch.indices.push_back(base + (first + k) % n);
      return;
    }
    a_.assign(in.begin(), in.end());
    Cut(a_, b_, [&](const Corner& k) { return k.p.z - near_; });
    Cut(b_, a_, [&](const Corner& k) { return far_ - k.p.z; });
    if (a_.size() < 3) return;
    float lo[2] = {a_[0].u, a_[0].v}, hi[2] = {a_[0].u, a_[0].v};
    for (const Corner& k : a_) {
      lo[0] = std::min(lo[0], k.u), hi[0] = std::max(hi[0], k.u);
      lo[1] = std::min(lo[1], k.v), hi[1] = std::max(hi[1], k.v);
    }
    if (lo[0] >= 0 && lo[1] >= 0 && hi[0] <= 1 && hi[1] <= 1) {
      Emit(a_, batch);
      return;
    }
    const double u0 = std::floor(lo[0]), v0 = std::floor(lo[1]);
    const double cellsU = std::max(1.0, std::ceil(hi[0]) - u0), cellsV = std::max(1.0, std::ceil(hi[1]) - v0);
    if (!(cellsU * cellsV <= kMaxRepeats)) {  // also NaN: drawn with clamped coordinates
      Emit(a_, batch);
      return;
    }
    whole_ = a_;
    for (int j = 0; j < int(cellsV); ++j)
      for (int i = 0; i < int(cellsU); ++i) {
        const float cu = float(u0 + i), cv = float(v0 + j);
        Cut(whole_, b_, [&](const Corner& k) { return k.u - cu; });
        Cut(b_, a_, [&](const Corner& k) { return cu + 1 - k.u; });
        Cut(a_, b_, [&](const Corner& k) { return k.v - cv; });
        Cut(b_, a_, [&](const Corner& k) { return cv + 1 - k.v; });
        if (a_.size() < 3) continue;
        for (Corner& k : a_) k.u -= cu, k.v -= cv;
        Emit(a_, batch);
      }
  }

  // A line one pixel wide between two camera-space points.
  void Line(Corner a, Corner b, Batch& batch) {
    a_ = {a, b};
    Cut(a_, b_, [&](const Corner& k) { return k.p.z - near_; });
    Cut(b_, a_, [&](const Corner& k) { return far_ - k.p.z; });
    if (a_.size() != 2) return;
    Project(a_);
    const SDL_Vertex p = out_[0], q = out_[1];
    float dx = q.position.x - p.position.x, dy = q.position.y - p.position.y;
    const float n = std::sqrt(dx * dx + dy * dy);
    if (!(n > 0.0f)) return;
    dx *= 0.5f / n;
    dy *= 0.5f / n;
    const SDL_Vertex quad[4] = {{{p.position.x + dy, p.position.y - dx}, p.color, {0, 0}},
                                {{q.position.x + dy, q.position.y - dx}, q.color, {0, 0}},
                                {{q.position.x - dy, q.position.y + dx}, q.color, {0, 0}},
                                {{p.position.x - dy, p.position.y + dx}, p.color, {0, 0}}};
    batch.Quad(quad);
  }

 private:
  static constexpr double kMaxRepeats = 4096;

  void Emit(const std::vector<Corner>& polygon, Batch& batch) {
    Project(polygon);
    const int base = int(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), out_.begin(), out_.end());
    for (int i = 1; i + 1 < int(out_.size()); ++i)
      for (int k : {0, i, i + 1}) batch.indices.push_back(base + k);
  }

  SDL_Vertex Projected(const Corner& k) const {
    float x = k.p.x * sx_, y = k.p.y * sy_;
    if (!ortho_) {
      x /= k.p.z;
      y /= k.p.z;
    }
    return {{(x + 1.0f) * 0.5f * float(target_.Width()), (1.0f - y) * 0.5f * float(target_.Height())}, k.c, {k.u, k.v}};
  }

  // Projects camera-space corners into out_.
  void Project(const std::vector<Corner>& in) {
    out_.clear();
    for (const Corner& k : in) out_.push_back(Projected(k));
  }

  // Keeps the part where side(corner) >= 0; a two-corner input is a segment,
  // not a closed outline.
  template <class Side>
  static void Cut(const std::vector<Corner>& in, std::vector<Corner>& out, Side side) {
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Corner& a = in[i];
      const Corner& b = in[(i + 1) % n];
      const float da = side(a), db = side(b);
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0) && n > 1 && !(n == 2 && i == 1)) {
        const float t = da / (da - db);
        auto mix = [t](float x, float y) { return x + (y - x) * t; };
        auto mixc = [t](Uint8 x, Uint8 y) { return Uint8(std::lround(float(x) + (float(y) - float(x)) * t)); };
        out.push_back({{mix(a.p.x, b.p.x), mix(a.p.y, b.p.y), mix(a.p.z, b.p.z)}, mix(a.u, b.u), mix(a.v, b.v),
                       {mixc(a.c.r, b.c.r), mixc(a.c.g, b.c.g), mixc(a.c.b, b.c.b), mixc(a.c.a, b.c.a)}});
      }
    }
  }

  const Target& target_;
  V3 eye_{}, forward_{}, right_{}, up_{};
  bool ortho_ = false, ok_ = false;
  float near_ = 0, far_ = 0, sx_ = 0, sy_ = 0;
  std::vector<Corner> a_, b_, whole_;
  std::vector<SDL_Vertex> out_;
};

bool Alive(KEngine::Managed* object) { return object != nullptr && KEngine::HeaderOf(object)->self != nullptr; }

// Kept from frame to frame so that a frame allocates nothing once the scene
// has been seen; only the main thread draws.
struct Buffers {
  Batch batch;
  std::vector<std::pair<float, KEngine::KRenderNode*>> nodes;
  std::vector<Corner> corners;
  std::vector<std::pair<float, std::uint32_t>> order;
};

class SceneDrawer {
 public:
  SceneDrawer(Target& target, View& view, Buffers& buffers)
      : target_(target), view_(view), batch_(buffers.batch), nodes_(buffers.nodes), corners_(buffers.corners),
        order_(buffers.order) {
    batch_.Clear();
  }

  void Layer(const KEngine::RenderNodeList& list) {
    nodes_.clear();
    for (KEngine::KRenderNode* n = list.Head(); n != nullptr; n = KEngine::RenderNodeList::Next(n))
      if (!n->hidden) nodes_.push_back({view_.Depth(Of(n->position)), n});
    std::stable_sort(nodes_.begin(), nodes_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& item : nodes_) Node(*item.second);
  }

  // Draws what is gathered; the scene ends with it.
  void Flush() {
    batch_.Draw(target_, material_);
    batch_.Clear();
    material_ = nullptr;
    key_.reset();
  }

 private:
  // Consecutive nodes that draw alike (one material, or materials of one
  // texture and blend mode), across layers too, share a batch and so one call
  // into SDL: drawing order is kept, as the batch is drawn before anything
  // that draws otherwise.
  Batch& For(KEngine::RenderMaterial* material) {
    if (material == material_ && !batch_.indices.empty()) return batch_;
    std::optional<DrawKey> key = Batch::KeyOf(target_, material);
    if (!(key && key_ && *key == *key_) && !batch_.indices.empty()) Flush();
    material_ = material;
    key_ = key;
    return batch_;
  }

  void Node(KEngine::KRenderNode& n) {
    switch (n.kind) {
      case KEngine::KRenderNode::kQuad: Quad(static_cast<KEngine::KQuadNode&>(n)); break;
      case KEngine::KRenderNode::kLines: Lines(static_cast<KEngine::KLineNode&>(n)); break;
      case KEngine::KRenderNode::kGeometry: Mesh(static_cast<KEngine::KGeometryNode&>(n)); break;
      case KEngine::KRenderNode::kParticles: Particles(static_cast<KEngine::KParticleNode&>(n)); break;
      default: break;
    }
  }

  void Quad(KEngine::KQuadNode& q) {
    const Frame f(q);
    const SDL_Color c = ColorOf(q.color);
    const float l = q.corners[0], b = q.corners[1], r = q.corners[2], t = q.corners[3];
    const float* tr = q.texRect;
    const Corner corners[4] = {{view_.ToCamera(f.World(l, t, 0)), tr[0], tr[3], c},
                               {view_.ToCamera(f.World(r, t, 0)), tr[2], tr[3], c},
                               {view_.ToCamera(f.World(r, b, 0)), tr[2], tr[1], c},
                               {view_.ToCamera(f.World(l, b, 0)), tr[0], tr[1], c}};
    view_.Polygon(corners, For(q.material.Alive()));
  }

  void Lines(KEngine::KLineNode& n) {
    if (n.segments == nullptr) return;
    const Frame f(n);
    const SDL_Color tint = ColorOf(n.color);
    Batch& batch = For(nullptr);
    for (std::uint32_t i = 0; i < n.segmentCount; ++i) {
      const KEngine::KLineSegment& s = n.segments[i];
      const Corner a{view_.ToCamera(f.World(s.start.x, s.start.y, s.start.z)), 0, 0, Modulate(FromArgb(s.startColor), tint)};
      const Corner b{view_.ToCamera(f.World(s.end.x, s.end.y, s.end.z)), 0, 0, Modulate(FromArgb(s.endColor), tint)};
      view_.Line(a, b, batch);
    }
  }

  void Mesh(KEngine::KGeometryNode& n) {
    Geometry* g = Alive(n.geometry.Get()) ? dynamic_cast<Geometry*>(n.geometry.Get()) : nullptr;
    if (g == nullptr || g->Frames() <= 0 || g->Vertices() <= 0) return;
    const std::int32_t frames = g->Frames();
    const std::int32_t shown = std::int32_t(n.frame % std::uint32_t(frames));
    const bool blend = n.interpolate && n.nextFrame < std::uint32_t(frames);
    const float* p0 = g->Positions(shown);
    const float* p1 = blend ? g->Positions(std::int32_t(n.nextFrame)) : p0;
    const float k = blend ? n.factor : 0.0f;
    const float* uv = g->TexCoords(shown);
    const Frame f(n);
    const SDL_Color c = ColorOf(n.color);
    corners_.resize(std::size_t(g->Vertices()));
    for (std::int32_t i = 0; i < g->Vertices(); ++i) {
      const float* a = p0 + std::size_t(i) * 3;
      const float* b = p1 + std::size_t(i) * 3;
      corners_[std::size_t(i)] = {view_.ToCamera(f.World(a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k)),
                                  uv ? uv[2 * i] : 0.0f, uv ? uv[2 * i + 1] : 0.0f, c};
    }
    const auto indices = g->Indices();
    const std::uint32_t triangles = std::uint32_t(indices.size() / 3);
    const std::uint32_t vertices = std::uint32_t(g->Vertices());
    for (std::uint32_t s = 0; s < n.sections.Count(); ++s) {
      const KEngine::KGeometrySection& section = n.sections[s];
      if (section.firstTriangle >= triangles) continue;
      const std::uint32_t count = std::min(section.triangleCount, triangles - section.firstTriangle);
      Batch& batch = For(section.material.Alive());
      for (std::uint32_t t = section.firstTriangle; t < section.firstTriangle + count; ++t) {
        const std::uint32_t* idx = indices.data() + std::size_t(t) * 3;
        if (idx[0] >= vertices || idx[1] >= vertices || idx[2] >= vertices) continue;
        const Corner tri[3] = {corners_[idx[0]], corners_[idx[1]], corners_[idx[2]]};
        view_.Polygon(tri, batch);
      }
    }
  }

  // Each record is a quad about its centre, its corners along the node's x
  // and y axes. With the depth flag set the quads keep their own depth and are
  // drawn back to front.
  void Particles(KEngine::KParticleNode& n) {
    const Frame f(n);
    order_.clear();
    // The depth is only needed to sort by.
    for (std::uint32_t i = 0; i < n.particles.Count(); ++i) {
      const KEngine::KRenderParticle& p = n.particles[i];
      if (!p.hidden) order_.push_back({n.particleDepth ? view_.Depth(f.World(p.position.x, p.position.y, p.position.z)) : 0.0f, i});
    }
    if (n.particleDepth)
      std::stable_sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const SDL_Color tint = ColorOf(n.color);
    Batch& batch = For(n.material.Alive());
    // The node's axes seen from the camera: a corner is its particle's centre
    // plus its offset along them, so each centre is placed once.
    const V3 turned[3] = {view_.TurnToCamera(f.axis[0]), view_.TurnToCamera(f.axis[1]), view_.TurnToCamera(f.axis[2])};
    for (const auto& [depth, i] : order_) {
      const KEngine::KRenderParticle& p = n.particles[i];
      const SDL_Color c = Modulate(FromArgb(p.color), tint);
      const V3 centre = view_.ToCamera(f.World(p.position.x, p.position.y, p.position.z));
      Corner corners[4];
      for (int k = 0; k < 4; ++k) {
        const KEngine::KParticleCorner& q = p.corners[k];
        corners[k] = {Add(centre, Add(Mul(turned[0], q.dx), Add(Mul(turned[1], q.dy), Mul(turned[2], q.dz)))), q.u, q.v, c};
      }
      view_.Polygon(corners, batch);
    }
  }

  Target& target_;
  View& view_;
  Batch& batch_;
  KEngine::RenderMaterial* material_ = nullptr;
  std::optional<DrawKey> key_;
  std::vector<std::pair<float, KEngine::KRenderNode*>>& nodes_;
  std::vector<Corner>& corners_;
  std::vector<std::pair<float, std::uint32_t>>& order_;
};

}  // namespace

void DrawScene(Target& target, const KEngine::Camera& camera, const KEngine::RenderLayers& layers) {
  static Buffers buffers;
  View view(camera, target);
  if (!view.Usable()) return;
  SceneDrawer drawer(target, view, buffers);
  for (const auto& list : layers.lists) drawer.Layer(list);
  drawer.Flush();
}

}  // namespace prismel
