// The first sample level alone, from the main menu: the hero walks, jumps,
// collects, loses a life and reaches the goal; where it stands, the score and
// the camera after so many frames follow from the level's layout. Then the
// end-of-level screen and the world map.
#include <gtest/gtest.h>

#include "GameDriver.h"
#include "LevelRun.h"

namespace e2e {
namespace {

}  // namespace
}  // namespace e2e
