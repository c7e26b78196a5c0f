#pragma once

// Conversions of text ranges between UTF-8 byte offsets (used everywhere
// inside the system) and UTF-16 code units (the platform's text-input
// protocol). Each bound converts on its own, counting from the start of the
// text. A bound inside a character counts that whole character, so it rounds
// up to the character's end; a bound past the end gives the text's whole
// length in the other unit.

#include <string_view>

#include "xstd/range.h"

namespace xstd {

Range utf16_range_from_utf8_range(std::string_view text, Range utf8);
Range utf8_range_from_utf16_range(std::string_view text, Range utf16);

}  // namespace xstd
