#include "zuda/arena/chunk.h"

#include <cstdint>
#include <utility>

namespace zuda::arena {

Chunk::Chunk(std::size_t size)
    // Left uninitialised: a chunk is written only by the values placed in it.
    : memory_(std::make_unique_for_overwrite<std::byte[]>(size)),
      end_(memory_.get() + size),
      offset_(memory_.get()) {}

Chunk::Chunk(Chunk&& other) noexcept
    : memory_(std::move(other.memory_)),
      end_(std::exchange(other.end_, nullptr)),
      offset_(std::exchange(other.offset_, nullptr)) {}

Chunk& Chunk::operator=(Chunk&& other) noexcept {
  memory_ = std::move(other.memory_);
  end_ = std::exchange(other.end_, nullptr);
  offset_ = std::exchange(other.offset_, nullptr);
  return *this;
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
