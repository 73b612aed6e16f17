#include "Prismel.h"

namespace prismel {

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

void Record(std::string op, std::initializer_list<double> args, std::string text) {
  TheJournal().calls.push_back({std::move(op), std::vector<double>(args), std::move(text)});
}

}  // namespace prismel

extern "C" __attribute__((visibility("default"))) prismel::Journal* PrismelJournal() {
  return &prismel::TheJournal();
}
