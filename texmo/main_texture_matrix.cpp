// The forwarded matrix exports. Each resolves its namesake in d3dx9.dll (loaded
// from the program's folder) on first use and calls it; without the library the
// call reports the miss and returns null, as a failed matrix call does.
#include <type_traits>

#include "texmo/d3dx_matrix.h"
#include "win32/libloader.h"
#include "wine/debug.h"

// Passes matrix calls on to the functions of the same name in another library. Each export hands
// itself and its name to Forward, which finds the target through ResolveForwarded on the first
// call and keeps the pointer in a static. The module handle is a static shared by these lookups,
// so no setup call is needed.
WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace {

constexpr char kForwardLibrary[] = "d3dx9.dll";

FARPROC ResolveForwarded(const char* name) {
  // The load is tried once, by whichever export is called first, and a null handle is kept as
  // well. The cached targets point into this module, so it must stay loaded.
  static const HMODULE library = LoadLibraryA(kForwardLibrary);
  if (!library) {
    ERR("%s not found for %s\n", kForwardLibrary, name);
    return nullptr;
  }
  FARPROC proc = GetProcAddress(library, name);
  if (!proc) ERR("%s has no %s\n", kForwardLibrary, name);
  return proc;
}

// One resolution per export, kept for the life of the process.
template <auto& Export, typename... Args>
D3DXMATRIX* Forward(const char* name, Args... args) {
  using Fn = std::remove_reference_t<decltype(Export)>*;
  // Export is a template argument so that each function has its own static: D3DXMatrixOrthoLH and
  // D3DXMatrixPerspectiveFovLH deduce the same Args and would otherwise share one target. A null
  // target is kept too, so a miss is logged on an export's first call and later calls just return
  // null.
  static const Fn target = reinterpret_cast<Fn>(reinterpret_cast<void*>(ResolveForwarded(name)));
  return target ? target(args...) : nullptr;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut) { return Forward<D3DXMatrixIdentity>("D3DXMatrixIdentity", pOut); }

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  return Forward<D3DXMatrixInverse>("D3DXMatrixInverse", pOut, pDeterminant, pM);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp) {
  return Forward<D3DXMatrixLookAtLH>("D3DXMatrixLookAtLH", pOut, pEye, pAt, pUp);
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  return Forward<D3DXMatrixMultiply>("D3DXMatrixMultiply", pOut, pM1, pM2);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  return Forward<D3DXMatrixOrthoLH>("D3DXMatrixOrthoLH", pOut, w, h, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  return Forward<D3DXMatrixOrthoOffCenterLH>("D3DXMatrixOrthoOffCenterLH", pOut, l, r, b, t, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  return Forward<D3DXMatrixPerspectiveFovLH>("D3DXMatrixPerspectiveFovLH", pOut, fovy, aspect, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle) {
  return Forward<D3DXMatrixRotationZ>("D3DXMatrixRotationZ", pOut, angle);
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  return Forward<D3DXMatrixScaling>("D3DXMatrixScaling", pOut, sx, sy, sz);
}
