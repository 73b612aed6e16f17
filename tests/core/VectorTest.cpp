/*
 * Checks the engine's small maths helpers against values worked out by hand: Euler angles in
 * degrees, vector lengths, float rounding and the element count of a script array.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kengine/core/ScriptArena.h"
#include "kengine/core/Vector.h"

using namespace KEngine;

namespace {

TEST(Vector, EulerToMatrix) {
  float m[9];
  EulerToMatrix(m, 0, 0, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(m[i], identity[i]) << i;
  EulerToMatrix(m, 0, 0, 90);
  EXPECT_NEAR(m[1], 1.0f, 1e-6f);
  EXPECT_NEAR(m[3], -1.0f, 1e-6f);
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);
  // 90 degrees about y: m2 = sb = 1, m6 = -ca sb cc = -1.
  EulerToMatrix(m, 0, 90, 0);
  EXPECT_NEAR(m[2], 1.0f, 1e-6f);
  EXPECT_NEAR(m[6], -1.0f, 1e-6f);
}

TEST(Vector, LengthsAndNormalisation) {
  KVec2 v{3, 4};
  EXPECT_FLOAT_EQ(Normalize2D(v), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.8f);
  KVec2 zero;
  // A zero vector comes back unchanged with length 0; dividing by that length would give NaN.
  EXPECT_EQ(Normalize2D(zero), 0.0f);
  EXPECT_EQ(zero, KVec2{});
  KVec3 w{2, 3, 6};
  EXPECT_FLOAT_EQ(Vec3Length(w), 7.0f);
  Vec3Normalize(w);
  EXPECT_NEAR(Vec3Length(w), 1.0f, 1e-6f);
}

TEST(Vector, Rounding) {
  // Halves go away from zero. 0.49999997f is the float just below one half: adding 0.5f to it
  // rounds up to 1, so flooring x + 0.5f would fail that row.
  const struct {
    float in, out;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.4f, 0}, {1e20f, 1e20f}, {7.0f, 7.0f}, {0.49999997f, 0.0f}, {-1.5f, -2.0f}};
  for (auto c : cases) EXPECT_EQ(RoundFloat(c.in), c.out) << c.in;
  EXPECT_FALSE(std::signbit(RoundFloat(0.2f)));
  EXPECT_EQ(CeilF(1.2f), 2.0f);
  EXPECT_EQ(CeilF(-1.2f), -1.0f);
}

TEST(Vector, ScriptArrayLengthReadsTheWordBeforeTheElements) {
  EXPECT_EQ(ScriptArrayLength(0), 0u);
  // Four bytes for the count, then three 4-byte elements.
  auto* block = static_cast<std::byte*>(ScriptArena::Allocate(4 + 3 * 4));
  std::uint32_t count = 3;
  std::memcpy(block, &count, 4);
  EXPECT_EQ(ScriptArrayLength(ToScript(block + 4)), 3u);
  ScriptArena::Release(block);
}

}  // namespace
