#pragma once

// NoDestroy<T>: a value built in place that is never destroyed, for a
// process-wide object that must outlive every user, including threads and
// static destructors still running while the process exits. Each use says
// why it must not be destroyed:
//
//   // Tasks may still run on it while the process exits.
//   static xstd::NoDestroy<Runtime> runtime(1);
//
// The storage is part of the NoDestroy itself; nothing is allocated.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace xstd {

template <typename T>
class NoDestroy {
 public:
  template <typename... Args>
  explicit NoDestroy(Args&&... args) {
    std::construct_at(pointer(), std::forward<Args>(args)...);
  }
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;
  ~NoDestroy() = default;  // leaves the value alone

  T& get() { return *pointer(); }
  const T& get() const { return *pointer(); }
  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return pointer(); }
  const T* operator->() const { return pointer(); }

 private:
  T* pointer() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* pointer() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace xstd
