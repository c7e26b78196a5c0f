#include "zuda/arena/chunk.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace zuda::arena {
namespace {

std::byte* map_chunk(std::size_t size) {
  // A mapping of its own rather than the heap: a chunk let go after a large
  // frame returns its pages to the system at once, where a freed heap block
  // may stay resident behind its neighbours. Pages are touched, and become
  // resident, only as values are placed.
  void* const memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::byte*>(memory);
}

}  // namespace

Chunk::Chunk(std::size_t size) : start_(map_chunk(size)), end_(start_ + size), offset_(start_) {}

Chunk::Chunk(Chunk&& other) noexcept
    : start_(std::exchange(other.start_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      offset_(std::exchange(other.offset_, nullptr)) {}

Chunk& Chunk::operator=(Chunk&& other) noexcept {
  if (this != &other) {
    release();
    start_ = std::exchange(other.start_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    offset_ = std::exchange(other.offset_, nullptr);
  }
  return *this;
}

Chunk::~Chunk() { release(); }

void Chunk::release() noexcept {
  if (start_ != nullptr) ::munmap(start_, static_cast<std::size_t>(end_ - start_));
}

std::byte* Chunk::allocate(std::size_t size, std::size_t alignment) noexcept {
  // The address itself is aligned, not its distance from the start: the
  // chunk's memory carries no alignment promise of its own.
  const auto offset = reinterpret_cast<std::uintptr_t>(offset_);
  const auto end = reinterpret_cast<std::uintptr_t>(end_);
  const std::uintptr_t aligned = (offset + (alignment - 1)) & ~std::uintptr_t{alignment - 1};
  if (aligned < offset || aligned > end || size > end - aligned) return nullptr;
  std::byte* const address = offset_ + (aligned - offset);
  offset_ = address + size;
  return address;
}

}  // namespace zuda::arena
