#include "fixture/geometry/ContourWriter.h"

#include <cstdio>

namespace fixture::geometry {

std::string ContourBody(const Shape& shape) {
  std::string out = "Points[" + std::to_string(shape.points.size()) + "] =\n{\n";
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "( %f ; %f ; %f )%s\n", double{shape.points[i].x}, double{shape.points[i].y}, 0.0,
                  i + 1 < shape.points.size() ? "," : "");
    out += line;
  }
  out += "}\n";
  for (const Shape& hole : shape.holes) out += "\ncontour\n" + ContourBlock(hole);
  return out;
}

std::string ContourBlock(const Shape& shape) { return "{\n" + ContourBody(shape) + "}\n"; }

}  // namespace fixture::geometry
