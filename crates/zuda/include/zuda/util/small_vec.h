#pragma once

// SmallVec<T, N>: a vector that keeps its first N items inside itself and
// moves them to the heap only when it grows past that. Child lists of
// elements and the window's stacks of element ids live in one: most hold a
// handful of items, so most never allocate.
//
// Items keep insertion order. Growing past the inline room doubles the
// capacity and moves every item, so pointers into a SmallVec are invalidated
// by a push exactly as for std::vector. Items may be move-only; their moves
// must not throw. A moved-from SmallVec is empty.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "xlog/fatal.h"

namespace zuda::util {

template <typename T, std::size_t N>
class SmallVec {
  static_assert(N > 0, "a SmallVec keeps at least one item inline");
  static_assert(std::is_nothrow_move_constructible_v<T>, "items move without throwing");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallVec() noexcept = default;

  SmallVec(SmallVec&& other) noexcept { take_from(other); }
  SmallVec& operator=(SmallVec&& other) noexcept {
    if (this != &other) {
      release();
      take_from(other);
    }
    return *this;
  }
  SmallVec(const SmallVec&) = delete;
  SmallVec& operator=(const SmallVec&) = delete;
  ~SmallVec() { release(); }

  T* data() noexcept { return heap_ != nullptr ? heap_ : inline_items(); }
  const T* data() const noexcept { return heap_ != nullptr ? heap_ : inline_items(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  // True while the items still sit inside the vector.
  bool is_inline() const noexcept { return heap_ == nullptr; }

  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size_; }

  T& operator[](std::size_t index) noexcept { return data()[index]; }
  const T& operator[](std::size_t index) const noexcept { return data()[index]; }
  T& back() noexcept { return data()[size_ - 1]; }
  const T& back() const noexcept { return data()[size_ - 1]; }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) {
      T* slot = std::construct_at(data() + size_, std::forward<Args>(args)...);
      ++size_;
      return *slot;
    }
    return grow_and_emplace(std::forward<Args>(args)...);
  }
  void push_back(T value) { emplace_back(std::move(value)); }

  // Removes the last item; requires a non-empty vector.
  void pop_back() noexcept {
    --size_;
    std::destroy_at(data() + size_);
  }

  // Destroys every item; the capacity stays.
  void clear() noexcept {
    std::destroy_n(data(), size_);
    size_ = 0;
  }

 private:
  T* inline_items() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
  const T* inline_items() const noexcept { return std::launder(reinterpret_cast<const T*>(inline_)); }

  template <typename... Args>
  T& grow_and_emplace(Args&&... args) {
    if (capacity_ > kMaxCapacity / 2) xlog::fatal("capacity overflow");
    const std::size_t grown = capacity_ * 2;
    std::allocator<T> allocator;
    T* fresh = allocator.allocate(grown);
    // The new item first: the arguments may refer to an item being moved.
    T* slot;
    try {
      slot = std::construct_at(fresh + size_, std::forward<Args>(args)...);
    } catch (...) {
      allocator.deallocate(fresh, grown);
      throw;
    }
    std::uninitialized_move_n(data(), size_, fresh);
    std::destroy_n(data(), size_);
    free_heap();
    heap_ = fresh;
    capacity_ = grown;
    ++size_;
    return *slot;
  }

  void take_from(SmallVec& other) noexcept {
    if (other.heap_ != nullptr) {
      heap_ = std::exchange(other.heap_, nullptr);
      capacity_ = std::exchange(other.capacity_, N);
    } else {
      std::uninitialized_move_n(other.inline_items(), other.size_, inline_items());
      std::destroy_n(other.inline_items(), other.size_);
    }
    size_ = std::exchange(other.size_, 0);
  }

  void release() noexcept {
    clear();
    free_heap();
    capacity_ = N;
  }

  void free_heap() noexcept {
    if (heap_ != nullptr) std::allocator<T>().deallocate(std::exchange(heap_, nullptr), capacity_);
  }

  static constexpr std::size_t kMaxCapacity = static_cast<std::size_t>(-1) / sizeof(T);

  alignas(T) std::byte inline_[N * sizeof(T)];
  T* heap_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
};

}  // namespace zuda::util
