/*
 * Feeds a byte string to the hasher as little-endian words, so that equal bytes give equal words
 * on either byte order.
 */
#include "xstd/fx_hash.h"

#include <bit>
#include <initializer_list>
#include <cstring>

namespace xstd {
namespace {

std::uint64_t load_le(const char* bytes, std::size_t width) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = 0;
    // A narrower read leaves the upper bytes zero.
    std::memcpy(&word, bytes, width);
    return word;
  } else {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < width; ++i) word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return word;
  }
}

}  // namespace

FxHasher& FxHasher::write_bytes(std::string_view bytes) noexcept {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; at += 8, left -= 8) write_word(load_le(at, 8));
  // Fewer than 8 bytes remain, so each width fits at most once: 7 goes as 4, 2 and 1.
  for (std::size_t width : {4, 2, 1}) {
    if (left >= width) {
      write_word(load_le(at, width));
      at += width;
      left -= width;
    }
  }
  return *this;
}

}  // namespace xstd
