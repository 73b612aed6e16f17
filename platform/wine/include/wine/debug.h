// The host's debug channels: messages of four classes, each on a named channel and
// tagged with the writing function's name.
//
//   WINE_DEFAULT_DEBUG_CHANNEL(texmo);   // once per source file
//   ERR("could not lock %p\n", surface);
//
// Without a capture, "err" and "fixme" messages go to stderr as
// "err:texmo:function message"; "warn" and "trace" are dropped. A DebugCapture
// collects every message of every class while it lives (tests use it).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace wine {

enum class DebugClass { Fixme, Err, Warn, Trace };

struct DebugMessage {
  DebugClass cls;
  std::string channel;
  std::string function;
  std::string text;  // formatted, with its trailing newline if it had one
};

void dbg_log(DebugClass cls, const char* channel, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Collects messages while it lives; captures nest, the innermost one receives.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<DebugMessage> Messages() const;
  // Number of messages whose text equals `text` exactly (and, when given, whose
  // function and class match).
  int Count(std::string_view text, std::string_view function = {}, DebugClass cls = DebugClass::Err) const;
  void Clear();

 private:
  friend void Deliver(DebugMessage&&);
  DebugCapture* previous_;
  std::vector<DebugMessage> messages_;
};

}  // namespace wine

#define WINE_DEFAULT_DEBUG_CHANNEL(ch) [[maybe_unused]] static constexpr const char wine_debug_channel_[] = #ch

#define FIXME(...) ::wine::dbg_log(::wine::DebugClass::Fixme, wine_debug_channel_, __func__, __VA_ARGS__)
#define ERR(...) ::wine::dbg_log(::wine::DebugClass::Err, wine_debug_channel_, __func__, __VA_ARGS__)
#define WARN(...) ::wine::dbg_log(::wine::DebugClass::Warn, wine_debug_channel_, __func__, __VA_ARGS__)
// For a message that a helper writes on behalf of the named function.
#define ERR_FROM(function, ...) ::wine::dbg_log(::wine::DebugClass::Err, wine_debug_channel_, function, __VA_ARGS__)
// For a message on another channel than the file's own ("opengl").
#define ERR_ON(channel, ...) ::wine::dbg_log(::wine::DebugClass::Err, #channel, __func__, __VA_ARGS__)
#define TRACE(...) ::wine::dbg_log(::wine::DebugClass::Trace, wine_debug_channel_, __func__, __VA_ARGS__)
