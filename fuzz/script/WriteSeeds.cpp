// Writes seeds of the loader fuzzer that the hand-made ones lack:
// large_frames.prg, functions with megabyte frames calling each other for
// ever, which once made a single input run for tens of seconds; and
// basic_natives.prg, a function that calls every basic native with
// immediate arguments and keeps the results.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kengine/script/Program.h"
#include "support/script/ProgramBuilder.h"

using namespace fixture::script;
using namespace KEngine::Script;

namespace {

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> LargeFrames() {
  ProgramBuilder b;
  ClassDesc t;
  t.name = "Deep";
  t.dataSize = 8;
  // Spin (1 MiB) calls Big (2 MiB) for ever: each call sets up a new chunk
  // of Big's size. Huge leaves no room for Big: the stack overflows.
  t.AddFunc("Spin", 0, b.code.Here(), 1u << 20);
  Label top = b.code.NewLabel();
  b.code.Bind(top);
  b.code.CallOwn(1);
  b.code.Jump(top);
  t.AddFunc("Big", 1, b.code.Here(), 2u << 20);
  b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
  b.code.Return(0);
  t.AddFunc("Huge", 2, b.code.Here(), (4u << 20) - 512);
  b.code.CallOwn(1);
  b.code.Return(0);
  b.AddClass(t);
  return b.Build();
}

std::vector<std::uint8_t> BasicNatives() {
  ProgramBuilder b;
  ClassDesc t;
  t.name = "Caller";
  t.dataSize = 16;
  t.AddFunc("CallAll", 0, b.code.Here(), 32);
  // Two arguments each: an int and a float (most natives take one or two).
  for (std::uint32_t index = 1; index <= kHighestBasicNative; ++index)
    b.code.CallNative(index, {Arg{Imm(static_cast<std::int32_t>(index) - 20)}, Arg{ImmF(0.25f * index)}}, Self(8));
  b.code.Return(0);
  b.AddClass(t);
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: script_loader_seeds <folder>\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  Write(folder / "large_frames.prg", LargeFrames());
  Write(folder / "basic_natives.prg", BasicNatives());
  return 0;
}
