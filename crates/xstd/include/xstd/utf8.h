#pragma once

// UTF-8 checks and repair for bytes that come from outside (reply bodies,
// decoded URLs, files).
//
// A lossy conversion replaces each maximal invalid subsequence with one
// U+FFFD REPLACEMENT CHARACTER: the longest prefix of a well-formed sequence
// that cannot be completed counts once, and any other bad byte counts alone.
// "\xF0\x9F\x98" followed by "A" gives one U+FFFD then "A"; "\xC0\x80" gives two.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xstd/error.h"

namespace xstd::utf8 {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The number of leading bytes that form valid UTF-8.
std::size_t valid_up_to(std::string_view bytes);

inline bool is_valid(std::string_view bytes) { return valid_up_to(bytes) == bytes.size(); }

// The bytes themselves when they are valid UTF-8, else an error naming where
// they stop being so: "invalid utf-8 sequence of 1 bytes from index 2", or
// "incomplete utf-8 byte sequence from index 5" when they end inside a character.
Result<std::string_view> validate(std::string_view bytes);

// Whether bytes that arrive in pieces (the reads of a file) are valid UTF-8
// as a whole, with a character free to be split between two pieces:
//
//   StreamValidator text;
//   while (read(piece)) text.feed(piece);
//   if (text.is_valid()) ...
class StreamValidator {
 public:
  // Takes the next piece; false once the bytes so far can no longer be valid.
  bool feed(std::string_view piece);

  // Every byte fed is valid and the last piece ended on a character's end.
  bool is_valid() const { return valid_ && pending_size_ == 0; }

 private:
  bool valid_ = true;
  // The start of a character the last piece ended inside.
  std::array<char, 4> pending_{};
  std::uint8_t pending_size_ = 0;
};

// Appends the UTF-8 form of one Unicode scalar value.
void append(std::string& out, char32_t code);

// The bytes with every maximal invalid subsequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);
void append_lossy(std::string& out, std::string_view bytes);

}  // namespace xstd::utf8
