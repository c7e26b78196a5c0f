/*
 * A push first fills the last chunk and then cuts the rest into new ones, so chunk boundaries
 * depend on how the text was split among pushes.
 */
#include "ropex/ropex.h"

#include "build.h"

namespace ropex {

void Ropex::push(std::string_view text) {
  if (const Chunk* last = chunks_.last()) {
    const std::size_t top_up = top_up_len(last->len(), text);
    if (top_up > 0) {
      chunks_.update_last([&](Chunk& chunk) { chunk.push(text.substr(0, top_up)); });
      text.remove_prefix(top_up);
    }
  }
  const auto pieces = cut_pieces(text);
  if (pieces.size() >= kParallelBuildMinPieces) {
    append_pieces_parallel(chunks_, pieces);
  } else {
    append_pieces_sequential(chunks_, pieces);
  }
}

}  // namespace ropex
