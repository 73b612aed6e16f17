// Segment tests that render node picking is built on.
#pragma once
#include "kengine/core/Vector.h"

namespace KEngine {

// Whether the segment s-e crosses the triangle a, b, c strictly inside (points
// within 0.000001 of an edge miss). On a hit: the distance from s and the unit
// normal of (b - a) x (c - a). A zero-area triangle, or a segment lying in the
// triangle's plane, misses.
bool RayHitsTriangle(const KVec3& a, const KVec3& b, const KVec3& c, const KVec3& s, const KVec3& e,
                     float* distance, KVec3* normal);

// Whether the segment a-b meets the box; points on a face count as inside.
bool SegmentHitsBox(const KVec3& a, const KVec3& b, const KVec3& min, const KVec3& max);

}  // namespace KEngine
