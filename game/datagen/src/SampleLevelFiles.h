// The sample levels, the world map level, the prefabs and the level art.
#pragma once
#include "fennicks/datagen/DataSet.h"

namespace fennicks::datagen {

void AddSampleLevels(FileSet& files);

}  // namespace fennicks::datagen
