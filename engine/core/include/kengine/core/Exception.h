// The engine's exception: one message, where + ": " + what (or the non-empty one).
#pragma once
#include "kengine/core/KString.h"

namespace KEngine {

class Exception {
 public:
  Exception(const char* where, const char* what);
  virtual ~Exception() = default;
  virtual KString GetMessage() const { return message; }

  KString message;
};

}  // namespace KEngine
