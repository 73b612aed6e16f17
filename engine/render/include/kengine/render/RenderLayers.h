// The six lists of render nodes the engine hands the device each frame.
#pragma once
#include <cstdint>

#include "kengine/core/KList.h"
#include "kengine/render/RenderNode.h"

namespace KEngine {

using RenderNodeList = KList<KRenderNode, &KRenderNode::link>;

// Each list is a raw {head, tail, count}; nodes link through KRenderNode::link
// and are in at most one list. Collectors push to the front, so a list holds
// its nodes in the reverse of the order they were collected.
struct RenderLayers {
  enum Layer : std::int32_t {
    kGeometryLayer = 0,  // land, edging, models, the game's geometry
    kQuadLayer = 1,      // sprites, editor icons, the game's quads
    kLineLayer = 2,      // debug markers
    kParticleLayer = 5,
    kLayerCount = 6,     // lists 3 and 4 stay empty
  };

  // Empties every list; each node's links become null.
  void Clear() {
    for (RenderNodeList& list : lists) {
      while (list.Head() != nullptr) RenderNodeList::Unlink(list.Head());
    }
  }

  RenderNodeList lists[kLayerCount];
};

}  // namespace KEngine
