// fennicks_datagen <folder>: writes the sample data set there.
#include <cstdio>
#include <exception>

#include "fennicks/datagen/DataSet.h"

// Exits with 0 when the set is written, 1 when an exception stops it and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    // The whole set is made in memory first, so a failure here comes before WriteDataSet is given
    // the folder.
    const fennicks::datagen::FileSet files = fennicks::datagen::MakeDataSet();
    fennicks::datagen::WriteDataSet(argv[1], files);
    std::printf("Wrote %zu data files and %s to %s\n", files.size(), fennicks::datagen::kPakName, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fennicks_datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
