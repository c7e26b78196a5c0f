#include "xstd/string_utf.h"

#include <cstddef>

#include "utf8_walk.h"

namespace xstd {
namespace {

struct Offsets {
  std::size_t utf8 = 0;
  std::size_t utf16 = 0;
};

std::size_t utf16_length(detail::Utf8Char character) { return character.code_point >= 0x10000 ? 2 : 1; }

// Walks the characters from the start while the one at hand starts below
// `bound` in the unit that `in_unit` picks; the characters passed are counted
// in both units.
template <typename InUnit>
Offsets walk_below(std::string_view text, std::size_t bound, InUnit in_unit) {
  Offsets offsets;
  detail::walk_utf8(text, [&](std::size_t, detail::Utf8Char character) {
    if (in_unit(offsets) >= bound) return false;
    offsets.utf8 += character.length;
    offsets.utf16 += utf16_length(character);
    return true;
  });
  return offsets;
}

std::size_t utf16_from_utf8(std::string_view text, std::size_t bound) {
  return walk_below(text, bound, [](const Offsets& at) { return at.utf8; }).utf16;
}

std::size_t utf8_from_utf16(std::string_view text, std::size_t bound) {
  return walk_below(text, bound, [](const Offsets& at) { return at.utf16; }).utf8;
}

}  // namespace

Range utf16_range_from_utf8_range(std::string_view text, Range utf8) {
  return {utf16_from_utf8(text, utf8.start), utf16_from_utf8(text, utf8.end)};
}

Range utf8_range_from_utf16_range(std::string_view text, Range utf16) {
  return {utf8_from_utf16(text, utf16.start), utf8_from_utf16(text, utf16.end)};
}

}  // namespace xstd
