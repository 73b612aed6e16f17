// The matrix exports reach their namesakes in d3dx9.dll: here a stand-in that
// marks each result with the function's number and its arguments.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "texmo/d3dx_matrix.h"

namespace {

std::vector<float> Args(const D3DXMATRIX& m, int n) {
  std::vector<float> out;
  for (int i = 4; i < 4 + n; ++i) out.push_back(m.m[i / 4][i % 4]);
  return out;
}

TEST(MatrixForwarding, EachExportReachesItsNamesake) {
  D3DXMATRIX out{}, a{}, b{};
  // The values differ so that swapped operands of the multiplication show up.
  a.m[0][0] = 3;
  b.m[0][0] = 4;
  const D3DXVECTOR3 eye{1, 2, 3}, at{4, 5, 6}, up{7, 8, 9};
  FLOAT det = 0;
  struct {
    std::function<D3DXMATRIX*()> call;
    float id;
    std::vector<float> args;
  } calls[] = {
      {[&] { return D3DXMatrixIdentity(&out); }, 1, {}},
      {[&] { return D3DXMatrixInverse(&out, &det, &a); }, 2, {3}},
      {[&] { return D3DXMatrixLookAtLH(&out, &eye, &at, &up); }, 3, {1, 5, 9}},
      {[&] { return D3DXMatrixMultiply(&out, &a, &b); }, 4, {3, 4}},
      {[&] { return D3DXMatrixOrthoLH(&out, 640, 480, 0.5f, 100); }, 5, {640, 480, 0.5f, 100}},
      {[&] { return D3DXMatrixOrthoOffCenterLH(&out, -1, 1, -2, 2, 0, 1); }, 6, {-1, 1, -2, 2, 0, 1}},
      {[&] { return D3DXMatrixPerspectiveFovLH(&out, 0.75f, 1.5f, 1, 1000); }, 7, {0.75f, 1.5f, 1, 1000}},
      {[&] { return D3DXMatrixRotationZ(&out, 0.25f); }, 8, {0.25f}},
      {[&] { return D3DXMatrixScaling(&out, 2, 3, 4); }, 9, {2, 3, 4}},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(c.call(), &out);
    EXPECT_EQ(out.m[0][0], c.id);
    EXPECT_EQ(Args(out, int(c.args.size())), c.args) << c.id;
  }
  // Only the inverse writes the determinant, so 42 shows that its pointer was passed on.
  EXPECT_EQ(det, 42);
}

}  // namespace
