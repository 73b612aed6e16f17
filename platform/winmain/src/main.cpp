// The process start of a Windows GUI program: WinMain receives the command
// line after the program name as one text, the arguments separated by spaces.
#include <string>

#include "crt/codepage.h"
#include "windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

namespace {
// The base address a Windows program is loaded at; it only identifies the module.
HINSTANCE const kProgramInstance = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x400000));
constexpr int kShowDefault = 10;
}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    // The host's arguments, in the code page the program reads them in.
    commandLine += crt::HostToCodePage(argv[i]);
  }
  return WinMain(kProgramInstance, nullptr, commandLine.data(), kShowDefault);
}
