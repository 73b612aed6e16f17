// The broad phase of the touch walk: a uniform grid over the bounds of every
// sprite's volumes, kept up to date as the volumes move, so that a sprite's
// walk meets only the sprites near it instead of the whole entity list.
#pragma once
#include <cstdint>
#include <vector>

namespace KEngine {
class KSprite;
}

namespace KEngine::sprite {

// Goes up whenever a sprite changes cells, joins or leaves the grid.
extern std::uint64_t touchGridVersion;

// Files the sprite by the current bounds of all its volumes (or takes it out
// when it has none). Cheap when it stays in its cells.
void PlaceInTouchGrid(KSprite& sprite);
void RemoveFromTouchGrid(KSprite& sprite);

// Asks for what the sprite's own walk reads first (its script thread, the
// touch switches of its instance, the event's entry of its function table)
// from where the grid last saw them: all at once rather than one after another.
void FetchOwnAhead(const KSprite& sprite, std::int32_t functionSlot);

// The sprites of KEntityList other than this one whose volumes may touch
// this sprite's, in list order. False when the grid cannot narrow the walk
// (this sprite's own bounds are too large or not finite, or not filed).
bool TouchCandidates(const KSprite& sprite, std::vector<KSprite*>& out);

}  // namespace KEngine::sprite
