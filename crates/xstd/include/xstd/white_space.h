#pragma once

// White space as Unicode defines it (the White_Space property): the ASCII
// blanks and line breaks, NEL, no-break spaces, the typographic spaces and
// the line and paragraph separators.

#include <string_view>

namespace xstd {

bool is_white_space(char32_t c);

// `text` without the white space at both ends. Bytes that are not UTF-8 are
// kept, never trimmed.
std::string_view trim_white_space(std::string_view text);

}  // namespace xstd
