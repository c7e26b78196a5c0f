#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "ropex/chunk.h"
#include "sum_tree/cursor.h"

namespace ropex {

// Walks the text of a byte range of a rope chunk by chunk, handing out slices
// of the chunks without copying. It can seek anywhere inside its range,
// backwards too. The range must start and end on character boundaries; it is
// not clamped to the rope, and the walk simply ends where the rope does.
// The iterator keeps the rope's chunks alive.
class ChunkIter {
 public:
  // `start` must not be after `end`.
  ChunkIter(const ChunkTree& chunks, std::size_t start, std::size_t end);

  // Moves to `offset`, clamped into the range.
  void seek(std::size_t offset);

  // The text from the current offset to the end of its chunk or of the range,
  // without moving; absent at the end.
  std::optional<std::string_view> peek() const;

  // Like peek, then moves past the piece returned.
  std::optional<std::string_view> next();

  std::size_t offset() const { return offset_; }

 private:
  std::size_t start_;
  std::size_t end_;
  std::size_t offset_;
  sum_tree::Cursor<Chunk, std::size_t> cursor_;  // on the chunk that holds offset_
};

}  // namespace ropex
