#pragma once

// Arena: a bump allocator of equal-size chunks that holds the values of one
// frame and destroys them all at once.
//
// Rules:
// - `alloc` places each value in the current chunk when it fits there,
//   aligned; otherwise in the next chunk, appending one when the arena has no
//   next chunk yet. It never goes back to an earlier chunk before the next
//   clear, so the rest of a chunk a value did not fit into stays unused until
//   then. A value larger than a chunk stops the program.
// - `clear` ends the generation: every box of it becomes invalid first, then
//   each value allocated since the last clear is destroyed exactly once, in
//   allocation order, and the chunks are rewound. The arena keeps as many
//   chunks, and room for as many value records, as the largest of the last
//   `kRecentGenerations` generations used, and gives the rest back: a frame
//   no bigger than a recent one asks the system for nothing, and one very
//   large frame is not paid for by all the small ones after it.
// - Destroying the arena clears it, then releases the chunks.
//
// Ownership: the arena owns its chunks and every value in them; ArenaBox
// handles own only their share of the generation's validity flag. A value's
// destructor must not reach another arena value through its box (the
// generation is already invalid when destructors run); dropping the boxes it
// holds is fine. The arena is not re-entrant: nothing may allocate in it while
// it clears or from inside `make` of another `alloc` — the per-thread element
// arena enforces this with its exclusive borrow. Arenas never cross threads.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "xlog/location.h"
#include "xstd/recent_peak.h"
#include "zuda/arena/arena_box.h"
#include "zuda/arena/arena_element.h"
#include "zuda/arena/chunk.h"
#include "zuda/arena/validity_flag.h"

namespace zuda::arena {

class Arena {
 public:
  // Generations whose use the arena keeps room for: a quarter of a second of
  // frames at 60 Hz, few enough that a burst's room goes soon after it.
  static constexpr std::size_t kRecentGenerations = 16;

  // One chunk of `chunk_size` bytes to start with; a size of zero stops the program.
  explicit Arena(std::size_t chunk_size, xlog::Location caller = xlog::Location::current());
  ~Arena();

  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = delete;
  Arena& operator=(Arena&&) = delete;

  // Reserves room for the value `make` returns, builds it right there, and
  // returns a box of it. If `make` throws, nothing is recorded. A value too
  // big for a chunk stops the program, reporting `caller`.
  template <typename Make>
    requires std::invocable<Make> && std::is_object_v<std::invoke_result_t<Make>>
  auto alloc(Make&& make, xlog::Location caller = xlog::Location::current())
      -> ArenaBox<std::invoke_result_t<Make>>;

  // Invalidates every box of the ending generation, destroys its values in
  // allocation order, rewinds the chunks and releases those no recent
  // generation needed. When a destructor throws, the other values are still
  // destroyed and the chunks rewound before the first such exception is
  // rethrown.
  void clear();

  // Bytes the chunks hold: chunk size times chunk count.
  std::size_t capacity() const noexcept { return chunk_size_ * chunks_.size(); }
  std::size_t chunk_size() const noexcept { return chunk_size_; }
  // The chunk that serves the next allocation.
  std::size_t current_chunk_index() const noexcept { return current_chunk_index_; }
  std::span<const Chunk> chunks() const noexcept { return chunks_; }
  // Values allocated since the last clear.
  std::size_t value_count() const noexcept { return elements_.size(); }
  // Values the arena has room to record without growing.
  std::size_t value_capacity() const noexcept { return elements_.capacity(); }

 private:
  // Moves on to the next chunk (appending one if needed) and reserves the
  // bytes there; stops the program when they do not fit in a whole chunk.
  std::byte* reserve_in_next_chunk(std::size_t size, std::size_t alignment, xlog::Location caller);
  // Records what the ending generation used and gives back what none of the
  // recent ones needed; runs once the chunks are rewound.
  void trim_to_recent_use(std::size_t chunks_used, std::size_t values_used) noexcept;

  // Declared so that destruction releases the chunks, then the records, then
  // the flag.
  ValidityFlag valid_;
  std::vector<ArenaElement> elements_;
  std::vector<Chunk> chunks_;
  std::size_t chunk_size_;
  std::size_t current_chunk_index_ = 0;
  xstd::RecentPeak<kRecentGenerations> recent_chunks_;
  xstd::RecentPeak<kRecentGenerations> recent_values_;
};

template <typename Make>
  requires std::invocable<Make> && std::is_object_v<std::invoke_result_t<Make>>
auto Arena::alloc(Make&& make, xlog::Location caller) -> ArenaBox<std::invoke_result_t<Make>> {
  using T = std::invoke_result_t<Make>;
  std::byte* room = chunks_[current_chunk_index_].allocate(sizeof(T), alignof(T));
  if (room == nullptr) [[unlikely]] {
    room = reserve_in_next_chunk(sizeof(T), alignof(T), caller);
  }
  // The prvalue `make` returns initialises the reserved bytes directly.
  T* const value = ::new (static_cast<void*>(room)) T(std::invoke(std::forward<Make>(make)));
  try {
    elements_.push_back(ArenaElement::of(value));
  } catch (...) {
    std::destroy_at(value);
    throw;
  }
  return ArenaBox<T>(valid_, value);
}

}  // namespace zuda::arena
