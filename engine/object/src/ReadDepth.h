#pragma once
// Objects nest through bodies and through prefab bases; both recurse, so one
// budget bounds the stack whatever a hostile file holds.

#include "kengine/object/KArchive.h"

namespace KEngine {

class ReadDepth {
 public:
  ReadDepth() { ++depth_; }
  ~ReadDepth() { --depth_; }
  ReadDepth(const ReadDepth&) = delete;
  ReadDepth& operator=(const ReadDepth&) = delete;
  bool TooDeep() const { return depth_ > KArchive::kMaxDepth; }

 private:
  static inline int depth_ = 0;
};

}  // namespace KEngine
