// The camera the game moves and the device and picking read.
#pragma once
#include <cstdint>

#include "kengine/core/Vector.h"

namespace KEngine {

struct Camera {
  enum Projection : std::int32_t { kPerspective = 0, kOrthographic = 1 };

  std::int32_t projection = kPerspective;
  KVec3 position{0.0f, 0.0f, 0.0f};
  KVec3 forward{1.0f, 0.0f, 0.0f};
  KVec3 up{0.0f, 0.0f, 1.0f};
  float aspect = 4.0f / 3.0f;
  float nearDistance = 4.0f;
  float farDistance = 1000.0f;
  float orthoWidth = 256.0f;
  float orthoHeight = 256.0f;
  float fieldOfView = 90.0f;  // degrees
};

}  // namespace KEngine
