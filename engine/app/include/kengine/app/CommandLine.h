// Splitting the command line in place into tokens: a token is a longest run of
// bytes 33 to 126; every other byte separates, and the byte that ends a token
// becomes 0. There is no quote handling.
#pragma once
#include "kengine/core/KArray.h"

namespace KEngine {

void SplitCommandLine(char* commandLine, KArray<char*>& tokens);

}  // namespace KEngine
