// Regions as disjoint rectangles. Every operation decomposes both operands on the
// grid of all their edges, decides each cell, and merges cells back into bands:
// simple and exact, and regions here hold a handful of rectangles.
#include <algorithm>
#include <mutex>

#include "gdi_objects.h"

namespace wine {

using namespace gdi;

namespace {

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// True only when one single rectangle holds the whole box; a box spread over two neighbours gives
// false. That is enough for grid cells, which no rectangle edge crosses, and for the one-pixel
// boxes of PtInRegion.
bool Covers(const std::vector<RECT>& rects, LONG x0, LONG y0, LONG x1, LONG y1) {
  for (const RECT& r : rects) {
    if (r.left <= x0 && x1 <= r.right && r.top <= y0 && y1 <= r.bottom) return true;
  }
  return false;
}

bool Decide(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Each cell between neighbouring edges lies wholly inside or outside every rectangle, so one
// Covers test per operand settles it. For example, x ranges 0-10 and 5-15 of equal height give
// cells 0-5, 5-10 and 10-15: RGN_XOR keeps the first and last as two rectangles, RGN_OR joins all
// three into one from 0 to 15.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  std::vector<LONG> xs, ys;
  for (const auto* set : {&a, &b}) {
    for (const RECT& r : *set) {
      xs.insert(xs.end(), {r.left, r.right});
      ys.insert(ys.end(), {r.top, r.bottom});
    }
  }
  std::sort(xs.begin(), xs.end());
  // std::unique drops only adjacent duplicates, so the sort has to come first. An edge shared by
  // both operands would otherwise produce zero-width cells.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<RECT> out;
  // Index in `out` of the last band's first rectangle, and how many rectangles it has; a count of
  // 0 means there is no band to extend.
  std::size_t previousBand = 0, previousCount = 0;
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    std::vector<RECT> band;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      bool in = Decide(Covers(a, xs[i], ys[j], xs[i + 1], ys[j + 1]), Covers(b, xs[i], ys[j], xs[i + 1], ys[j + 1]),
                       mode);
      if (!in) continue;
      if (!band.empty() && band.back().right == xs[i]) {
        band.back().right = xs[i + 1];
      } else {
        band.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
      }
    }
    // A band with the same spans as the one right above it extends that one.
    bool same = previousCount == band.size() && previousCount > 0 && out[previousBand].bottom == ys[j];
    for (std::size_t k = 0; same && k < band.size(); ++k) {
      same = out[previousBand + k].left == band[k].left && out[previousBand + k].right == band[k].right;
    }
    // Only the bottoms move and previousBand stays, so further rows can extend the same band.
    // RGN_OR of (0,0,10,10) and (0,10,10,20) ends as the one rectangle (0,0,10,20).
    if (same) {
      for (std::size_t k = 0; k < band.size(); ++k) out[previousBand + k].bottom = ys[j + 1];
    } else if (!band.empty()) {
      previousBand = out.size();
      previousCount = band.size();
      out.insert(out.end(), band.begin(), band.end());
    } else {
      previousCount = 0;
    }
  }
  return out;
}

int Kind(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// The magic is tested before the cast, so a handle to another kind of GDI object gives null, like
// an unknown one. The cast relies on the header being the first member of RegionObject.
RegionObject* gdi::FindRegion(HRGN region) {
  GDIOBJHDR* object = Find(region);
  return object != nullptr && object->wMagic == REGION_MAGIC ? reinterpret_cast<RegionObject*>(object) : nullptr;
}

// Swapped corners are put in order. Zero width or height still yields a handle, to a region
// without rectangles; SetDCRegion fills an unused slot this way.
HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom) {
  auto* region = new RegionObject{{REGION_MAGIC}, {}};
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!Empty(r)) region->rects.push_back(r);
  return Add(&region->header, [](GDIOBJHDR* o) { delete reinterpret_cast<RegionObject*>(o); });
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  RegionObject* d = FindRegion(dest);
  RegionObject* ra = FindRegion(a);
  // RGN_COPY ignores b, which may then be null or unknown; reusing ra lets the check below pass.
  RegionObject* rb = mode == RGN_COPY ? ra : FindRegion(b);
  if (d == nullptr || ra == nullptr || rb == nullptr || mode < RGN_AND || mode > RGN_COPY) return REGION_ERROR;
  // Combine builds a new vector before the assignment, so dest may be the same region as a or b.
  d->rects = mode == RGN_COPY ? ra->rects : Combine(ra->rects, rb->rects, mode);
  return Kind(d->rects);
}

