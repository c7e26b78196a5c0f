#include "build.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "xstd/allowed_cores.h"

namespace ropex {
namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Text per batch of the parallel build: enough that a thread is worth its start-up.
constexpr std::size_t kPiecesPerBatch = 2048;

}  // namespace

std::size_t top_up_len(std::size_t last_len, std::string_view text) {
  if (last_len + text.size() <= Chunk::kCapacity) return text.size();
  std::size_t split = std::min(last_len < 16 ? 16 - last_len : 0, text.size());
  // The capacity check only matters for text that is not UTF-8.
  while (split < text.size() && last_len + split < Chunk::kCapacity && is_continuation_byte(text[split])) ++split;
  return split;
}

std::vector<std::string_view> cut_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  pieces.reserve(text.size() / Chunk::kCapacity + 1);
  while (!text.empty()) {
    const std::size_t longest = std::min(Chunk::kCapacity, text.size());
    std::size_t split = longest;
    while (split > 0 && split < text.size() && is_continuation_byte(text[split])) --split;
    // Text that is not UTF-8 may hold no boundary at all: cut it anyway.
    if (split == 0) split = longest;
    pieces.push_back(text.substr(0, split));
    text.remove_prefix(split);
  }
  return pieces;
}

void append_pieces_sequential(ChunkTree& chunks, std::span<const std::string_view> pieces) {
  chunks.append(ChunkTree::from_items(pieces));
}

void append_pieces_parallel(ChunkTree& chunks, std::span<const std::string_view> pieces) {
  const std::size_t batch_count = (pieces.size() + kPiecesPerBatch - 1) / kPiecesPerBatch;
  std::vector<ChunkTree> subtrees(batch_count);
  std::atomic<std::size_t> next_batch = 0;
  // Every thread takes the next batch nobody has taken, so fast threads do more.
  const auto build_batches = [&] {
    for (std::size_t batch; (batch = next_batch.fetch_add(1)) < batch_count;) {
      const std::size_t first = batch * kPiecesPerBatch;
      subtrees[batch] = ChunkTree::from_items(pieces.subspan(first, std::min(kPiecesPerBatch, pieces.size() - first)));
    }
  };
  {
    const std::size_t threads = xstd::threads_per_core(xstd::allowed_cores(), 1, batch_count);
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back(build_batches);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running take the rest
      }
    }
    build_batches();
  }  // the helpers are joined here
  for (ChunkTree& subtree : subtrees) chunks.append(std::move(subtree));
}

}  // namespace ropex
