/*
 * Serialises a MeshSpec into binary mesh data and supplies small sample specs. WriteMesh sends
 * every value through Out, which appends bytes and notes in fieldEnds the offset just after each
 * field. Arrays and counts are written as the spec holds them, without comparing them, so a
 * mismatched spec gives equally mismatched bytes.
 */
#include "fixture/geometry/MeshWriter.h"

#include <cstring>

namespace fixture::geometry {

namespace {

struct Out {
  MeshBytes m;
  void U8(std::uint8_t v) { m.bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  // The low byte goes first whatever the host's byte order: 0x0A0B0C0D becomes 0D 0C 0B 0A.
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8((v >> (8 * i)) & 0xFF);
  }
  void F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void End() { m.fieldEnds.push_back(m.bytes.size()); }
};

}  // namespace

MeshBytes WriteMesh(const MeshSpec& s) {
  Out o;
  o.U16(static_cast<std::uint16_t>(s.clips.size()));
  o.End();
  for (const MeshClipSpec& c : s.clips) {
    o.U16(static_cast<std::uint16_t>(c.name.size()));
    o.End();
    for (char ch : c.name) o.U8(static_cast<std::uint8_t>(ch));
    // An empty field adds no bytes and gets no end, which keeps the offsets in fieldEnds strictly
    // rising.
    if (!c.name.empty()) o.End();
    o.U16(c.frames);
    o.End();
    o.F32(c.rate);
    o.End();
  }
  o.U32(s.vertexCount);
  o.End();
  // No count precedes the positions. Grid, for one, stores vertexCount of them for each frame, one
  // frame after another.
  for (const auto& p : s.positions) o.F32(p.x), o.F32(p.y), o.F32(p.z);
  if (!s.positions.empty()) o.End();
  o.U32(static_cast<std::uint32_t>(s.texCoords.size()));
  o.End();
  for (const auto& t : s.texCoords) o.F32(t.x), o.F32(t.y);
  if (!s.texCoords.empty()) o.End();
  o.U32(static_cast<std::uint32_t>(s.triangles.size()));
  o.End();
  for (const auto& t : s.triangles) o.U32(t[0]), o.U32(t[1]), o.U32(t[2]);
  if (!s.triangles.empty()) o.End();
  // Texture indices have no count of their own and go out only when there are texture coordinates.
  if (!s.texCoords.empty()) {
    for (const auto& t : s.texIndices) o.U32(t[0]), o.U32(t[1]), o.U32(t[2]);
    if (!s.texIndices.empty()) o.End();
  }
  o.U8(s.smoothing);
  o.End();
  if (s.smoothing == 2) {
    for (std::uint32_t g : s.groups) o.U32(g);
    if (!s.groups.empty()) o.End();
  }
  return o.m;
}

MeshSpec OneTriangle() {
  MeshSpec s;
  s.clips = {{"idle", 1, 10.0f}};
  s.vertexCount = 3;
  s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  s.triangles = {{0, 1, 2}};
  return s;
}

// The triangles share the edge between vertices 1 and 2 and fold along it when lift is not 0. With
// smoothing 2 the groups are left for the caller to fill.
MeshSpec TwoTriangles(float lift, std::uint8_t smoothing) {
  MeshSpec s;
  s.clips = {{"bend", 1, 10.0f}};
  s.vertexCount = 4;
  s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, lift}};
  s.triangles = {{0, 1, 2}, {1, 3, 2}};
  s.smoothing = smoothing;
  return s;
}

// There are n squares per side, and n must be at least 1 because the texture coordinates divide by
// it. For n = 2 the mesh has 9 vertices and 8 triangles.
MeshSpec Grid(std::uint32_t n, std::uint16_t frames) {
  MeshSpec s;
  s.clips = {{"wave", frames, 20.0f}};
  const std::uint32_t row = n + 1;
  s.vertexCount = row * row;
  for (std::uint16_t f = 0; f < frames; ++f)
    for (std::uint32_t y = 0; y <= n; ++y)
      for (std::uint32_t x = 0; x <= n; ++x)
        s.positions.push_back({float(x), float(y), float((x * 7 + y * 3 + f) % 5) * 0.25f});
  for (std::uint32_t y = 0; y <= n; ++y)
    for (std::uint32_t x = 0; x <= n; ++x) s.texCoords.push_back({float(x) / float(n), float(y) / float(n)});
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      // With n = 2, x = 1 and y = 0 this is 1, and the square becomes triangles 1 2 5 and 1 5 4.
      const std::uint32_t v = y * row + x;
      s.triangles.push_back({v, v + 1, v + row + 1});
      s.triangles.push_back({v, v + row + 1, v + row});
    }
  }
  s.texIndices = s.triangles;
  s.smoothing = 1;
  return s;
}

}  // namespace fixture::geometry
