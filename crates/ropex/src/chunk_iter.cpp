#include "ropex/chunk_iter.h"

#include <algorithm>

#include <fmt/core.h>

namespace ropex {

using sum_tree::Bias;

ChunkIter::ChunkIter(const ChunkTree& chunks, std::size_t start, std::size_t end)
    : start_(start), end_(end), offset_(start), cursor_(chunks.cursor<std::size_t>()) {
  if (start > end) xlog::fatal(fmt::format("chunk range {}..{} starts after its end", start, end));
  cursor_.seek(start, Bias::Right);
}

void ChunkIter::seek(std::size_t offset) {
  const std::size_t target = std::clamp(offset, start_, end_);
  // The parser reads on from where it stopped, so most seeks stay in or move
  // past the current chunk; only a seek backwards starts again from the root.
  if (target >= cursor_.start()) {
    cursor_.seek_forward(target, Bias::Right);
  } else {
    cursor_.seek(target, Bias::Right);
  }
  offset_ = target;
}

std::optional<std::string_view> ChunkIter::peek() const {
  if (offset_ >= end_) return std::nullopt;
  const Chunk* chunk = cursor_.item();
  if (chunk == nullptr) return std::nullopt;
  const std::size_t chunk_start = cursor_.start();
  const std::size_t piece_end = std::min(end_, chunk_start + chunk->len());
  return chunk->text().substr(offset_ - chunk_start, piece_end - offset_);
}

std::optional<std::string_view> ChunkIter::next() {
  const auto piece = peek();
  if (!piece) return std::nullopt;
  offset_ += piece->size();
  if (offset_ >= cursor_.end()) cursor_.next();
  return piece;
}

}  // namespace ropex
