#pragma once

// FxHash: the small, fast, non-cryptographic hash the system uses for maps
// keyed by shared strings and type ids. Each piece of input is mixed in as
//   hash = (rotl(hash, 5) ^ word) * 0x517cc1b727220a95
// with bytes taken as 8-byte little-endian words, then the remaining 4-, 2-
// and 1-byte pieces. A text is its bytes followed by one byte 0xFF, so a
// SharedString and a std::string_view of the same text hash alike. The hash
// only decides speed, never results.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xstd {

class FxHasher {
 public:
  constexpr FxHasher& write_word(std::uint64_t word) noexcept {
    hash_ = (rotate_left(hash_, 5) ^ word) * kSeed;
    return *this;
  }

  FxHasher& write_bytes(std::string_view bytes) noexcept;

  FxHasher& write_text(std::string_view text) noexcept { return write_bytes(text).write_word(0xFF); }

  constexpr std::uint64_t finish() const noexcept { return hash_; }

 private:
  static constexpr std::uint64_t kSeed = 0x517cc1b727220a95;

  static constexpr std::uint64_t rotate_left(std::uint64_t value, int bits) noexcept {
    return (value << bits) | (value >> (64 - bits));
  }

  std::uint64_t hash_ = 0;
};

// Hash of any text, usable as the transparent hasher of unordered maps keyed
// by SharedString (look-ups by std::string_view need no SharedString):
//   std::unordered_map<SharedString, int, xstd::TextHash, std::equal_to<>>
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(FxHasher().write_text(text).finish());
  }
};

}  // namespace xstd
