/*
 * Formats debug messages and routes them to the innermost active DebugCapture, or to stderr when
 * there is none. Captures form a stack linked through previous_, which their constructors and
 * destructors maintain. One lock guards the stack and the messages stored in it.
 */
#include "wine/debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace wine {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
DebugCapture* current = nullptr;  // guarded by Lock()

const char* ClassName(DebugClass cls) {
  switch (cls) {
    case DebugClass::Fixme: return "fixme";
    case DebugClass::Err: return "err";
    case DebugClass::Warn: return "warn";
    case DebugClass::Trace: return "trace";
  }
  return "?";
}

}  // namespace

void Deliver(DebugMessage&& message) {
  std::lock_guard guard(Lock());
  if (current != nullptr) {
    current->messages_.push_back(std::move(message));
    return;
  }
  // Without a capture, warnings and traces are dropped.
  if (message.cls == DebugClass::Err || message.cls == DebugClass::Fixme) {
    std::fprintf(stderr, "%s:%s:%s %s", ClassName(message.cls), message.channel.c_str(),
                 message.function.c_str(), message.text.c_str());
  }
}

void dbg_log(DebugClass cls, const char* channel, const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The text is formatted twice, first to measure and then to write, and the first pass uses up
  // its argument list, so the second needs a copy.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    // One extra byte for the terminator, trimmed off afterwards: a length of 2 gives a buffer of 3
    // and then a string of 2.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  Deliver(DebugMessage{cls, channel ? channel : "", function ? function : "", std::move(text)});
}

DebugCapture::DebugCapture() {
  std::lock_guard guard(Lock());
  previous_ = current;
  current = this;
}

DebugCapture::~DebugCapture() {
  std::lock_guard guard(Lock());
  // Captures end in reverse order of their start; unlink wherever this one sits.
  if (current == this) {
    current = previous_;
  } else {
    // A capture that is not the innermost is cut out of the chain, so no later one keeps a pointer
    // to it.
    for (DebugCapture* c = current; c != nullptr; c = c->previous_) {
      if (c->previous_ == this) {
        c->previous_ = previous_;
        break;
      }
    }
  }
}

std::vector<DebugMessage> DebugCapture::Messages() const {
  std::lock_guard guard(Lock());
  return messages_;
}

int DebugCapture::Count(std::string_view text, std::string_view function, DebugClass cls) const {
  std::lock_guard guard(Lock());
  int n = 0;
  for (const DebugMessage& m : messages_) {
    // The text must match in full, not as a substring; an empty function name matches every
    // function.
    if (m.text == text && m.cls == cls && (function.empty() || m.function == function)) ++n;
  }
  return n;
}

void DebugCapture::Clear() {
  std::lock_guard guard(Lock());
  messages_.clear();
}

}  // namespace wine
