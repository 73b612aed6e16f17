// The interpreter: operands are resolved to locations once per instruction
// and every opcode works on those locations. The program was verified when it
// loaded (opcodes, modes, jump targets, static offsets, native indexes), so
// dispatch checks only what depends on run-time values.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "HostCode.h"
#include "ProgramVerifier.h"
#include "ScriptMemory.h"
#include "StepBudget.h"
#include "kengine/core/Log.h"
#include "kengine/script/Opcodes.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

#if KSCRIPT_STEP_BUDGET
std::int64_t stepBudget = std::numeric_limits<std::int64_t>::max();

void SpendSteps(std::int64_t steps) {
  if (stepBudget < steps) {
    stepBudget = 0;
    ThrowVM("Step budget spent");
  }
  stepBudget -= steps;
}
#endif

namespace {

constexpr std::size_t kStep = kInstructionSize;
// Nested RunVM calls (object calls, natives calling back) use the host stack.
constexpr int kMaxNesting = 200;
int nesting = 0;

#if KSCRIPT_STEP_BUDGET
#define VM_SPEND(steps) SpendSteps(steps)
#else
#define VM_SPEND(steps) static_cast<void>(0)
#endif

// Longest string that concatenation may make, as for arrays.
constexpr std::size_t kMaxStringBytes = 256u << 20;

struct NestingGuard {
  NestingGuard() {
    if (++nesting > kMaxNesting) {
      --nesting;
      ThrowVM("Calls nested too deeply");
    }
  }
  ~NestingGuard() { --nesting; }
};

inline std::int32_t I(const std::byte* p) { return LoadWord<std::int32_t>(p); }
inline std::uint32_t U(const std::byte* p) { return LoadWord<std::uint32_t>(p); }
inline void SetI(std::byte* p, std::int32_t v) { StoreWord(p, v); }
inline void SetU(std::byte* p, std::uint32_t v) { StoreWord(p, v); }
// Script words go through general registers, floats too: Move and the integer
// operations carry them there. A store reaches the next load of the same word
// quickly only within one register file; a float stored from a vector
// register and loaded into a general one (or the reverse) adds a third to a
// chain of float operations through the frame. Which one the compiler picks
// would otherwise hang on the order it evaluates a handler in.
inline float F(const std::byte* p) {
  std::uint32_t bits = U(p);
  asm("" : "+r"(bits));
  return std::bit_cast<float>(bits);
}
inline void SetF(std::byte* p, float v) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  asm("" : "+r"(bits));
  SetU(p, bits);
}
inline void SetB(std::byte* p, bool v) { StoreWord<std::int32_t>(p, v ? 1 : 0); }

// What operand resolution needs, kept in locals of RunVM so that the stores
// into script memory (which may alias anything) do not force reloads. The
// stack window is refreshed after every instruction that moves the stack or
// the frame.
//
// Every base resolves the same way: rel = field - lo[base], valid when
// rel <= span[base], location = origin[base] + rel. Global and instance data
// operands were bounded by the verifier (span all ones); frame and top
// operands are checked against the current chunk's used bytes, the rest of the
// stack is walked.
struct Context {
  KThread* t;
  const std::byte* codeBegin;
  const std::byte* codeEnd;
  std::byte* arena;
  std::byte* origin[8];
  std::uint32_t lo[8];
  std::uint32_t span[8];
  std::byte* chunk;     // data of the current stack chunk
  std::uint32_t used;   // its used bytes
  std::uint32_t capacity;
  ScriptWord chunkScript;  // the script address of its data
  std::uint32_t chunkBase;
  std::uint32_t frameRel;  // frame base minus the chunk's start offset (may wrap)

  void SetBase(unsigned base, std::byte* at) {
    origin[base] = at;
    lo[base] = 0;
    span[base] = 0xFFFFFFFFu;
  }
  // A bounded instance data operand of the base's width fits when its field
  // is at most size - width. A window cannot be empty: on an instance smaller
  // than the width it admits only field 0x80000000 (past every class), and
  // that one lands in a sink.
  void SetBounded(OperandBase base, std::byte* at, std::uint32_t size) {
    alignas(16) static std::byte sink[16];
    std::uint32_t width = BoundedSelfWidth(base);
    origin[base] = size >= width ? at : sink;
    lo[base] = size >= width ? 0 : 0x80000000u;
    span[base] = size >= width ? size - width : 0;
  }

  [[gnu::always_inline]] void Sync() {
    // A stack without chunks reads as an empty chunk of its own.
    alignas(16) static std::byte empty[32];
    KScriptStack::Window w = t->stack->Current();
    chunk = w.data != nullptr ? w.data : empty;
    used = w.data != nullptr ? w.used : 0;
    capacity = w.data != nullptr ? w.capacity : 0;
    chunkScript = w.data != nullptr ? static_cast<ScriptWord>(w.data - arena) : 0;
    chunkBase = w.base;
    frameRel = t->frameBase - w.base;
    origin[BaseFrame] = chunk;
    lo[BaseFrame] = 0u - frameRel;
    span[BaseFrame] = used;
    SyncTop();
  }
  // After the top moved inside the current chunk.
  [[gnu::always_inline]] void SyncTop() {
    origin[BaseTop] = chunk;
    lo[BaseTop] = 0u - used;
    span[BaseTop] = used;
    span[BaseFrame] = used;
  }
};

[[noreturn]] void BadStack() { ThrowVM("Stack operand out of range"); }
[[noreturn, gnu::noinline]] void BadInstance() { ThrowVM("Instance data operand out of range"); }

// Takes no reference to the context: its address must not escape, or every
// store into script memory would force its fields to be reloaded.
[[gnu::noinline]] std::byte* StackSlow(const KScriptStack* stack, std::uint32_t offset) {
  std::byte* p = stack->At(offset);
  if (p == nullptr) BadStack();
  return p;
}

