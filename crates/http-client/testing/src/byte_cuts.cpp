/*
 * Cuts a byte string into consecutive pieces at given offsets, at a fixed size or at seeded
 * pseudo-random sizes. Pieces are copies, so they outlive the input view. Arguments that would
 * break the cutting rules go to xlog::fatal.
 */
#include "http_client/testing/byte_cuts.h"

#include <algorithm>
#include <random>

#include "xlog/fatal.h"

namespace http_client::testing {

std::vector<std::string> split_at(std::string_view bytes, const std::vector<std::size_t>& offsets) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (const std::size_t offset : offsets) {
    // Since start begins at 0 and then follows the last cut, one comparison rejects a zero,
    // repeated or falling offset.
    if (offset <= start || offset >= bytes.size()) {
      xlog::fatal("split_at needs offsets that rise strictly and lie inside the bytes");
    }
    pieces.emplace_back(bytes.substr(start, offset - start));
    start = offset;
  }
  // Adds the tail after the last cut: "abcdef" with offsets 2 and 5 gives "ab", "cde" and "f".
  // Without offsets the whole input is one piece.
  if (start < bytes.size()) pieces.emplace_back(bytes.substr(start));
  return pieces;
}

std::vector<std::string> split_every(std::string_view bytes, std::size_t size) {
  if (size == 0) xlog::fatal("split_every needs a piece size of at least 1");
  std::vector<std::string> pieces;
  // substr clamps at the end, so 7 bytes in threes give 3, 3 and 1.
  for (std::size_t start = 0; start < bytes.size(); start += size) pieces.emplace_back(bytes.substr(start, size));
  return pieces;
}

std::vector<std::string> split_randomly(std::string_view bytes, std::uint64_t seed, std::size_t max_piece) {
  if (max_piece == 0) xlog::fatal("split_randomly needs a largest piece of at least 1 byte");
  // The engine's output is fixed by the standard; the distributions are not,
  // so the piece length is derived from the raw output.
  std::mt19937_64 engine(seed);
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < bytes.size();) {
    // With max_piece 16 the remainder is 0 to 15 and the length 1 to 16, so the loop always
    // advances. One draw is made per piece; drawing more or fewer would change the cuts a seed
    // stands for.
    const std::size_t length = 1 + static_cast<std::size_t>(engine() % max_piece);
    pieces.emplace_back(bytes.substr(start, length));
    start += length;
  }
  return pieces;
}

}  // namespace http_client::testing
