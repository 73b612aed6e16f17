// Contours and point lists: the text form read and written, and the editing
// rules that keep a contour simple and counter-clockwise.
#include <gtest/gtest.h>

#include <string>

#include "LandShapes.h"

namespace landtest {
namespace {

using namespace KEngine;

std::string Written(const KPointList& list) {
  KMemoryFile file;
  file.OpenWrite(0);
  list.Write(file);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  file.Seek(0);
  file.Read(text.data(), file.Size());
  std::erase(text, '\r');
  return text;
}

std::vector<KVec2> Points(const KPointList& list) { return {list.Points().begin(), list.Points().end()}; }

TEST(ContourText, WrittenFormIsTheLevelFormAndReadsBack) {
  const Shape shape{{{-1.5f, 0}, {10, -2.25f}, {3, 4}}, {{{{1, 1}, {2, 1}, {1, 2}}, {}}}};
  KContour c;
  ASSERT_TRUE(ReadShape(c, shape));
  const std::string text = Written(c);
  EXPECT_EQ(text,
            "Points[3] =\n{\n( -1.500000 ; 0.000000 ; 0.000000 ),\n( 10.000000 ; -2.250000 ; 0.000000 ),\n"
            "( 3.000000 ; 4.000000 ; 0.000000 )\n}\n\ncontour\n{\nPoints[3] =\n{\n( 1.000000 ; 1.000000 ; 0.000000 ),\n"
            "( 2.000000 ; 1.000000 ; 0.000000 ),\n( 1.000000 ; 2.000000 ; 0.000000 )\n}\n}\n");
  KContour back;
  TextTokens t("{\n" + text + "}\n");
  ASSERT_TRUE(ReadContourBlock(back, t.tokens));
  EXPECT_EQ(Points(back), shape.points);
  ASSERT_EQ(back.HoleCount(), 1u);
  EXPECT_EQ(Points(back.Hole(0)), shape.holes[0].points);
  EXPECT_EQ(back.Hole(0).Parent(), &back);
  EXPECT_EQ(Written(KPointList{}), "Points[0] =\n{\n}\n");
}

TEST(ContourText, BlocksThatReadAndBlocksThatFail) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t points;
  } cases[] = {
      {"{ Points[0] = { } }", true, 0},
      {"{ Points[1] = { ( 1 ; 2 ; 0 ) } Points[1] = { ( 3 ; 4 ; 0 ) } }", true, 2},
      {"{ Points[2] = { ( -1 ; -2 ; 0 ), ( 3 ; 4 ; 0 ) } }", true, 2},
      {"{ Points[3] = { ( 1 ; 2 ; 0 ), ( 3 ; 4 ; 0 ) } }", false, 0},  // "}" where the third "(" belongs
      {"{ Points[1] = { ( 1 , 2 ; 0 ) } }", false, 0},
      {"{ Points[1] = { ( 1 ; 2 ; 0 ) }", false, 0},                   // the text ends inside the block
      {"{ Pts[1] = { ( 1 ; 2 ; 0 ) } }", false, 0},
      {"Points[1] = { ( 1 ; 2 ; 0 ) }", false, 0},                     // no opening brace
      {"{ 7 }", false, 0},
      {"{ Points[99999999] = { ( 1 ; 2 ; 0 ) } }", false, 0},          // a huge count reads what is there
  };
  for (const Case& c : cases) {
    KPointList list;
    list.AppendPoint({9, 9});
    TextTokens t(c.text);
    EXPECT_EQ(ReadContourBlock(list, t.tokens), c.ok) << c.text;
    EXPECT_EQ(list.Count(), c.points) << c.text;
  }
  // A Points block read on its own keeps what it read before failing.
  KPointList list;
  TextTokens t("[3] = { ( 1 ; 2 ; 0 ), ( 3 ; 4 ; 0 ) }");
  EXPECT_FALSE(list.Read("Points", t.tokens));
  EXPECT_EQ(list.Count(), 2u);
}

TEST(ContourText, NestedBlocksAreHolesOfContoursOnly) {
  const std::string nested = "{ Points[1] = { ( 1 ; 2 ; 0 ) } contour { Points[0] = { } } }";
  KPointList line;
  TextTokens a(nested);
  EXPECT_FALSE(ReadContourBlock(line, a.tokens));
  EXPECT_EQ(line.Count(), 0u);
  KContour contour;
  TextTokens b(nested);
  EXPECT_TRUE(ReadContourBlock(contour, b.tokens));
  EXPECT_EQ(contour.HoleCount(), 1u);
  // A second block replaces the points and adds holes to those there are.
  TextTokens c("{ Points[1] = { ( 5 ; 6 ; 0 ) } contour { Points[0] = { } } }");
  EXPECT_TRUE(ReadContourBlock(contour, c.tokens));
  EXPECT_EQ(Points(contour), (std::vector<KVec2>{{5, 6}}));
  EXPECT_EQ(contour.HoleCount(), 2u);
}

