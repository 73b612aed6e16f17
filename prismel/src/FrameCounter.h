// The number of frames drawn so far, for a program that watches the game
// from outside (a benchmark reading the frame rate of a running game): where
// PRISMEL_FRAME_COUNTER names a file, the count is kept in its first eight
// bytes, a native 64-bit integer in memory shared with the file, so that
// counting costs no system call. Without the variable nothing is counted.
#pragma once
#include <cstdint>

namespace prismel {

class FrameCounter {
 public:
  FrameCounter();
  ~FrameCounter();
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  void Count();

 private:
  std::uint64_t* shared_ = nullptr;
};

}  // namespace prismel
