// The one place that converts between 32-bit script words and host pointers.
// A script word holds an offset into the script arena; 0 is null. Natives read
// their arguments and write their results through the typed accessors below.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kengine/core/ScriptArena.h"

namespace KEngine {

using ScriptWord = std::uint32_t;

inline void* ToHost(ScriptWord address) noexcept {
  if (address == 0) return nullptr;
  assert(ScriptArena::detail::base != nullptr);
  return ScriptArena::detail::base + address;
}

// For code that converts many words in a row (the interpreter's indirect
// operands): the base read once and kept in a register, then words already
// known to lie in carved arena memory converted against it, as ToHost does.
inline std::byte* ScriptBase() noexcept { return ScriptArena::detail::base; }
inline std::byte* ToHostFrom(std::byte* base, ScriptWord address) noexcept { return base + address; }

// True when every byte of [address, address + width) is script-visible
// memory (ScriptArena::SetScriptVisible): the test for any address that
// script code hands to the engine. Width 1 to 16.
inline bool IsScriptVisible(ScriptWord address, std::uint32_t width) noexcept {
  const std::uint64_t* bits = ScriptArena::detail::visibleBits;
  if (bits == nullptr) return false;
  std::uint64_t first = address >> 2;
  std::uint64_t last = (std::uint64_t{address} + width - 1) >> 2;
  if (last >= ScriptArena::kReserveBytes / 4) return false;
  std::uint64_t n = last - first + 1;  // at most 5 words
  unsigned shift = static_cast<unsigned>(first & 63);
  std::uint64_t mask = ((std::uint64_t{1} << n) - 1) << shift;
  std::uint64_t word = bits[first >> 6];
  if (shift + n <= 64) return (word & mask) == mask;
  std::uint64_t rest = (std::uint64_t{1} << (shift + n - 64)) - 1;
  return (word & mask) == mask && (bits[(first >> 6) + 1] & rest) == rest;
}

template <class T>
inline T* ToHostAs(ScriptWord address) noexcept {
  return static_cast<T*>(ToHost(address));
}

inline ScriptWord ToScript(const void* pointer) noexcept {
  if (pointer == nullptr) return 0;
  auto* base = ScriptArena::detail::base;
  auto offset = static_cast<std::uintptr_t>(static_cast<const std::byte*>(pointer) - base);
  // Only arena memory has a script address.
  assert(base != nullptr && offset != 0 && offset < ScriptArena::kReserveBytes);
  return static_cast<ScriptWord>(offset);
}

// True when the pointer lies inside the arena, i.e. ToScript may be applied.
inline bool HasScriptAddress(const void* pointer) noexcept {
  auto* base = ScriptArena::detail::base;
  if (pointer == nullptr || base == nullptr) return false;
  auto p = reinterpret_cast<std::uintptr_t>(pointer);
  auto b = reinterpret_cast<std::uintptr_t>(base);
  return p > b && p - b < ScriptArena::kReserveBytes;
}

// A typed 32-bit script pointer, laid out exactly as a script word.
template <class T>
class ScriptPtr {
 public:
  ScriptPtr() = default;
  explicit ScriptPtr(ScriptWord address) noexcept : address_(address) {}
  explicit ScriptPtr(T* pointer) noexcept : address_(ToScript(pointer)) {}

  T* Get() const noexcept { return static_cast<T*>(ToHost(address_)); }
  T* operator->() const noexcept { return Get(); }
  T& operator*() const noexcept { return *Get(); }
  explicit operator bool() const noexcept { return address_ != 0; }
  ScriptWord Address() const noexcept { return address_; }
  friend bool operator==(ScriptPtr, ScriptPtr) = default;

 private:
  ScriptWord address_ = 0;
};
static_assert(sizeof(ScriptPtr<int>) == 4);

// Script memory is only 4-byte aligned: values are read and written bytewise.
template <class T>
inline T LoadWord(const void* at) noexcept {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4);
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <class T>
inline void StoreWord(void* at, T value) noexcept {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4);
  std::memcpy(at, &value, sizeof value);
}

class KString;

// Natives: `slot` is the host address of a 4-byte argument on the script stack.
inline std::int32_t ArgInt(const void* slot) noexcept { return LoadWord<std::int32_t>(slot); }
inline float ArgFloat(const void* slot) noexcept { return LoadWord<float>(slot); }
inline bool ArgBool(const void* slot) noexcept { return LoadWord<std::int32_t>(slot) != 0; }
// A string argument is the script address of a string holder (a KString).
inline KString* ArgString(const void* slot) noexcept {
  return static_cast<KString*>(ToHost(LoadWord<ScriptWord>(slot)));
}
// An object argument is the script address of the object's instance data.
inline std::byte* ArgObject(const void* slot) noexcept {
  return static_cast<std::byte*>(ToHost(LoadWord<ScriptWord>(slot)));
}
// The hidden result argument holds the script address the result goes to.
inline void* ResultSlot(const void* slot) noexcept { return ToHost(LoadWord<ScriptWord>(slot)); }

inline void SetResultInt(const void* slot, std::int32_t value) noexcept {
  StoreWord(ResultSlot(slot), value);
}
inline void SetResultFloat(const void* slot, float value) noexcept {
  StoreWord(ResultSlot(slot), value);
}
inline void SetResultBool(const void* slot, bool value) noexcept {
  StoreWord(ResultSlot(slot), std::int32_t{value ? 1 : 0});
}
// Object results are the script address of the instance data, 0 for none.
inline void SetResultObject(const void* slot, const void* instanceData) noexcept {
  StoreWord(ResultSlot(slot), ToScript(instanceData));
}

}  // namespace KEngine
