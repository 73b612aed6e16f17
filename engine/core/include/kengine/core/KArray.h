// KArray: a growable array that grows its storage by a fixed step and never
// shrinks it. New elements are value-initialised (null handles and strings,
// zero numbers and records); dropped elements are destroyed exactly once; on
// relocation elements are moved, never duplicated.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

namespace KEngine {

template <class T>
class KArray {
 public:
  static constexpr std::uint32_t kDefaultGrowthStep = 32;

  explicit KArray(std::uint32_t growthStep = kDefaultGrowthStep) : step_(CheckedStep(growthStep)) {}
  KArray(const KArray&) = delete;
  KArray& operator=(const KArray&) = delete;
  KArray(KArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        step_(other.step_) {}
  KArray& operator=(KArray&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = std::exchange(other.data_, nullptr);
      count_ = std::exchange(other.count_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      step_ = other.step_;
    }
    return *this;
  }
  ~KArray() { Free(); }

  void SetSize(std::uint32_t n) {
    Resize(n, [](T* at) { ::new (static_cast<void*>(at)) T(); });
  }
  // New elements are copies of `fill`.
  void SetSize(std::uint32_t n, const T& fill) {
    // `fill` may be one of our own elements: keep a copy across relocation.
    T keep(fill);
    Resize(n, [&keep](T* at) { ::new (static_cast<void*>(at)) T(keep); });
  }
  void Clear() { Shrink(0); }
  void Free() {
    Shrink(0);
    ::operator delete(data_, std::align_val_t{alignof(T)});
    data_ = nullptr;
    capacity_ = 0;
  }

  // Appends one element; returns it.
  T& Add(T value) {
    SetSize(count_ + 1);
    data_[count_ - 1] = std::move(value);
    return data_[count_ - 1];
  }
  // Removes the element at `index`, moving the later ones down.
  void RemoveAt(std::uint32_t index) {
    assert(index < count_);
    for (std::uint32_t i = index; i + 1 < count_; ++i) data_[i] = std::move(data_[i + 1]);
    Shrink(count_ - 1);
  }

  void SetGrowthStep(std::uint32_t step) { step_ = CheckedStep(step); }

  T& operator[](std::uint32_t i) {
    assert(i < count_);
    return data_[i];
  }
  const T& operator[](std::uint32_t i) const {
    assert(i < count_);
    return data_[i];
  }
  std::uint32_t Count() const noexcept { return count_; }
  std::uint32_t Capacity() const noexcept { return capacity_; }
  std::uint32_t GrowthStep() const noexcept { return step_; }
  T* Data() noexcept { return data_; }
  const T* Data() const noexcept { return data_; }
  std::span<T> Span() noexcept { return {data_, count_}; }
  std::span<const T> Span() const noexcept { return {data_, count_}; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + count_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + count_; }

 private:
  static std::uint32_t CheckedStep(std::uint32_t step) {
    // A step of 0 could never reach a larger capacity.
    if (step == 0) throw std::invalid_argument("KArray: growth step must be above 0");
    return step;
  }

  template <class Construct>
  void Resize(std::uint32_t n, Construct construct) {
    if (n < count_) {
      Shrink(n);
      return;
    }
    if (n > capacity_) Grow(n);
    for (; count_ < n; ++count_) construct(data_ + count_);
  }

  void Grow(std::uint32_t n) {
    std::uint64_t steps = (std::uint64_t{n} - capacity_ + step_ - 1) / step_;
    std::uint64_t capacity = capacity_ + steps * step_;
    if (capacity > UINT32_MAX) capacity = n;  // the last step would overflow the count
    if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* fresh = static_cast<T*>(::operator new(static_cast<std::size_t>(capacity) * sizeof(T), std::align_val_t{alignof(T)}));
    for (std::uint32_t i = 0; i < count_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
      data_[i].~T();
    }
    ::operator delete(data_, std::align_val_t{alignof(T)});
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }

  void Shrink(std::uint32_t n) {
    // The count drops first: a dropped element's destructor may look at us.
    while (count_ > n) {
      --count_;
      data_[count_].~T();
    }
  }

  T* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t step_ = kDefaultGrowthStep;
};

}  // namespace KEngine
