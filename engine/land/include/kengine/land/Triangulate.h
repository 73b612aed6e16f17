// Triangulation of a land outline with holes: greedy shortest diagonals, then
// every triple of mutually connected vertices with no vertex inside whose
// centroid lies in the land.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kengine/core/Vector.h"

namespace KEngine {

class KContour;

// The build's polygon buffer: every contour's points in depth-first order,
// and one directed edge per vertex with the land on its left. Diagonals are
// appended to the edges as they are accepted.
struct LandPolygon {
  std::vector<KVec2> vertices;
  std::vector<std::array<std::uint32_t, 2>> edges;
  // Contours taken: those at an odd depth are holes.
  std::uint32_t outlines = 0;
  std::uint32_t holes = 0;
};

// Fills the buffer from the outer contour: nothing when it has fewer than 3
// points; contours of fewer than 3 points are skipped with their holes. A
// contour whose points run clockwise gets its edges reversed, so the land is on
// the left whatever way the outline was drawn.
void FillLandPolygon(const KContour& outer, LandPolygon& polygon);

// Appends the accepted diagonals to the edges and returns the triangles,
// counter-clockwise, in the order (i, j, k) with i < j < k were found.
std::vector<std::array<std::uint32_t, 3>> TriangulateLand(LandPolygon& polygon);

// Twice the signed area of the closed polygon: positive counter-clockwise.
double SignedArea2(std::span<const KVec2> points);

}  // namespace KEngine
