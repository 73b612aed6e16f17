// The running program's own file, as the host names it: read once from the
// kernel by the loader stand-in and the process environment alike.
#pragma once
#include <string>

namespace win32::detail {

// The program's host path, or empty when the kernel does not tell.
std::string ProgramHostPath();
// The folder that holds it ("/" for the root), or empty.
std::string ProgramHostFolder();

}  // namespace win32::detail