// Bytes an indirect operand reaches at the address it holds, by opcode and
// operand: the operand's width, at least one word (an address taken through
// a word must name script memory too).
constexpr auto kIndirectWidth = [] {
  std::array<std::array<std::uint8_t, 3>, 256> widths{};
  for (unsigned op = 0; op < kOpCount; ++op)
    for (int k = 0; k < 3; ++k)
      widths[op][k] = static_cast<std::uint8_t>(std::max<int>(kOpInfo[op].width[k], 4));
  return widths;
}();

[[gnu::noinline]] [[noreturn]] void BadIndirect(ScriptWord word, bool intoCode) {
  ThrowVM(word == 0 ? "Access through a null address" : intoCode ? "Write into the code" : "Access outside script memory");
}

// The host record of the instruction at ip; hostDelta is hostCode minus the
// code, kept in a local of RunVM (stores into script memory do not reload it).
inline const std::uint8_t* HostRecord(const std::byte* ip, std::uintptr_t hostDelta) {
  return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(ip) + hostDelta);
}

// Follows the word at p: it must name script-visible memory (instance data,
// stack, array elements, the code) for the operand's whole width, and a
// destination never lies in the code, which was verified as it stands.
template <int k>
[[gnu::always_inline]] inline std::byte* Indirect(const Context& c, const std::byte* ip, const std::byte* p) {
  ScriptWord word = U(p);
  // Below the top of the current chunk (a result pointer into the caller's
  // frame, most often): stack data, visible for any width up to the slack.
  static_assert(KScriptStack::Chunk::kSlack >= 16);
  if (std::uint32_t rel = word - c.chunkScript; rel < c.used) [[likely]]
    return c.chunk + rel;
  if (!IsScriptVisible(word, kIndirectWidth[static_cast<std::uint8_t>(ip[0])][k])) [[unlikely]]
    BadIndirect(word, false);
  std::byte* q = ToHostFrom(c.arena, word);
  if (k == 0 && q >= c.codeBegin && q < c.codeEnd + kStep) [[unlikely]]
    BadIndirect(word, true);
  return q;
}

// Resolves operand k (0 X, 1 Y, 2 Z) of the instruction at ip. The X operand
// of an instruction that writes it is never immediate (verified at load).
template <int k, bool written = false>
[[gnu::always_inline]] inline std::byte* Resolve(const Context& c, const std::byte* ip, std::uintptr_t hostDelta) {
  std::uint8_t mode = HostRecord(ip, hostDelta)[kModeOffset + k];
  const std::byte* fieldAt = ip + kFieldOffset + 4 * k;
  if (!written && (mode & 3) == KindImmediate) return const_cast<std::byte*>(fieldAt);
  std::uint32_t field = U(fieldAt);
  unsigned base = (mode >> 2) & 7;
  std::uint32_t rel = field - c.lo[base];
  std::byte* p;
  if (rel <= c.span[base]) [[likely]] {
    p = c.origin[base] + rel;
  } else {
    // Outside the current chunk the stack is walked; outside its window a
    // bounded instance data operand faults.
    if (base != BaseFrame && base != BaseTop) [[unlikely]]
      BadInstance();
    std::uint32_t start = base == BaseFrame ? c.chunkBase + c.frameRel : c.chunkBase + c.used;
    p = StackSlow(c.t->stack, start + field);
  }
  if ((mode & 3) == KindIndirect) [[unlikely]]
    p = Indirect<k>(c, ip, p);
  return p;
}

// A direct frame operand k, as Resolve finds it (the host form knows its mode).
template <int k>
[[gnu::always_inline]] inline std::byte* FrameAt(const Context& c, const std::byte* ip) {
  std::uint32_t field = U(ip + kFieldOffset + 4 * k);
  std::uint32_t rel = field - c.lo[BaseFrame];
  if (rel <= c.used) [[likely]]
    return c.chunk + rel;
  return StackSlow(c.t->stack, c.chunkBase + c.frameRel + field);
}

// A direct stack top operand k, as Resolve finds it.
template <int k>
[[gnu::always_inline]] inline std::byte* TopAt(const Context& c, const std::byte* ip) {
  std::uint32_t field = U(ip + kFieldOffset + 4 * k);
  std::uint32_t rel = field + c.used;
  if (rel <= c.used) [[likely]]
    return c.chunk + rel;
  return StackSlow(c.t->stack, c.chunkBase + c.used + field);
}

// Whether two instructions have the same X operand (mode and field).
inline bool SameX(const std::byte* a, const std::byte* b) {
  return a[kModeOffset] == b[kModeOffset] && std::memcmp(a + kFieldOffset, b + kFieldOffset, 4) == 0;
}

#define OPX Resolve<0>(c, ip, hostDelta)
#define OPW Resolve<0, true>(c, ip, hostDelta)
#define OPY Resolve<1>(c, ip, hostDelta)
#define OPZ Resolve<2>(c, ip, hostDelta)

void DivisionFault() {
  static bool logged = false;
  if (!logged) {
    logged = true;
    Log("KThread::RunVM(): Integer division by zero or overflow; the result is 0.\n");
  }
}

