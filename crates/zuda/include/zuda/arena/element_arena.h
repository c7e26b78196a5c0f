#pragma once

// ELEMENT_ARENA: the calling thread's frame arena, which holds every element
// of the frame being drawn.
//
// Each thread gets its own Arena of 1 MiB chunks on its first use; it lives
// until the thread ends, when it is cleared and its chunks released. The arena
// sits in a cell that allows one exclusive borrow at a time, held only while
// the callback given to `with_borrow_mut` runs (one allocation or one clear):
//
//   ArenaBox<Label> label = ELEMENT_ARENA.with_borrow_mut(
//       [&](Arena& arena) { return arena.alloc([&] { return Label(text); }); });
//
// A second borrow while one is held on the same thread (an allocation from a
// destructor that the clear runs, or from inside another allocation) stops the
// program, as does any use after the thread's arena was destroyed. The cell
// guards against re-entry, not against other threads: each thread has its own.

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>

#include "xlog/location.h"
#include "zuda/arena/arena.h"

namespace zuda::arena {

inline constexpr std::size_t kElementArenaChunkSize = 1048576;

namespace detail {
// The exclusive borrow of this thread's arena, creating the arena on first use.
class ArenaBorrow {
 public:
  explicit ArenaBorrow(xlog::Location caller);
  ~ArenaBorrow();
  ArenaBorrow(const ArenaBorrow&) = delete;
  ArenaBorrow& operator=(const ArenaBorrow&) = delete;

  Arena& arena() const noexcept { return arena_; }

 private:
  Arena& arena_;
};
}  // namespace detail

// A stateless key to the per-thread arena; the arena itself is thread-local.
class ThreadLocalArena {
 public:
  // Runs `f` with this thread's arena borrowed exclusively and returns its result.
  template <typename F>
    requires std::invocable<F, Arena&>
  decltype(auto) with_borrow_mut(F&& f, xlog::Location caller = xlog::Location::current()) const {
    const detail::ArenaBorrow borrow(caller);
    return std::invoke(std::forward<F>(f), borrow.arena());
  }
};

inline constexpr ThreadLocalArena ELEMENT_ARENA{};

}  // namespace zuda::arena
