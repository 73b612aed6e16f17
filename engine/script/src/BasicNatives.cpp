// The engine's basic natives: logging, angles, trigonometry, square roots,
// random numbers, absolute values, clamping, minimum and maximum, rounding
// and interpolation.
// Before any C header that defines RAND_MAX as a macro.
#include "crt/rand.h"

#include <cmath>

#include "ScriptMemory.h"
#include "kengine/core/Log.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

namespace {

// Argument k from the end of the running native's arguments.
std::int32_t IntArg(KThread* t, std::uint32_t k) { return ArgInt(t->NativeArg(k)); }
float FloatArg(KThread* t, std::uint32_t k) { return ArgFloat(t->NativeArg(k)); }

// The result pointer (argument k from the end) comes from script code: it
// must name script memory.
void* Result(KThread* t, std::uint32_t k) {
  ScriptWord word = LoadWord<ScriptWord>(t->NativeArg(k));
  if (!IsScriptVisible(word, 4)) ThrowVM(word == 0 ? "Access through a null address" : "Access outside script memory");
  return ToHost(word);
}
void SetInt(KThread* t, std::uint32_t k, std::int32_t v) { StoreWord(Result(t, k), v); }
void SetFloat(KThread* t, std::uint32_t k, float v) { StoreWord(Result(t, k), v); }

// A native with `args` float arguments and a float result pops the result
// pointer too: 4 * (args + 1) bytes.
template <float (*Fn)(float)>
std::uint32_t Unary(KThread* t, KObject*) {
  SetFloat(t, 2, Fn(FloatArg(t, 1)));
  return 8;
}

float DegToRad(float x) { return x * 0.017453292f; }
float RadToDeg(float x) { return x * 57.295776f; }
float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Sqrt(float x) { return std::sqrt(x); }
float InvSqrt(float x) { return 1.0f / std::sqrt(x); }
float AbsF(float x) { return std::fabs(x); }
float Floor(float x) { return std::floor(x); }
float Ceil(float x) { return std::ceil(x); }

float RandUnit() { return static_cast<float>(crt::rand() / 32767.0); }

std::uint32_t Nothing(KThread*, KObject*) { return 0; }

std::uint32_t LogString(KThread* t, KObject*) {
  const KString* s = StringHolder(LoadWord<ScriptWord>(t->NativeArg(1)));
  Log("%s\n", s != nullptr ? s->c_str() : "");
  return 4;
}

std::uint32_t LogInt(KThread* t, KObject*) {
  Log("%i\n", IntArg(t, 1));
  return 4;
}

std::uint32_t LogFloat(KThread* t, KObject*) {
  Log("%f\n", static_cast<double>(FloatArg(t, 1)));
  return 4;
}

std::uint32_t Atan2(KThread* t, KObject*) {
  // Script order (x, y): the angle of the point (x, y).
  float x = FloatArg(t, 2), y = FloatArg(t, 1);
  SetFloat(t, 3, std::atan2(y, x));
  return 12;
}

std::uint32_t RandomInt(KThread* t, KObject*) {
  std::int32_t n = IntArg(t, 1);
  float q = RandUnit();
  float r = n > 0 ? std::floor(static_cast<float>(q * (static_cast<float>(n) + 0.99f)))
                  : std::ceil(static_cast<float>(q * (static_cast<float>(n) - 0.99f)));
  SetInt(t, 2, static_cast<std::int32_t>(r));
  return 8;
}

std::uint32_t RandomUnit(KThread* t, KObject*) {
  SetFloat(t, 1, RandUnit());
  return 4;
}

std::uint32_t RandomSigned(KThread* t, KObject*) {
  SetFloat(t, 1, 1.0f - 2.0f * RandUnit());
  return 4;
}

std::uint32_t RandomEnds(KThread* t, KObject*) {
  float q = RandUnit();
  SetFloat(t, 1, std::asin(2.0f * q - 1.0f) / 3.1415927f + 0.5f);
  return 4;
}

std::uint32_t AbsInt(KThread* t, KObject*) {
  std::int32_t x = IntArg(t, 1);
  // The most negative int stays as it is, as two's complement negation leaves it.
  SetInt(t, 2, x < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(x)) : x);
  return 8;
}

template <class T>
T Clamp(T v, T a, T b) {
  T lo = a < b ? a : b;
  T hi = a < b ? b : a;
  if (v <= lo) return lo;
  if (v >= hi) return hi;
  return v;
}

std::uint32_t ClampInt(KThread* t, KObject*) {
  SetInt(t, 4, Clamp(IntArg(t, 3), IntArg(t, 2), IntArg(t, 1)));
  return 16;
}

std::uint32_t ClampFloat(KThread* t, KObject*) {
  SetFloat(t, 4, Clamp(FloatArg(t, 3), FloatArg(t, 2), FloatArg(t, 1)));
  return 16;
}

std::uint32_t MinInt(KThread* t, KObject*) {
  std::int32_t a = IntArg(t, 2), b = IntArg(t, 1);
  SetInt(t, 3, b < a ? b : a);
  return 12;
}

std::uint32_t MinFloat(KThread* t, KObject*) {
  float a = FloatArg(t, 2), b = FloatArg(t, 1);
  SetFloat(t, 3, b < a ? b : a);
  return 12;
}

std::uint32_t MaxInt(KThread* t, KObject*) {
  std::int32_t a = IntArg(t, 2), b = IntArg(t, 1);
  SetInt(t, 3, b > a ? b : a);
  return 12;
}

std::uint32_t MaxFloat(KThread* t, KObject*) {
  float a = FloatArg(t, 2), b = FloatArg(t, 1);
  SetFloat(t, 3, b > a ? b : a);
  return 12;
}

std::uint32_t Lerp(KThread* t, KObject*) {
  float a = FloatArg(t, 3), b = FloatArg(t, 2), s = FloatArg(t, 1);
  SetFloat(t, 4, a + (b - a) * s);
  return 16;
}

struct Entry {
  std::uint32_t index;
  KNativeFunction function;
};

constexpr Entry kBasicNatives[] = {
    {1, Nothing},          {20, LogString},        {21, LogInt},          {22, LogFloat},
    {30, Unary<DegToRad>}, {31, Unary<RadToDeg>},  {32, Unary<Sin>},      {33, Unary<Cos>},
    {34, Unary<Tan>},      {35, Unary<Asin>},      {36, Unary<Acos>},     {37, Atan2},
    {38, Unary<Sqrt>},     {39, Unary<InvSqrt>},   {40, RandomInt},       {41, RandomUnit},
    {42, RandomSigned},    {43, RandomEnds},       {44, AbsInt},          {45, Unary<AbsF>},
    {46, ClampInt},        {47, ClampFloat},       {48, MinInt},          {49, MinFloat},
    {50, MaxInt},          {51, MaxFloat},         {52, Unary<Floor>},    {53, Unary<Ceil>},
    {54, Lerp},
};
static_assert(std::size(kBasicNatives) == 29, "natives 1, 20 to 22 and 30 to 54");

}  // namespace

void RegisterBasicNatives() {
  for (const Entry& e : kBasicNatives) RegisterNative(e.index, e.function);
}

}  // namespace KEngine::Script
