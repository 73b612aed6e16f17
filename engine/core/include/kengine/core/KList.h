// Intrusive doubly linked lists. Each element carries its links (previous, next,
// owning list) in a member fixed per element type, so an element is in at most
// one list of a kind and can unlink itself.
//   KList<T, &T::link>         plain: raw pointers, the list owns nothing.
//   KManagedList<T, &T::link>  managed: the links and the ends are counted
//                              handles, so the list holds references.
#pragma once
#include <cstdint>
#include <utility>

#include "kengine/core/Managed.h"

namespace KEngine {

template <class T>
struct KListCore {
  T* head = nullptr;
  T* tail = nullptr;
  std::uint32_t count = 0;
};

template <class T>
struct KListLink {
  T* prev = nullptr;
  T* next = nullptr;
  KListCore<T>* list = nullptr;
};

template <class T, KListLink<T> T::*Link>
class KList : public KListCore<T> {
 public:
  KList() = default;
  KList(const KList&) = delete;
  KList& operator=(const KList&) = delete;
  // Elements outlive a plain list; they are only unhooked.
  ~KList() {
    while (this->head) Unlink(this->head);
  }

  void PushFront(T* element) {
    Unlink(element);
    auto& l = element->*Link;
    l.prev = nullptr;
    l.next = this->head;
    if (this->head) (this->head->*Link).prev = element;
    else this->tail = element;
    this->head = element;
    l.list = this;
    ++this->count;
  }

  void PushBack(T* element) {
    Unlink(element);
    auto& l = element->*Link;
    l.next = nullptr;
    l.prev = this->tail;
    if (this->tail) (this->tail->*Link).next = element;
    else this->head = element;
    this->tail = element;
    l.list = this;
    ++this->count;
  }

  // Takes the element out of whichever list of this kind holds it.
  static void Unlink(T* element) {
    auto& l = element->*Link;
    KListCore<T>* list = l.list;
    if (list == nullptr) return;
    if (l.prev) (l.prev->*Link).next = l.next;
    else list->head = l.next;
    if (l.next) (l.next->*Link).prev = l.prev;
    else list->tail = l.prev;
    --list->count;
    l = KListLink<T>{};
  }

  T* Head() const noexcept { return this->head; }
  T* Tail() const noexcept { return this->tail; }
  std::uint32_t Count() const noexcept { return this->count; }
  static T* Next(const T* element) noexcept { return (element->*Link).next; }
  static T* Prev(const T* element) noexcept { return (element->*Link).prev; }
};

template <class T>
struct KManagedListCore {
  KUnknownPtr<T> head;
  KUnknownPtr<T> tail;
  std::uint32_t count = 0;
};

template <class T>
struct KManagedListLink {
  KUnknownPtr<T> prev;
  KUnknownPtr<T> next;
  KManagedListCore<T>* list = nullptr;
};

template <class T, KManagedListLink<T> T::*Link>
class KManagedList : public KManagedListCore<T> {
 public:
  KManagedList() = default;
  KManagedList(const KManagedList&) = delete;
  KManagedList& operator=(const KManagedList&) = delete;
  ~KManagedList() { Clear(); }

  // A null or destroyed element is ignored; one held by a list leaves it first.
  void PushBack(const KUnknownPtr<T>& handle) {
    T* e = handle.Alive();
    if (e == nullptr) return;
    KUnknownPtr<T> keep(e);  // the element must outlive its removal
    if (Links(e).list) RemoveFrom(Links(e).list, keep);
    Links(e).list = this;
    if (this->tail.IsAlive()) Links(this->tail.Get()).next = keep;
    Links(e).next = nullptr;
    Links(e).prev = this->tail;
    this->tail = keep;
    if (this->head.IsNull()) this->head = keep;
    ++this->count;
  }

  void PushFront(const KUnknownPtr<T>& handle) {
    T* e = handle.Alive();
    if (e == nullptr) return;
    KUnknownPtr<T> keep(e);
    if (Links(e).list) RemoveFrom(Links(e).list, keep);
    Links(e).list = this;
    if (this->head.IsAlive()) Links(this->head.Get()).prev = keep;
    Links(e).next = this->head;
    Links(e).prev = nullptr;
    this->head = keep;
    if (this->tail.IsNull()) this->tail = keep;
    ++this->count;
  }

  // Does nothing for a null or destroyed element or one of another list; the
  // argument's reference is given up in every case.
  void Remove(KUnknownPtr<T> handle) { RemoveFrom(this, handle); }

  // Stops at a destroyed head: its owner takes it out.
  void Clear() {
    while (this->head.IsAlive()) Remove(this->head);
  }

  const KUnknownPtr<T>& Head() const noexcept { return this->head; }
  const KUnknownPtr<T>& Tail() const noexcept { return this->tail; }
  std::uint32_t Count() const noexcept { return this->count; }
  static bool IsIn(const T* element, const KManagedListCore<T>* list) noexcept {
    return (element->*Link).list == list;
  }

  // Moves an iterator handle to the next element when its object is alive.
  static void Advance(KUnknownPtr<T>& it) {
    if (T* e = it.Alive()) it = Links(e).next;
  }

 private:
  static KManagedListLink<T>& Links(T* e) noexcept { return e->*Link; }

  static void RemoveFrom(KManagedListCore<T>* list, const KUnknownPtr<T>& handle) {
    T* e = handle.Alive();
    if (e == nullptr || Links(e).list != list) return;
    auto& l = Links(e);
    T* prev = l.prev.Alive();
    T* next = l.next.Alive();
    if (prev) Links(prev).next = l.next;
    else list->head = l.next;
    if (next) Links(next).prev = l.prev;
    else list->tail = l.prev;
    --list->count;
    l.list = nullptr;
    l.next = nullptr;
    l.prev = nullptr;
  }
};

}  // namespace KEngine