int OffsetRgn(HRGN region, INT dx, INT dy) {
  RegionObject* r = FindRegion(region);
  if (r == nullptr) return REGION_ERROR;
  for (RECT& rect : r->rects) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
  }
  return Kind(r->rects);
}

int GetRgnBox(HRGN region, RECT* box) {
  RegionObject* r = FindRegion(region);
  if (r == nullptr || box == nullptr) return REGION_ERROR;
  *box = RECT{0, 0, 0, 0};
  // Starting from a real rectangle matters: growing the zero box would wrongly pull the origin
  // into a region that lies away from it. An empty region keeps the zero box.
  if (!r->rects.empty()) {
    *box = r->rects.front();
    for (const RECT& rect : r->rects) {
      box->left = std::min(box->left, rect.left);
      box->top = std::min(box->top, rect.top);
      box->right = std::max(box->right, rect.right);
      box->bottom = std::max(box->bottom, rect.bottom);
    }
  }
  return Kind(r->rects);
}

BOOL PtInRegion(HRGN region, INT x, INT y) {
  RegionObject* r = FindRegion(region);
  return r != nullptr && Covers(r->rects, x, y, x + 1, y + 1);
}

// An empty rectangle leaves the region as it is and still counts as success.
BOOL REGION_UnionRectWithRgn(HRGN region, const RECT* rect) {
  RegionObject* r = FindRegion(region);
  if (r == nullptr || rect == nullptr) return FALSE;
  if (!Empty(*rect)) r->rects = Combine(r->rects, {*rect}, RGN_OR);
  return TRUE;
}

std::vector<RECT> GetRegionRects(HRGN region) {
  RegionObject* r = FindRegion(region);
  return r ? r->rects : std::vector<RECT>{};
}

namespace {

// Replaces one of the DC's region slots by a copy of the region.
int SetDCRegion(HDC hdc, HRGN region, HRGN DC::*slot, bool clearDirty) {
  // From here on every path must reach GDI_ReleaseDC below, so the error case sets `kind` instead
  // of returning.
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return REGION_ERROR;
  int kind = NULLREGION;
  if (region == nullptr) {
    if (dc->*slot) Remove(dc->*slot);
    dc->*slot = nullptr;
  } else if (RegionObject* source = FindRegion(region)) {
    // The slot's own region is made on first use and refilled later. Copying the rectangles keeps
    // the DC independent of what the caller does to its region afterwards.
    if (dc->*slot == nullptr) dc->*slot = CreateRectRgn(0, 0, 0, 0);
    FindRegion(dc->*slot)->rects = source->rects;
    kind = Kind(source->rects);
    if (clearDirty) dc->flags &= ~DC_DIRTY;
  } else {
    kind = REGION_ERROR;
  }
  GDI_ReleaseDC(hdc);
  return kind;
}

}  // namespace

int SelectClipRgn(HDC hdc, HRGN region) { return SetDCRegion(hdc, region, &DC::hClipRgn, false); }

// Null is refused here, whereas SelectClipRgn takes it to drop the clip region.
int SelectVisRgn16(HDC hdc, HRGN region) {
  return region ? SetDCRegion(hdc, region, &DC::hVisRgn, true) : REGION_ERROR;
}

}  // namespace wine
