// Arguments for script calls made from native code, pushed in call order.
#include <cstring>

#include "ScriptMemory.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

namespace {

void Push(KThread* thread, const void* value, std::uint32_t size) {
  KScriptStack& stack = *thread->stack;
  // Reserve may open a new chunk that starts at the current top, so room is made before the offset
  // is read and turned into an address.
  stack.Reserve(size);
  std::uint32_t at = stack.Top();
  stack.Grow(size);
  std::memcpy(stack.At(at), value, size);
}

// A pointer without a script address becomes 0, which the callers push as null.
ScriptWord WordOf(const void* pointer) { return HasScriptAddress(pointer) ? ToScript(pointer) : 0; }

}  // namespace

void KThread::PushArgs(KThread* thread, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PushArgsV(thread, format, args);
  va_end(args);
}

void KThread::PushObject(KThread* thread, KThread* target) {
  ScriptWord v = target != nullptr ? WordOf(target->instance) : 0;
  // The count goes with the pushed word: when 0 is pushed, none is taken.
  if (v != 0) target->AddScriptReference();
  Push(thread, &v, 4);
}

void KThread::PushArgsV(KThread* thread, const char* format, va_list args) {
  for (const char* p = format; p != nullptr && *p != 0;) {
    if (*p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    // Any other character ends the parse quietly; values already pushed stay on the stack.
    if (*p != '%') return;
    switch (p[1]) {
      case 'b':
      case 'i': {
        std::int32_t v = va_arg(args, int);
        Push(thread, &v, 4);
        p += 2;
        break;
      }
      case 'f': {
        // A float passed through the ellipsis arrives as a double, while its stack slot takes 4
        // bytes.
        float v = static_cast<float>(va_arg(args, double));
        Push(thread, &v, 4);
        p += 2;
        break;
      }
      case 's':
      case 'p': {
        ScriptWord v = WordOf(va_arg(args, const void*));
        Push(thread, &v, 4);
        p += 2;
        break;
      }
      case 'o': {
        // The argument is the target's instance data, not its KThread.
        ScriptWord v = WordOf(va_arg(args, const void*));
        // A word that names no live thread goes as null.
        if (KThread* target = FromReference(v))
          target->AddScriptReference();
        else
          v = 0;
        Push(thread, &v, 4);
        p += 2;
        break;
      }
      case 'v': {
        int n = p[2] - '0';
        // The digit is checked before the argument is read: "%v3" takes one pointer and pushes 12
        // bytes, zeros when it is null.
        if (n < 2 || n > 4) return;
        const float* v = va_arg(args, const float*);
        float zero[4] = {0, 0, 0, 0};
        Push(thread, v != nullptr ? v : zero, 4u * static_cast<std::uint32_t>(n));
        p += 3;
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace KEngine::Script