template <int N, class Fn>
inline void VecBinary(std::byte* x, const std::byte* y, const std::byte* z, Fn fn) {
  float a[N], b[N];
  std::memcpy(a, y, sizeof a);
  std::memcpy(b, z, sizeof b);
  for (int i = 0; i < N; ++i) a[i] = fn(a[i], b[i]);
  std::memcpy(x, a, sizeof a);
}
template <int N, class Fn>
inline void VecScalarRight(std::byte* x, const std::byte* y, const std::byte* z, Fn fn) {
  float a[N];
  std::memcpy(a, y, sizeof a);
  float s = F(z);
  for (int i = 0; i < N; ++i) a[i] = fn(a[i], s);
  std::memcpy(x, a, sizeof a);
}
template <int N, class Fn>
inline void VecScalarLeft(std::byte* x, const std::byte* y, const std::byte* z, Fn fn) {
  float b[N];
  std::memcpy(b, z, sizeof b);
  float s = F(y);
  for (int i = 0; i < N; ++i) b[i] = fn(s, b[i]);
  std::memcpy(x, b, sizeof b);
}
template <int N>
inline void VecNeg(std::byte* x, const std::byte* y) {
  float a[N];
  std::memcpy(a, y, sizeof a);
  for (int i = 0; i < N; ++i) a[i] = -a[i];
  std::memcpy(x, a, sizeof a);
}
template <int N>
inline float VecDot(const std::byte* y, const std::byte* z) {
  float a[N], b[N];
  std::memcpy(a, y, sizeof a);
  std::memcpy(b, z, sizeof b);
  float sum = 0;
  for (int i = 0; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

const KFunction* TableFunction(const std::vector<const KFunction*>& table, std::uint32_t slot) {
  if (slot >= table.size() || table[slot] == nullptr) ThrowVM("Call of an undefined function slot");
  return table[slot];
}

inline std::uint32_t IndexOf(const std::byte* ip) {
  return static_cast<std::uint32_t>((ip - program.code) / static_cast<std::ptrdiff_t>(kStep));
}

const KString& StringOperand(const std::byte* at) {
  static const KString empty;
  const KString* s = StringHolder(U(at));
  return s != nullptr ? *s : empty;
}

KString& TargetString(const std::byte* at) {
  KString* s = StringHolder(U(at));
  if (s == nullptr) ThrowVM("String operation on a null string");
  return *s;
}

// The frame operations, inlined into the interpreter's call and return.
[[gnu::always_inline]] inline void EnterFrame(KThread* t, std::uint32_t frameSize, std::uint32_t entry,
                                              bool fromNative) {
  // The header keeps the caller's instruction (index + 1, 0 for none) with the
  // fromNative mark in its top bit, so the mark is kept at any depth.
  std::uint32_t caller = t->ip != nullptr ? IndexOf(t->ip) + 1 : 0;
  if (fromNative) caller |= 0x80000000u;
  KScriptStack* stack = t->stack;
  std::uint32_t base = stack->Top();
  SpendSetUpBytes(frameSize);
  stack->Reserve(frameSize);
  stack->Grow(frameSize);
  std::byte* header = stack->At(base);
  SetU(header, caller);
  SetU(header + 4, t->frameBase);
  t->frameBase = base;
  ++t->depth;
  t->ip = program.Instruction(entry);
}

[[gnu::always_inline]] inline bool LeaveFrame(KThread* t, std::uint32_t argumentBytes) {
  KScriptStack* stack = t->stack;
  std::byte* header = stack->At(t->frameBase);
  if (header == nullptr) ThrowVM("Frame out of range");
  std::uint32_t caller = U(header);
  std::uint32_t previousBase = U(header + 4);
  stack->Pop(stack->Top() - t->frameBase);
  std::uint32_t index = caller & 0x7FFFFFFFu;
  // Script code can write into a frame header: take back only what is sound.
  if (index > program.instructionCount || previousBase > t->frameBase) ThrowVM("Corrupt call frame");
  t->ip = index != 0 ? program.Instruction(index - 1) : nullptr;
  t->frameBase = previousBase;
  stack->Pop(argumentBytes);
  if (t->depth > 0) --t->depth;
  return (caller & 0x80000000u) != 0;
}

// EnterFrame for a frame that fits the current chunk, without leaving the
// window; `call` is the calling instruction. Returns the function's entry.
[[gnu::always_inline]] inline const std::byte* EnterInChunk(Context& c, const std::byte* call, const KFunction* f) {
  KThread* t = c.t;
  KScriptStack* s = t->stack;
  std::uint32_t at = c.used;
  SpendSetUpBytes(f->frameSize);
  KScriptStack::ZeroRoom(c.chunk + at, f->frameSize);
  std::byte* header = c.chunk + at;
  SetU(header, static_cast<std::uint32_t>((call - c.codeBegin) / static_cast<std::ptrdiff_t>(kStep)) + 1);
  SetU(header + 4, t->frameBase);
  t->frameBase = s->Top();
  c.used = at + f->frameSize;
  s->SetUsedInChunk(c.used);
  ++t->depth;
  const std::byte* entry = c.codeBegin + std::size_t{f->entry} * kStep;
  t->ip = entry;
  c.frameRel = at;
  c.lo[BaseFrame] = 0u - at;
  c.SyncTop();
  return entry;
}

// A helper of its own: handlers hold no values with destructors, since the
// threaded dispatch jumps out of their scopes.
void Concatenate(std::byte* x, const std::byte* y, const std::byte* z) {
  const KString& a = StringOperand(y);
  const KString& b = StringOperand(z);
  std::size_t length = std::size_t{a.Length()} + b.Length();
  if (length > kMaxStringBytes) ThrowVM("String too long");
  VM_SPEND(static_cast<std::int64_t>(length >> 16));
  try {
    KString joined = KString::Concat(a, b);
    TargetString(x).Assign(joined);
  } catch (const std::bad_alloc&) {
    ThrowVM("Out of script memory");
  }
}

}  // namespace

void KThread::PushFrame(std::uint32_t frameSize, std::uint32_t entry, bool fromNative) {
  EnterFrame(this, frameSize, entry, fromNative);
}

bool KThread::PopFrame(std::uint32_t argumentBytes) { return LeaveFrame(this, argumentBytes); }

void KThread::CallOnObject(KThread* target, std::uint32_t frameSize, std::uint32_t entry,
                           KScriptStack* callerStack) {
  struct StackSwap {
    KThread* target;
    KScriptStack* saved;
    ~StackSwap() { target->stack = saved; }
  } swap{target, target->stack};
  target->stack = callerStack;
  target->PushFrame(frameSize, entry, true);
  RunVM(target, false);
}

bool KThread::CallFunction(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= functionTable.size() || functionTable[slot] == nullptr)
    return false;
  const KFunction* f = functionTable[slot];
  PushFrame(f->frameSize, f->entry, false);
  RunVM(this, true);
  return true;
}

