#include "Prismel.h"

namespace prismel {
namespace {

bool recording = false;

}  // namespace

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

void Record(std::string_view op, std::initializer_list<double> args, std::string_view text) {
  if (!recording) return;
  TheJournal().calls.push_back({std::string(op), std::vector<double>(args), std::string(text)});
}

}  // namespace prismel

// Asking for the journal is what starts the recording: a test that reads the
// calls asks for it before making them.
extern "C" __attribute__((visibility("default"))) prismel::Journal* PrismelJournal() {
  prismel::recording = true;
  return &prismel::TheJournal();
}
