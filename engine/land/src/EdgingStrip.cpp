#include <cmath>

#include "kengine/land/Edging.h"

namespace KEngine {
namespace {

KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }
float Length(const KVec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The direction turned a quarter to the left, unit length; zero stays zero.
KVec2 UnitPerp(const KVec2& d) {
  const float length = Length(d);
  return length > 0.0f ? KVec2{-d.y / length, d.x / length} : KVec2{};
}

// The vertex at inner point p on the side `side` (h or -h) of the segments
// a-p and p-b with unit normals n1 and n2: where the two offset lines meet.
KVec2 Mitre(const KVec2& a, const KVec2& p, const KVec2& b, const KVec2& n1, const KVec2& n2, float side) {
  const KVec2 d1 = Sub(p, a), d2 = Sub(b, p);
  // The offset point of the inner point, where the lines do not meet in one
  // point (straight on, straight back, or a zero-length segment).
  const KVec2 n = (n1.x != 0.0f || n1.y != 0.0f) ? n1 : n2;
  const KVec2 offset{p.x + side * n.x, p.y + side * n.y};
  const float den = d1.x * d2.y - d1.y * d2.x;
  if (!(std::fabs(den) > 1e-6f * Length(d1) * Length(d2))) return offset;
  // The line through a + side n1 along d1 and the line through p + side n2 along d2.
  const KVec2 P{a.x + side * n1.x, a.y + side * n1.y};
  const KVec2 R{p.x + side * n2.x, p.y + side * n2.y};
  const float t = ((P.y - R.y) * d2.x - (P.x - R.x) * d2.y) / den;
  const KVec2 m{P.x + t * d1.x, P.y + t * d1.y};
  const KVec2 out = Sub(m, p);
  const float reach = Length(out);
  const float limit = kMitreLimit * std::fabs(side);
  if (!std::isfinite(reach)) return offset;
  if (reach <= limit) return m;
  // A very sharp turn: keep the mitre's direction, not its length.
  return {p.x + out.x * (limit / reach), p.y + out.y * (limit / reach)};
}

}  // namespace

EdgingStrip BuildEdgingStrip(std::span<const KVec2> p, float h, float length) {
  EdgingStrip strip;
  const std::size_t m = p.size();
  if (m < 2) return strip;
  strip.positions.reserve(2 * m);
  strip.texCoords.reserve(2 * m);
  float s = 0.0f;
  auto pair = [&](const KVec2& left, const KVec2& right) {
    strip.positions.push_back({left.x, left.y, 0.0f});
    strip.positions.push_back({right.x, right.y, 0.0f});
    strip.texCoords.push_back({s / length, 0.0f});
    strip.texCoords.push_back({s / length, 1.0f});
  };
  // The running length starts at the first segment's length, not at 0.
  KVec2 n = UnitPerp(Sub(p[1], p[0]));
  s = Length(Sub(p[1], p[0]));
  pair({p[0].x + h * n.x, p[0].y + h * n.y}, {p[0].x - h * n.x, p[0].y - h * n.y});
  for (std::size_t k = 1; k + 1 < m; ++k) {
    const KVec2 n1 = UnitPerp(Sub(p[k], p[k - 1]));
    const KVec2 n2 = UnitPerp(Sub(p[k + 1], p[k]));
    s += Length(Sub(p[k], p[k - 1]));
    pair(Mitre(p[k - 1], p[k], p[k + 1], n1, n2, h), Mitre(p[k - 1], p[k], p[k + 1], n1, n2, -h));
  }
  n = UnitPerp(Sub(p[m - 1], p[m - 2]));
  s += Length(Sub(p[m - 1], p[m - 2]));
  pair({p[m - 1].x + h * n.x, p[m - 1].y + h * n.y}, {p[m - 1].x - h * n.x, p[m - 1].y - h * n.y});
  for (std::uint32_t k = 1; k < m; ++k)
    strip.indices.insert(strip.indices.end(), {2 * k - 1, 2 * k + 1, 2 * k, 2 * k - 1, 2 * k, 2 * k - 2});
  return strip;
}

}  // namespace KEngine
