#pragma once

// The starts of the extended grapheme clusters of a text, front to back.

#include <cstddef>
#include <string_view>

#include <utf8proc.h>

#include "utf8_walk.h"

namespace xstd::detail {

// Calls visit(start) for each cluster start, the first being 0, until visit
// returns false. The break rules carry state (regional-indicator pairs, emoji
// sequences), so a walk always begins at the start of the text.
template <typename Visit>
void walk_grapheme_starts(std::string_view text, Visit&& visit) {
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  walk_utf8(text, [&](std::size_t offset, Utf8Char character) {
    const auto current = static_cast<utf8proc_int32_t>(character.code_point);
    const bool starts_cluster = previous < 0 || utf8proc_grapheme_break_stateful(previous, current, &state);
    previous = current;
    return !starts_cluster || visit(offset);
  });
}

}  // namespace xstd::detail
