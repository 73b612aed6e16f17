// A stand-in for d3dx9.dll that marks each matrix it is asked for with its own
// number (m[0][0]) and the arguments it was given (m[1][*] onwards), so that
// tests can tell which function a forwarded call reached.
#include <initializer_list>

#include "texmo/d3dx_matrix.h"

namespace {

D3DXMATRIX* Mark(D3DXMATRIX* out, float id, std::initializer_list<float> args) {
  *out = {};
  out->m[0][0] = id;
  int i = 4;
  for (float a : args) {
    out->m[i / 4][i % 4] = a;
    ++i;
  }
  return out;
}

}  // namespace

extern "C" {
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* o) { return Mark(o, 1, {}); }
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* o, FLOAT* det, const D3DXMATRIX* m) {
  if (det) *det = 42;
  return Mark(o, 2, {m->m[0][0]});
}
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* o, const D3DXVECTOR3* e, const D3DXVECTOR3* a, const D3DXVECTOR3* u) {
  return Mark(o, 3, {e->x, a->y, u->z});
}
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* o, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  return Mark(o, 4, {a->m[0][0], b->m[0][0]});
}
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* o, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) { return Mark(o, 5, {w, h, zn, zf}); }
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* o, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
  return Mark(o, 6, {l, r, b, t, zn, zf});
}
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* o, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  return Mark(o, 7, {fovy, aspect, zn, zf});
}
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* o, FLOAT angle) { return Mark(o, 8, {angle}); }
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* o, FLOAT sx, FLOAT sy, FLOAT sz) { return Mark(o, 9, {sx, sy, sz}); }
}