TEST(ContourText, DeepNestingFailsWithoutExhaustingTheStack) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "{ contour ";
  KContour contour;
  TextTokens t("{ contour " + text);
  EXPECT_FALSE(ReadContourBlock(contour, t.tokens));
  // Up to the limit the nesting is read.
  std::string ok = "{ Points[0] = { } }";
  for (int i = 1; i < kMaxContourDepth; ++i) ok = "{ contour " + ok + " }";
  KContour deep;
  TextTokens d(ok);
  EXPECT_TRUE(ReadContourBlock(deep, d.tokens));
}

Shape UnitSquare() { return Rect(0, 0, 1, 1); }

TEST(ContourEdit, SetPointRefusesCrossingsAndKeepsTheRest) {
  KContour c;
  ASSERT_TRUE(ReadShape(c, UnitSquare()));
  EXPECT_FALSE(c.SetPoint(0, {0.5f, 2}));  // across the opposite edge
  EXPECT_EQ(Points(c), UnitSquare().points);
  EXPECT_TRUE(c.SetPoint(1, {0.5f, 0.5f}));  // onto its neighbours' line: new edges are not tested together
  EXPECT_EQ(c.Point(1), (KVec2{0.5f, 0.5f}));
  EXPECT_FALSE(c.SetPoint(4, {0, 0}));
  EXPECT_FALSE(c.RemovePoint(4));
}

TEST(ContourEdit, InsertKeepsCounterClockwiseAndRemoveKeepsATriangle) {
  KContour c;
  ASSERT_TRUE(ReadShape(c, {{{0, 0}, {0, 1}, {1, 0}}, {}}));  // clockwise, as read
  EXPECT_TRUE(c.InsertPoint({0.5f, -0.5f}, 3));               // appended
  ASSERT_EQ(c.Count(), 4u);
  double area = 0;
  for (std::uint32_t i = 0, j = 3; i < 4; j = i++) area += c.Point(j).x * c.Point(i).y - c.Point(i).x * c.Point(j).y;
  EXPECT_GT(area, 0);
  EXPECT_TRUE(c.RemovePoint(0));
  EXPECT_FALSE(c.RemovePoint(0));  // three points stay
  // An insertion whose new edges would cross the contour is refused.
  KContour square;
  ASSERT_TRUE(ReadShape(square, UnitSquare()));
  EXPECT_FALSE(square.InsertPoint({2, 0.5f}, 0));  // prev (0, 1) to (2, 0.5) crosses the edge at x = 1
  EXPECT_EQ(square.Count(), 4u);
  // A plain point list only keeps two points.
  KPointList list;
  for (float x : {0.f, 1.f, 2.f}) list.AppendPoint({x, 0});
  EXPECT_TRUE(list.RemovePoint(1));
  EXPECT_FALSE(list.RemovePoint(0));
}

TEST(ContourEdit, HolesAndTheirParentMayNotCross) {
  KContour c;
  ASSERT_TRUE(ReadShape(c, {Rect(0, 0, 10, 10).points, {Rect(2, 2, 4, 4), Rect(6, 6, 8, 8)}}));
  KContour& hole = c.Hole(0);
  EXPECT_FALSE(hole.SetPoint(2, {12, 3}));  // out through the outline
  EXPECT_FALSE(hole.SetPoint(2, {7, 7}));   // into the sibling
  EXPECT_TRUE(hole.SetPoint(2, {5, 5}));
  EXPECT_FALSE(c.SetPoint(2, {3, 3}));      // the outline through a hole
  // A house whose roof holds a hole: without the roof's apex the edge
  // (10, 10)-(0, 10) would cut through the hole.
  KContour d;
  ASSERT_TRUE(ReadShape(d, {{{0, 0}, {10, 0}, {10, 10}, {5, 14}, {0, 10}}, {Rect(4, 9, 6, 12)}}));
  EXPECT_FALSE(d.RemovePoint(3));
  EXPECT_EQ(d.Count(), 5u);
}

TEST(PointInPolygon, EvenOdd) {
  const std::vector<KVec2> square = Rect(0, 0, 2, 2).points;
  EXPECT_TRUE(PointInPolygon(square, {1, 1}));
  EXPECT_FALSE(PointInPolygon(square, {3, 1}));
  EXPECT_TRUE(PointInPolygon(square, {0, 0}));   // lower edges are inside
  EXPECT_FALSE(PointInPolygon(square, {1, 2}));  // upper edges are not
}

}  // namespace
}  // namespace landtest
