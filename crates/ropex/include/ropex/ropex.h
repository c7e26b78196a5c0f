#pragma once

// Ropex: the text store the syntax highlighter parses and queries. The text
// is held as chunks of at most 32 bytes in a sum tree, so a parser can read it
// piece by piece from any byte offset without one large copy.
//
// A rope is a value with shared structure: copies share their chunks and a
// push copies only what it changes. A built rope can be read from any number
// of threads at once.

#include <cstddef>
#include <string_view>

#include "ropex/chunk.h"
#include "ropex/chunk_iter.h"

namespace ropex {

class Ropex {
 public:
  Ropex() = default;

  static Ropex from(std::string_view text) {
    Ropex rope;
    rope.push(text);
    return rope;
  }

  // Appends text. The last chunk is topped up first: it takes the whole text
  // when that fits, otherwise enough to hold at least 16 bytes; the rest is cut
  // into chunks of up to 32 bytes, never inside a character. Very long texts
  // are cut into chunks on several threads.
  void push(std::string_view text);

  // The length in bytes.
  std::size_t len() const { return chunks_.summary(); }

  ChunkIter chunk_iter() const { return ChunkIter(chunks_, 0, len()); }

  // The chunks of start..end; `start` must not be after `end`.
  ChunkIter chunk_iter_from_range(std::size_t start, std::size_t end) const {
    return ChunkIter(chunks_, start, end);
  }

 private:
  ChunkTree chunks_;
};

}  // namespace ropex
