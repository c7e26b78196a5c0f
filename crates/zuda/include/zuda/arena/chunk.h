#pragma once

// Chunk: one fixed-size block of arena memory with a bump pointer.
//
// The chunk owns its memory (one mapping of its own, given back to the system
// with the chunk, so a released chunk leaves the resident set) and hands it
// out front to back; it never frees single values, only rewinds as a whole.
// Addresses stay put when the chunk object itself is moved.

#include <cstddef>

namespace zuda::arena {

class Chunk {
 public:
  // Maps `size` bytes (at least one); std::bad_alloc when the system has none.
  explicit Chunk(std::size_t size);

  Chunk(Chunk&& other) noexcept;
  Chunk& operator=(Chunk&& other) noexcept;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk();

  // Reserves `size` bytes at the first address at or after the bump pointer
  // that is a multiple of `alignment` (a power of two). Returns that address
  // and moves the bump pointer past the bytes, or returns null and leaves the
  // chunk untouched when they would run past the end (ending exactly at the
  // end fits).
  std::byte* allocate(std::size_t size, std::size_t alignment) noexcept;

  // Makes the whole chunk free again.
  void reset() noexcept { offset_ = start(); }

  std::byte* start() const noexcept { return start_; }
  std::byte* end() const noexcept { return end_; }
  // The bump pointer: the first free address.
  std::byte* offset() const noexcept { return offset_; }
  bool is_empty() const noexcept { return offset_ == start(); }

 private:
  void release() noexcept;

  std::byte* start_;
  std::byte* end_;
  std::byte* offset_;
};

}  // namespace zuda::arena
