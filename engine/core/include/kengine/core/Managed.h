// Managed objects and their counted handles. Destroying an object (its
// destructor has run, self is 0) and freeing its memory (the last handle let go)
// are separate events: a handle copied from a destroyed object is null.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "kengine/core/Allocator.h"
#include "kengine/core/Exception.h"

namespace KEngine {

class Managed;

// The words after the table of virtual operations. They outlive the object's
// destructor, so code that may meet a destroyed object reaches them through
// HeaderOf, never through the (by then dead) Managed.
struct ManagedHeader {
  Managed* self;  // own address while alive, null once destroyed
  std::int32_t refCount;
};

inline ManagedHeader* HeaderOf(Managed* object) noexcept {
  return reinterpret_cast<ManagedHeader*>(reinterpret_cast<std::byte*>(object) + sizeof(void*));
}

class Managed {
 public:
  Managed() noexcept : header{this, 0} {}
  Managed(const Managed&) = delete;
  Managed& operator=(const Managed&) = delete;
  virtual ~Managed() {
    // The store must survive the end of the object's lifetime: handles still
    // read it. A volatile store cannot be dropped as dead.
    *static_cast<Managed* volatile*>(&HeaderOf(this)->self) = nullptr;
  }

  bool IsAlive() const noexcept { return header.self != nullptr; }
  std::int32_t RefCount() const noexcept { return header.refCount; }

  ManagedHeader header;
};

// Runs the destructor without freeing (an owner destroying what it owns); the
// memory goes back when the last handle lets go. A destroyed object is left alone.
inline void Destroy(Managed* object) {
  if (object != nullptr && HeaderOf(object)->self != nullptr) object->~Managed();
}

template <class T>
class KUnknownPtr {
 public:
  class NullReferenceException : public Exception {
   public:
    NullReferenceException()
        : Exception("KThread::RunVM( isl_callind ): indirect call using NULL reference", "Null reference") {}
    explicit NullReferenceException(const char* where) : Exception(where, "Null reference") {}
  };

  KUnknownPtr() = default;
  KUnknownPtr(std::nullptr_t) noexcept {}  // NOLINT
  // Takes a reference to a live object; a destroyed one gives null.
  explicit KUnknownPtr(T* object) noexcept : ptr_(Live(object)) { AddRef(); }
  KUnknownPtr(const KUnknownPtr& other) noexcept : ptr_(Live(other.ptr_)) { AddRef(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  KUnknownPtr(const KUnknownPtr<U>& other) noexcept : ptr_(Live(other.Get())) {  // NOLINT
    AddRef();
  }
  // Moves keep the pointer as it is, destroyed or not: the reference moves with it.
  KUnknownPtr(KUnknownPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ~KUnknownPtr() { Release(ptr_); }

  KUnknownPtr& operator=(const KUnknownPtr& other) noexcept {
    T* fresh = Live(other.ptr_);
    if (fresh) ++Header(fresh)->refCount;
    T* old = std::exchange(ptr_, fresh);
    Release(old);
    return *this;
  }
  KUnknownPtr& operator=(KUnknownPtr&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
      Release(old);
    }
    return *this;
  }
  KUnknownPtr& operator=(std::nullptr_t) noexcept {
    Release(std::exchange(ptr_, nullptr));
    return *this;
  }

  // Takes the source's pointer unchanged, destroyed or not.
  static KUnknownPtr CopyRaw(const KUnknownPtr& source) noexcept {
    KUnknownPtr h;
    h.ptr_ = source.ptr_;
    h.AddRef();
    return h;
  }

  bool IsAlive() const noexcept { return Live(ptr_) != nullptr; }
  bool IsNull() const noexcept { return !IsAlive(); }
  // Compares the object's self word (0 for null) with `raw`.
  bool NotEquals(const void* raw) const noexcept {
    const void* self = ptr_ ? static_cast<const void*>(Header(ptr_)->self) : nullptr;
    return self != raw;
  }

  // The stored pointer, destroyed or not.
  T* Get() const noexcept { return ptr_; }
  // The object when alive, else null.
  T* Alive() const noexcept { return Live(ptr_); }
  T* operator->() const noexcept { return ptr_; }
  T& operator*() const noexcept { return *ptr_; }
  explicit operator bool() const noexcept { return IsAlive(); }

  void Reset() noexcept { Release(std::exchange(ptr_, nullptr)); }

  friend bool operator==(const KUnknownPtr& a, const KUnknownPtr& b) noexcept { return a.ptr_ == b.ptr_; }

 private:
  static ManagedHeader* Header(T* p) noexcept { return HeaderOf(p); }
  static T* Live(T* p) noexcept { return p != nullptr && Header(p)->self != nullptr ? p : nullptr; }
  void AddRef() noexcept {
    if (ptr_) ++Header(ptr_)->refCount;
  }
  static void Release(T* p) noexcept {
    if (p == nullptr) return;
    ManagedHeader* h = Header(p);
    if (--h->refCount > 0) return;
    Managed* m = p;
    if (h->self != nullptr) m->~Managed();
    allocator->Free(m);
  }

  T* ptr_ = nullptr;
};

// Downcast of a handle whose object is known to be a U.
template <class U, class T>
KUnknownPtr<U> StaticCast(const KUnknownPtr<T>& handle) noexcept {
  return KUnknownPtr<U>(static_cast<U*>(handle.Alive()));
}

// Allocates through the engine allocator and constructs; null when the
// allocator has no memory. A throwing constructor gives the memory back to the
// allocator it came from.
template <class T, class... Args>
KUnknownPtr<T> MakeManaged(Args&&... args) {
  static_assert(std::is_base_of_v<Managed, T>);
  static_assert(alignof(T) <= 16, "the arena aligns to 16 bytes");
  void* memory = allocator->Alloc(sizeof(T));
  if (memory == nullptr) return {};
  T* object;
  try {
    object = ::new (memory) T(std::forward<Args>(args)...);
  } catch (...) {
    allocator->Free(memory);
    throw;
  }
  // The Managed part opens the object (handles free its address), and its
  // header words lie where HeaderOf looks for them.
  Managed* managed = object;
  if (static_cast<void*>(managed) != memory || HeaderOf(managed) != &managed->header) __builtin_trap();
  return KUnknownPtr<T>(object);
}

}  // namespace KEngine
