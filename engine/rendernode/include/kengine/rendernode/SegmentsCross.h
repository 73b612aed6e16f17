#pragma once
#include "kengine/core/Vector.h"

namespace KEngine {

// Whether segment p1-p2 crosses segment p3-p4 with both crossing parameters
// within [0.00001, 0.99999]: touching at an end does not count. Segments on one
// line cross only when they overlap in more than a point. Symmetric in the two
// segments and in the ends of each.
bool SegmentsCross2D(const KVec2& p1, const KVec2& p2, const KVec2& p3, const KVec2& p4);

}  // namespace KEngine
