// The 2D outlines level objects are made of, in the object's local frame (x to
// the right, y up). KPointList is an open line (edging strips follow one);
// KContour is a closed polygon with holes, each hole a contour of its own.
// Contour edits refuse every change that would make a polygon cross itself,
// its parent, its sibling holes or its own holes, and keep the points running
// counter-clockwise (interior on the left).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kengine/core/Vector.h"

namespace KEngine {

class KFile;
class KTokenizer;

class KPointList {
 public:
  KPointList() = default;
  KPointList(const KPointList&) = delete;
  KPointList& operator=(const KPointList&) = delete;
  virtual ~KPointList();

  // False when index is not below the count.
  virtual bool SetPoint(std::uint32_t index, const KVec2& p);
  // Before the point at index; appended when index is not below the count.
  virtual bool InsertPoint(const KVec2& p, std::uint32_t index);
  // False with fewer than 3 points or an index not below the count.
  virtual bool RemovePoint(std::uint32_t index);
  // The token "Points" and its block; anything else is refused unread. Points
  // read before a failure stay appended.
  virtual bool Read(std::string_view token, KTokenizer& tokenizer);
  // "Points[n] =" and the braced list, one "( x ; y ; 0 )" per line.
  virtual bool Write(KFile& file) const;

  void AppendPoint(const KVec2& p) { points_.push_back(p); }
  void ClearPoints() { points_.clear(); }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(points_.size()); }
  const KVec2& Point(std::uint32_t index) const { return points_[index]; }
  std::span<const KVec2> Points() const { return points_; }

 protected:
  std::vector<KVec2> points_;
};

class KContour : public KPointList {
 public:
  KContour() = default;
  // Holes go first, then the points.
  ~KContour() override;

  bool SetPoint(std::uint32_t index, const KVec2& p) override;
  bool InsertPoint(const KVec2& p, std::uint32_t index) override;
  // Keeps at least a triangle: false with fewer than 4 points.
  bool RemovePoint(std::uint32_t index) override;
  // "contour" reads a new hole with ReadContourBlock; other tokens go to
  // KPointList::Read.
  bool Read(std::string_view token, KTokenizer& tokenizer) override;
  // The points, then each hole as a nested "contour" block.
  bool Write(KFile& file) const override;

  KContour* Parent() const { return parent_; }
  std::uint32_t HoleCount() const { return static_cast<std::uint32_t>(holes_.size()); }
  const KContour& Hole(std::uint32_t index) const { return *holes_[index]; }
  KContour& Hole(std::uint32_t index) { return *holes_[index]; }

 private:
  // Whether the segment a-b crosses an edge of the parent, a sibling hole or
  // an own hole.
  bool CrossesRelatives(const KVec2& a, const KVec2& b) const;
  // Reverses the points when a probe just right of the first edge is inside.
  void Orient();

  KContour* parent_ = nullptr;
  std::vector<std::unique_ptr<KContour>> holes_;
};

// Reads "{", then Points blocks (and, through the list's own Read, nested
// contour blocks) in any order, up to "}". The list's points are freed first
// and again on failure; a contour's holes stay. Blocks nest at most
// kMaxContourDepth deep.
bool ReadContourBlock(KPointList& list, KTokenizer& tokenizer);
// An empty line, "contour", and the list's Write between braces.
void WriteContourBlock(const KPointList& list, KFile& file);
inline constexpr int kMaxContourDepth = 64;

// Even-odd rule: whether p lies inside the closed polygon.
bool PointInPolygon(std::span<const KVec2> polygon, const KVec2& p);
// Whether the segment a-b crosses an edge of the closed polygon (no edge with
// fewer than 2 points).
bool ContourCrossesSegment(std::span<const KVec2> polygon, const KVec2& a, const KVec2& b);

}  // namespace KEngine
