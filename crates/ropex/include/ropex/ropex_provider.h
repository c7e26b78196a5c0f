#pragma once

// Hands a rope's text to the syntax parser and its query engine without
// copying it. The parser's read callback asks for the text at a byte offset
// and takes whatever run of bytes comes back:
//
//   const char* read(void* payload, uint32_t byte, TSPoint, uint32_t* bytes_read) {
//     const auto bytes = static_cast<RopexProvider*>(payload)->read(byte);
//     *bytes_read = static_cast<uint32_t>(bytes.size());
//     return bytes.data();
//   }
//
// The query engine reads a node's text with `text(start_byte, end_byte)`.
// Every slice handed out stays valid as long as the provider lives.

#include <cstddef>
#include <string_view>
#include <utility>

#include "ropex/chunk_iter.h"
#include "ropex/chunk_iter_bytes.h"
#include "ropex/ropex.h"

namespace ropex {

class RopexProvider {
 public:
  explicit RopexProvider(Ropex rope) : rope_(std::move(rope)), reader_(rope_.chunk_iter()) {}

  // The bytes from `byte_offset` to the end of the chunk that holds it; empty
  // at or past the end of the text.
  std::string_view read(std::size_t byte_offset) {
    reader_.seek(byte_offset);
    return reader_.next().value_or(std::string_view());
  }

  // The text of a syntax node's byte range, chunk by chunk.
  ChunkIterBytes text(std::size_t start_byte, std::size_t end_byte) const {
    return ChunkIterBytes(rope_.chunk_iter_from_range(start_byte, end_byte));
  }

 private:
  Ropex rope_;
  ChunkIter reader_;  // the parser reads mostly forward, so one walk serves every call
};

}  // namespace ropex