void KThread::RunVM(KThread* t, bool runOne) {
  if (t->ip == nullptr || t->suspended) return;
  KThread* programThread = program.programThread.Get();
  // While the program thread is being built (its constructor runs) it is the one running.
  if (programThread == nullptr && t->cls->index == 0) programThread = t;
  if (programThread == nullptr) ThrowVM("No program thread");
  std::byte* globals = programThread->instance;
  NestingGuard guard;
  Context c{};
  c.t = t;
  c.codeBegin = program.code;
  c.codeEnd = program.code + std::size_t{program.instructionCount} * kStep;
  c.arena = ScriptBase();
  const std::uintptr_t hostDelta =
      reinterpret_cast<std::uintptr_t>(program.hostCode.data()) - reinterpret_cast<std::uintptr_t>(c.codeBegin);
  // Every base is set here: global and self, the bounded ones, frame and top by Sync.
  static_assert(kBoundedSelf4 == 0 && BaseGlobal == 1 && BaseSelf == 2 && BaseFrame == 3 && BaseTop == 4 &&
                kBoundedSelf8 == 5 && kBoundedSelf12 == 6 && kBoundedSelf16 == 7);
  c.SetBase(BaseGlobal, globals);
  c.SetBase(BaseSelf, t->instance);
  for (OperandBase b : {kBoundedSelf4, kBoundedSelf8, kBoundedSelf12, kBoundedSelf16})
    c.SetBounded(b, t->instance, t->instanceSize);
  c.Sync();
  const std::byte* ip = t->ip;
  std::uint32_t nested = 0;

  // Threaded dispatch on the host-side opcodes: every handler ends in its own
  // indirect jump, which predicts far better than one shared switch.
  static const void* kDispatch[256];
  if (kDispatch[0xFF] == nullptr) [[unlikely]] {
    for (const void*& at : kDispatch) at = &&L_Unknown;
#define KSCRIPT_LABEL(name, value, mnemonic, wx, wy, wz) kDispatch[value] = &&L_##name;
    KSCRIPT_OPCODES(KSCRIPT_LABEL)
#undef KSCRIPT_LABEL
#define KSCRIPT_LABEL(op)                         \
  kDispatch[Host_##op##_FF] = &&L_Host_##op##_FF;   \
  kDispatch[Host_##op##_FI] = &&L_Host_##op##_FI;   \
  kDispatch[Host_##op##_IF] = &&L_Host_##op##_IF;   \
  kDispatch[Host_##op##_RFF] = &&L_Host_##op##_RFF; \
  kDispatch[Host_##op##_RFI] = &&L_Host_##op##_RFI; \
  kDispatch[Host_##op##_RIF] = &&L_Host_##op##_RIF;
    KSCRIPT_HOST_BINARY(KSCRIPT_LABEL)
#undef KSCRIPT_LABEL
#define KSCRIPT_LABEL(op)                               \
  kDispatch[Host_##op##_FF_JF] = &&L_Host_##op##_FF_JF; \
  kDispatch[Host_##op##_FI_JF] = &&L_Host_##op##_FI_JF; \
  kDispatch[Host_##op##_IF_JF] = &&L_Host_##op##_IF_JF; \
  kDispatch[Host_##op##_FF_JT] = &&L_Host_##op##_FF_JT; \
  kDispatch[Host_##op##_FI_JT] = &&L_Host_##op##_FI_JT; \
  kDispatch[Host_##op##_IF_JT] = &&L_Host_##op##_IF_JT;
    KSCRIPT_HOST_COMPARE(KSCRIPT_LABEL)
#undef KSCRIPT_LABEL
    kDispatch[Host_Move_F] = &&L_Host_Move_F;
    kDispatch[Host_Move_I] = &&L_Host_Move_I;
    kDispatch[Host_Move_RF] = &&L_Host_Move_RF;
    kDispatch[Host_Move_RI] = &&L_Host_Move_RI;
    kDispatch[Host_CallOwn_Sequence] = &&L_Host_Call_Sequence;
    kDispatch[Host_CallGlobal_Sequence] = &&L_Host_Call_Sequence;
    kDispatch[Host_Move_TF] = &&L_Host_Move_TF;
    kDispatch[Host_Move_TI] = &&L_Host_Move_TI;
    kDispatch[Host_AddressOf_TF] = &&L_Host_AddressOf_TF;
  }
#define VM_DISPATCH goto* kDispatch[HostRecord(ip, hostDelta)[0]]
#define VM_NEXT       \
  do {                \
    ip += kStep;      \
    VM_DISPATCH;      \
  } while (0)

  // A comparison whose result a conditional jump tests next (the same
  // direct location) takes the jump at once; the result is stored all the same.
#define VM_COMPARE(expr)                                                                                  \
  do {                                                                                                    \
    std::byte* x;                                                                                         \
    bool v;                                                                                               \
    SetB(x = OPW, v = (expr));                                                                            \
    const std::byte* next = ip + kStep;                                                                   \
    auto nextOp = static_cast<Op>(next[0]);                                                               \
    if ((nextOp == Op::JumpIfFalse || nextOp == Op::JumpIfTrue) && SameX(ip, next) &&                     \
        (static_cast<std::uint8_t>(ip[kModeOffset]) & 3) != KindImmediate &&                             \
        (static_cast<std::uint8_t>(ip[kModeOffset]) & 3) != KindIndirect) {                              \
      ip = next;                                                                                          \
      if (v == (nextOp == Op::JumpIfTrue)) {                                                              \
        VM_SPEND(1);                                                                                      \
        ip += static_cast<std::ptrdiff_t>(I(ip + kFieldOffset + 4)) * static_cast<std::ptrdiff_t>(kStep); \
        VM_DISPATCH;                                                                                      \
      }                                                                                                   \
    }                                                                                                     \
    VM_NEXT;                                                                                              \
  } while (0)

  // Every operand's location first, then the values: a value loaded before a
  // location that may take the stack walk's call would have to outlive it.
#define VM_LOCATIONS(X, Y, Z) \
  const std::byte* y = Y;     \
  const std::byte* z = Z;     \
  std::byte* x = X
#define VM_FLOAT_BINARY(expr)       \
  do {                              \
    VM_LOCATIONS(OPW, OPY, OPZ);    \
    SetF(x, expr);                  \
    VM_NEXT;                        \
  } while (0)

  VM_DISPATCH;
  {
      L_Nop:
      L_Nop2:
        VM_NEXT;
      L_Move: {
        std::byte* x = OPX;
        std::memmove(x, OPY, 4);
        VM_NEXT;
      }
      L_IAdd: SetI(OPW, static_cast<std::int32_t>(U(OPY) + U(OPZ))); VM_NEXT;
      L_ISub: SetI(OPW, static_cast<std::int32_t>(U(OPY) - U(OPZ))); VM_NEXT;
      L_IMul: SetI(OPW, static_cast<std::int32_t>(U(OPY) * U(OPZ))); VM_NEXT;
      L_IDiv:
      L_IRem: {
        std::int32_t y = I(OPY), z = I(OPZ), r = 0;
        if (z == 0 || (z == -1 && y == std::numeric_limits<std::int32_t>::min()))
          DivisionFault();
        else
          r = static_cast<Op>(ip[0]) == Op::IDiv ? y / z : y % z;
        SetI(OPW, r);
        VM_NEXT;
      }
      L_INeg: SetI(OPW, static_cast<std::int32_t>(0u - U(OPY))); VM_NEXT;
      L_IEq: VM_COMPARE(I(OPY) == I(OPZ));
      L_INe: VM_COMPARE(I(OPY) != I(OPZ));
      L_IGt: VM_COMPARE(I(OPY) > I(OPZ));
      L_ILt: VM_COMPARE(I(OPY) < I(OPZ));
      L_IGe: VM_COMPARE(I(OPY) >= I(OPZ));
      L_ILe: VM_COMPARE(I(OPY) <= I(OPZ));
      L_LAnd: SetB(OPW, I(OPY) != 0 && I(OPZ) != 0); VM_NEXT;
      L_LXor: SetB(OPW, (I(OPY) != 0) != (I(OPZ) != 0)); VM_NEXT;
      L_LOr: SetB(OPW, I(OPY) != 0 || I(OPZ) != 0); VM_NEXT;
      L_LNot: SetB(OPW, I(OPY) == 0); VM_NEXT;
      L_BAnd: SetU(OPW, U(OPY) & U(OPZ)); VM_NEXT;
      L_BXor: SetU(OPW, U(OPY) ^ U(OPZ)); VM_NEXT;
      L_BOr: SetU(OPW, U(OPY) | U(OPZ)); VM_NEXT;
      L_BNot: SetU(OPW, ~U(OPY)); VM_NEXT;
      L_Shr: SetI(OPW, I(OPY) >> (U(OPZ) & 31)); VM_NEXT;
      L_Shl: SetU(OPW, U(OPY) << (U(OPZ) & 31)); VM_NEXT;
      L_FAdd: VM_FLOAT_BINARY(F(y) + F(z));
      L_FSub: VM_FLOAT_BINARY(F(y) - F(z));
      L_FMul: VM_FLOAT_BINARY(F(y) * F(z));
      L_FDiv: VM_FLOAT_BINARY(F(y) / F(z));
      L_FNeg: SetF(OPW, -F(OPY)); VM_NEXT;
      L_FEq: VM_COMPARE(F(OPY) == F(OPZ));
      L_FNe: VM_COMPARE(F(OPY) != F(OPZ));
      L_FGt: VM_COMPARE(F(OPY) > F(OPZ));
      L_FLt: VM_COMPARE(F(OPY) < F(OPZ));
      L_FGe: VM_COMPARE(F(OPY) >= F(OPZ));
      L_FLe: VM_COMPARE(F(OPY) <= F(OPZ));
      L_FToI: {
        // Out-of-range values (and NaN) convert as the x86 instruction does.
        float y = F(OPY);
        std::int32_t r = std::numeric_limits<std::int32_t>::min();
        if (y > -2147483904.0f && y < 2147483648.0f) r = static_cast<std::int32_t>(y);
        SetI(OPW, r);
        VM_NEXT;
      }
      L_IToF: SetF(OPW, static_cast<float>(I(OPY))); VM_NEXT;

      L_V2Move: {
        std::byte* x = OPX;
        std::memmove(x, OPY, 8);
        VM_NEXT;
      }
      L_V3Move: {
        std::byte* x = OPX;
        std::memmove(x, OPY, 12);
        VM_NEXT;
      }
      L_V4Move: {
        std::byte* x = OPX;
        std::memmove(x, OPY, 16);
        VM_NEXT;
      }
#define VM_CASE(name) L_##name
#define KSCRIPT_VEC_OPS(N, Add, Sub, Mul, Div, Neg, AddS, MulS, SubS, SSub, DivS, SDiv, Dot)            \
  VM_CASE(Add): VecBinary<N>(OPX, OPY, OPZ, [](float a, float b) { return a + b; }); VM_NEXT;             \
  VM_CASE(Sub): VecBinary<N>(OPX, OPY, OPZ, [](float a, float b) { return a - b; }); VM_NEXT;             \
  VM_CASE(Mul): VecBinary<N>(OPX, OPY, OPZ, [](float a, float b) { return a * b; }); VM_NEXT;             \
  VM_CASE(Div): VecBinary<N>(OPX, OPY, OPZ, [](float a, float b) { return a / b; }); VM_NEXT;             \
  VM_CASE(Neg): VecNeg<N>(OPX, OPY); VM_NEXT;                                                             \
  VM_CASE(AddS): VecScalarRight<N>(OPX, OPY, OPZ, [](float a, float s) { return a + s; }); VM_NEXT;       \
  VM_CASE(MulS): VecScalarRight<N>(OPX, OPY, OPZ, [](float a, float s) { return a * s; }); VM_NEXT;       \
  VM_CASE(SubS): VecScalarRight<N>(OPX, OPY, OPZ, [](float a, float s) { return a - s; }); VM_NEXT;       \
  VM_CASE(SSub): VecScalarLeft<N>(OPX, OPY, OPZ, [](float s, float b) { return s - b; }); VM_NEXT;        \
  VM_CASE(DivS): VecScalarRight<N>(OPX, OPY, OPZ, [](float a, float s) { return a / s; }); VM_NEXT;       \
  VM_CASE(SDiv): VecScalarLeft<N>(OPX, OPY, OPZ, [](float s, float b) { return s / b; }); VM_NEXT;        \
  VM_CASE(Dot): SetF(OPW, VecDot<N>(OPY, OPZ)); VM_NEXT;
        KSCRIPT_VEC_OPS(2, V2Add, V2Sub, V2Mul, V2Div, V2Neg, V2AddS, V2MulS, V2SubS, V2SSub, V2DivS, V2SDiv, V2Dot)
        KSCRIPT_VEC_OPS(3, V3Add, V3Sub, V3Mul, V3Div, V3Neg, V3AddS, V3MulS, V3SubS, V3SSub, V3DivS, V3SDiv, V3Dot)
        KSCRIPT_VEC_OPS(4, V4Add, V4Sub, V4Mul, V4Div, V4Neg, V4AddS, V4MulS, V4SubS, V4SSub, V4DivS, V4SDiv, V4Dot)
#undef KSCRIPT_VEC_OPS
#undef VM_CASE
      L_V3Cross: {
        float b[3], d[3];
        std::memcpy(b, OPY, sizeof b);
        std::memcpy(d, OPZ, sizeof d);
        float r[3] = {b[1] * d[2] - b[2] * d[1], b[2] * d[0] - b[0] * d[2], b[0] * d[1] - b[1] * d[0]};
        std::memcpy(OPX, r, sizeof r);
        VM_NEXT;
      }

      L_NewString: SetU(OPW, NewStringHolder()); VM_NEXT;
      L_DeleteString: {
        // The location is cleared as well: a freed holder is never used again.
        std::byte* x = OPX;
        DeleteStringHolder(U(x));
        SetU(x, 0);
        VM_NEXT;
      }
      L_StringAssign: {
        KString& target = TargetString(OPX);
        if ((static_cast<std::uint8_t>(ip[kModeOffset + 1]) & 3) == KindImmediate)
          target.Assign(program.strings[U(ip + kFieldOffset + 4)]);
        else
          target.Assign(StringOperand(OPY));
        VM_NEXT;
      }
      L_StringConcat:
        Concatenate(OPX, OPY, OPZ);
        VM_NEXT;
      L_StringEq: SetB(OPW, KString::Equals(StringOperand(OPY), StringOperand(OPZ))); VM_NEXT;
      L_StringNe: SetB(OPW, KString::NotEquals(StringOperand(OPY), StringOperand(OPZ))); VM_NEXT;
      L_ArrayLength: {
        const std::byte* y = OPY;
        if (!IsScriptArray(y)) ThrowVM("Invalid array");
        SetU(OPW, ScriptArrayCount(y));
        VM_NEXT;
      }
      L_ArrayResize: {
        std::int32_t n = I(OPY), size = I(OPZ);
        VM_SPEND(n > 0 && size > 0 ? (std::int64_t{n} * size) >> 16 : 0);
        if (!ResizeScriptArray(OPX, n, size)) ThrowVM("Array resize refused");
        VM_NEXT;
      }

      L_RefToBool: SetB(OPW, U(OPY) != 0); VM_NEXT;
      L_SetNull: SetU(OPW, 0); VM_NEXT;
      L_ReleaseRef: {
        std::byte* x = OPX;
        ScriptWord old = U(x);
        SetU(x, 0);
        ReleaseReference(old);
        VM_NEXT;
      }
      L_AssignRef: {
        // Add before release: assigning a reference to itself keeps its target.
        std::byte* x = OPX;
        ScriptWord fresh = U(OPY);
        ScriptWord old = U(x);
        AddReference(fresh);
        SetU(x, fresh);
        ReleaseReference(old);
        VM_NEXT;
      }

      L_StackReserve: {
        // Only a new chunk moves the window.
        KScriptStack* s = t->stack;
        const std::byte* before = s->current_data_;
        std::uint32_t n = U(OPX);
        SpendSetUpBytes(n);
        s->Reserve(n);
        if (s->current_data_ != before) {
          c.Sync();
          VM_NEXT;
        }
        // A call sequence grows the top by what it just reserved: both at once.
        const std::byte* next = ip + kStep;
        if (static_cast<Op>(next[0]) == Op::StackGrow && SameX(ip, next) &&
            (static_cast<std::uint8_t>(ip[kModeOffset]) & 3) == KindImmediate) {
          c.used += n;
          s->SetUsedInChunk(c.used);
          c.SyncTop();
          ip = next;
        }
        VM_NEXT;
      }
      L_StackGrow: {
        KScriptStack* s = t->stack;
        const std::byte* before = s->current_data_;
        std::uint32_t n = U(OPX);
        s->Grow(n);
        if (s->current_data_ != before) {
          c.Sync();
        } else {
          c.used += n;
          c.SyncTop();
        }
        VM_NEXT;
      }
      L_StackPop:
        t->stack->Pop(U(OPX));
        c.Sync();
        VM_NEXT;
      L_AddressOf: {
        std::byte* x = OPX;
        SetU(x, ToScript(OPY));
        VM_NEXT;
      }

      L_LatentTimed:
        t->ip = ip;
        t->PushLatent(F(OPX), 0);
        VM_NEXT;
      L_LatentUntimed:
        t->ip = ip;
        t->PushLatent(0, 1);
        VM_NEXT;
      L_LatentClose:
        if (!t->latent.empty()) t->latent.pop_back();
        VM_NEXT;
      L_LatentYield:
        t->ip = ip;
        if (t->LatentYield()) return;
        VM_NEXT;

      L_Jump:
        VM_SPEND(1);
        ip += static_cast<std::ptrdiff_t>(I(ip + kFieldOffset)) * static_cast<std::ptrdiff_t>(kStep);
        VM_DISPATCH;
      L_JumpIfTrue:
        if (I(OPX) != 0) {
          VM_SPEND(1);
          ip += static_cast<std::ptrdiff_t>(I(ip + kFieldOffset + 4)) * static_cast<std::ptrdiff_t>(kStep);
          VM_DISPATCH;
        }
        VM_NEXT;
      L_JumpIfFalse:
        if (I(OPX) == 0) {
          VM_SPEND(1);
          ip += static_cast<std::ptrdiff_t>(I(ip + kFieldOffset + 4)) * static_cast<std::ptrdiff_t>(kStep);
          VM_DISPATCH;
        }
        VM_NEXT;

      L_Host_Call_Sequence: {
        // reserve n; grow n; the argument stores; the call. When the function
        // slot is empty or the arguments and the frame do not both fit the
        // current chunk, the steps run one by one.
        const std::uint8_t* host = HostRecord(ip, hostDelta);
        const std::byte* call = ip + std::size_t{host[kHostSpanOffset] - 1u} * kStep;
        const KThread* owner = host[0] == Host_CallGlobal_Sequence ? programThread : t;
        std::uint32_t slot = U(call + kFieldOffset);
        if (slot >= owner->functionTable.size() || owner->functionTable[slot] == nullptr) [[unlikely]]
          goto L_StackReserve;
        const KFunction* f = owner->functionTable[slot];
        std::uint32_t n = U(ip + kFieldOffset);
        std::uint32_t size = f->frameSize;
        std::uint32_t room = c.capacity - c.used;
        if (n > room || size > room - n) [[unlikely]]
          goto L_StackReserve;
        KScriptStack* s = t->stack;
        SpendSetUpBytes(n);
        KScriptStack::ZeroRoom(c.chunk + c.used, n);
        c.used += n;
        s->SetUsedInChunk(c.used);
        for (ip += 2 * kStep; ip != call; ip += kStep) {
          std::byte* x = TopAt<0>(c, ip);
          if (static_cast<Op>(ip[0]) == Op::AddressOf)
            SetU(x, ToScript(FrameAt<1>(c, ip)));
          else if ((ip[kModeOffset + 1] & std::byte{3}) == std::byte{KindImmediate})
            std::memcpy(x, ip + kFieldOffset + 4, 4);
          else
            std::memmove(x, FrameAt<1>(c, ip), 4);
        }
        VM_SPEND(1);
        ip = EnterInChunk(c, call, f);
        if (runOne) ++nested;
        VM_DISPATCH;
      }
      L_CallGlobal:
      L_CallOwn: {
        VM_SPEND(1);
        const KThread* owner = static_cast<Op>(ip[0]) == Op::CallGlobal ? programThread : t;
        const KFunction* f = TableFunction(owner->functionTable, U(OPX));
        // Frames are at least 8 bytes: room for one means there is a chunk.
        if (c.capacity - c.used >= f->frameSize) [[likely]] {
          ip = EnterInChunk(c, ip, f);
        } else {
          t->ip = ip;
          EnterFrame(t, f->frameSize, f->entry, false);
          c.Sync();
          ip = t->ip;
        }
        if (runOne) ++nested;
        VM_DISPATCH;
      }
      L_CallNative: {
        VM_SPEND(1);
        std::uint32_t index = U(ip + kFieldOffset);
        std::uint32_t savedBase = t->frameBase;
        t->frameBase = t->stack->Top();
        t->ip = ip;
        std::uint32_t pop;
        try {
          pop = program.natives[index](t, t->owner);
        } catch (const UnresolvedExternalFunction&) {
          char what[64];
          std::snprintf(what, sizeof what, "Unresolved external function %u", index);
          throw Exception("KThread::RunVM", what);
        }
        t->stack->Pop(pop);
        t->frameBase = savedBase;
        c.Sync();
        VM_NEXT;
      }
      L_CallIndirect: {
        VM_SPEND(1);
        ScriptWord reference = U(OPX);
        if (reference == 0) throw KUnknownPtr<Managed>::NullReferenceException();
        KThread* target = FromReference(reference);
        if (target == nullptr || !target->IsAlive() || target->suspended)
          throw KUnknownPtr<Managed>::NullReferenceException(
              "KThread::RunVM( isl_callind ): indirect call using reference to suspended object");
        const KFunction* f = TableFunction(target->functionTable, U(OPY));
        t->ip = ip;
        CallOnObject(target, f->frameSize, f->entry, t->stack);
        c.Sync();
        VM_NEXT;
      }
      L_Return: {
        std::uint32_t argumentBytes = U(OPX);
        if (t->depth == 0) {
          // The state code itself returns: the thread has finished.
          t->stack->Pop(t->stack->Top());
          t->ip = nullptr;
          return;
        }
        bool fromNative;
        std::uint32_t frameRel = c.frameRel;
        const std::byte* header = c.chunk + frameRel;
        std::uint32_t caller = frameRel <= c.used ? U(header) : 0;
        std::uint32_t previousBase = frameRel <= c.used ? U(header + 4) : 0;
        std::uint32_t index = caller & 0x7FFFFFFFu;
        if (argumentBytes < frameRel && frameRel <= c.used && index != 0 && index <= program.instructionCount &&
            previousBase <= t->frameBase) [[likely]] {
          // The frame and its arguments lie in the current chunk, which keeps
          // bytes below them: LeaveFrame without leaving the window.
          KScriptStack* s = t->stack;
          std::uint32_t newUsed = frameRel - argumentBytes;
          s->SetUsedInChunk(newUsed);
          t->frameBase = previousBase;
          --t->depth;
          ip = c.codeBegin + std::size_t{index - 1} * kStep;
          t->ip = ip;
          fromNative = (caller & 0x80000000u) != 0;
          c.used = newUsed;
          c.frameRel = previousBase - c.chunkBase;
          c.lo[BaseFrame] = 0u - c.frameRel;
          c.SyncTop();
        } else {
          t->ip = ip;
          fromNative = LeaveFrame(t, argumentBytes);
          c.Sync();
          ip = t->ip;
        }
        if (fromNative || ip == nullptr) return;
        if (runOne) {
          if (nested == 0) return;
          --nested;
        }
        VM_NEXT;
      }
      L_GotoState:
        t->statePending = true;
        t->pendingState = U(OPX);
        VM_NEXT;

      // Host-side forms: X a frame local, Y and Z frame locals (F) or immediates (I).
#define VM_FRAME(k) FrameAt<k>(c, ip)
#define VM_IMM(k) (ip + kFieldOffset + 4 * (k))
#define VM_RESULT Indirect<0>(c, ip, VM_FRAME(0))
      L_Host_Move_F: {
        std::byte* x = VM_FRAME(0);
        std::memmove(x, VM_FRAME(1), 4);
        VM_NEXT;
      }
      L_Host_Move_I: std::memcpy(VM_FRAME(0), VM_IMM(1), 4); VM_NEXT;
      L_Host_Move_RF: {
        std::byte* x = VM_RESULT;
        std::memmove(x, VM_FRAME(1), 4);
        VM_NEXT;
      }
      L_Host_Move_RI: std::memcpy(VM_RESULT, VM_IMM(1), 4); VM_NEXT;
      L_Host_Move_TF: {
        std::byte* x = TopAt<0>(c, ip);
        std::memmove(x, VM_FRAME(1), 4);
        VM_NEXT;
      }
      L_Host_Move_TI: std::memcpy(TopAt<0>(c, ip), VM_IMM(1), 4); VM_NEXT;
      L_Host_AddressOf_TF: {
        std::byte* x = TopAt<0>(c, ip);
        SetU(x, ToScript(VM_FRAME(1)));
        VM_NEXT;
      }
#define VM_IAdd(x, y, z) SetI(x, static_cast<std::int32_t>(U(y) + U(z)))
#define VM_ISub(x, y, z) SetI(x, static_cast<std::int32_t>(U(y) - U(z)))
#define VM_IMul(x, y, z) SetI(x, static_cast<std::int32_t>(U(y) * U(z)))
#define VM_FAdd(x, y, z) SetF(x, F(y) + F(z))
#define VM_FSub(x, y, z) SetF(x, F(y) - F(z))
#define VM_FMul(x, y, z) SetF(x, F(y) * F(z))
#define VM_FDiv(x, y, z) SetF(x, F(y) / F(z))
#define VM_HOST_BINARY(op, X, Y, Z) \
  {                                 \
    VM_LOCATIONS(X, Y, Z);          \
    VM_##op(x, y, z);               \
    VM_NEXT;                        \
  }
#define KSCRIPT_LABEL(op)                                                    \
  L_Host_##op##_FF: VM_HOST_BINARY(op, VM_FRAME(0), VM_FRAME(1), VM_FRAME(2)) \
  L_Host_##op##_FI: VM_HOST_BINARY(op, VM_FRAME(0), VM_FRAME(1), VM_IMM(2))   \
  L_Host_##op##_IF: VM_HOST_BINARY(op, VM_FRAME(0), VM_IMM(1), VM_FRAME(2))   \
  L_Host_##op##_RFF: VM_HOST_BINARY(op, VM_RESULT, VM_FRAME(1), VM_FRAME(2))  \
  L_Host_##op##_RFI: VM_HOST_BINARY(op, VM_RESULT, VM_FRAME(1), VM_IMM(2))    \
  L_Host_##op##_RIF: VM_HOST_BINARY(op, VM_RESULT, VM_IMM(1), VM_FRAME(2))
      KSCRIPT_HOST_BINARY(KSCRIPT_LABEL)
#undef KSCRIPT_LABEL
#undef VM_HOST_BINARY
#define VM_IEq(y, z) (I(y) == I(z))
#define VM_INe(y, z) (I(y) != I(z))
#define VM_IGt(y, z) (I(y) > I(z))
#define VM_ILt(y, z) (I(y) < I(z))
#define VM_IGe(y, z) (I(y) >= I(z))
#define VM_ILe(y, z) (I(y) <= I(z))
#define VM_FEq(y, z) (F(y) == F(z))
#define VM_FNe(y, z) (F(y) != F(z))
#define VM_FGt(y, z) (F(y) > F(z))
#define VM_FLt(y, z) (F(y) < F(z))
#define VM_FGe(y, z) (F(y) >= F(z))
#define VM_FLe(y, z) (F(y) <= F(z))
      // The fused jump follows: its offset counts from it.
#define VM_FUSED(op, y, z, onTrue)                                                                    \
  {                                                                                                   \
    std::byte* x = VM_FRAME(0);                                                                       \
    bool v = VM_##op(y, z);                                                                           \
    SetB(x, v);                                                                                       \
    ip += kStep;                                                                                      \
    if (v == (onTrue)) {                                                                              \
      VM_SPEND(1);                                                                                    \
      ip += static_cast<std::ptrdiff_t>(I(ip + kFieldOffset + 4)) * static_cast<std::ptrdiff_t>(kStep); \
      VM_DISPATCH;                                                                                    \
    }                                                                                                 \
    VM_NEXT;                                                                                          \
  }
#define KSCRIPT_LABEL(op)                                                \
  L_Host_##op##_FF_JF: VM_FUSED(op, VM_FRAME(1), VM_FRAME(2), false) \
  L_Host_##op##_FI_JF: VM_FUSED(op, VM_FRAME(1), VM_IMM(2), false)   \
  L_Host_##op##_IF_JF: VM_FUSED(op, VM_IMM(1), VM_FRAME(2), false)   \
  L_Host_##op##_FF_JT: VM_FUSED(op, VM_FRAME(1), VM_FRAME(2), true)  \
  L_Host_##op##_FI_JT: VM_FUSED(op, VM_FRAME(1), VM_IMM(2), true)    \
  L_Host_##op##_IF_JT: VM_FUSED(op, VM_IMM(1), VM_FRAME(2), true)
      KSCRIPT_HOST_COMPARE(KSCRIPT_LABEL)
#undef KSCRIPT_LABEL
#undef VM_FUSED
#undef VM_FRAME
#undef VM_IMM
#undef VM_RESULT

      L_Unknown:
        if (ip == c.codeEnd) {
          t->ip = nullptr;
          ThrowVM("Execution ran past the end of the code");
        }
        Log("KThread::RunVM(): Unknown opcode found %d.\n", static_cast<int>(static_cast<std::int8_t>(ip[0])));
        VM_NEXT;
      }
#undef VM_COMPARE
#undef VM_FLOAT_BINARY
#undef VM_LOCATIONS
#undef VM_SPEND
#undef VM_NEXT
#undef VM_DISPATCH
}

}  // namespace KEngine::Script
