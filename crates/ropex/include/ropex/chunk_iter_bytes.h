#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "ropex/chunk_iter.h"

namespace ropex {

// The walk of a ChunkIter, yielding each piece as bytes.
class ChunkIterBytes {
 public:
  explicit ChunkIterBytes(ChunkIter chunks) : chunks_(std::move(chunks)) {}

  std::optional<std::span<const std::uint8_t>> next() {
    const auto piece = chunks_.next();
    if (!piece) return std::nullopt;
    return std::span(reinterpret_cast<const std::uint8_t*>(piece->data()), piece->size());
  }

 private:
  ChunkIter chunks_;
};

}  // namespace ropex
