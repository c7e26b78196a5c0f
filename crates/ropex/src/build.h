#pragma once

// How a push turns text into chunks.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "ropex/chunk.h"

namespace ropex {

// From this many pieces on, a push goes through the batched build; helper
// threads start once there is more than one batch.
inline constexpr std::size_t kParallelBuildMinPieces = 48;

// How many leading bytes of `text` go into a last chunk holding `last_len`
// bytes: all of it when it fits, else enough to fill the chunk to 16 bytes
// (none when it holds 16 or more), moved on to the next character boundary.
std::size_t top_up_len(std::size_t last_len, std::string_view text);

// Cuts text into pieces of 1 to 32 bytes that never split a character.
std::vector<std::string_view> cut_pieces(std::string_view text);

// Appends one chunk per piece, in order, on the calling thread.
void append_pieces_sequential(ChunkTree& chunks, std::span<const std::string_view> pieces);

// Appends one chunk per piece, in order: batches of pieces become subtrees on
// worker threads, which are then appended in order. The chunks are the same
// as the sequential build's.
void append_pieces_parallel(ChunkTree& chunks, std::span<const std::string_view> pieces);

}  // namespace ropex
