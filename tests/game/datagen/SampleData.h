// The generated data set, made once for the whole test program.
#pragma once
#include "fennicks/datagen/DataSet.h"

inline const fennicks::datagen::FileSet& SampleData() {
  static const fennicks::datagen::FileSet files = fennicks::datagen::MakeDataSet();
  return files;
}
