#pragma once

// Caret steps by user-perceived characters: the extended grapheme clusters of
// Unicode Standard Annex 29 (a letter with its combining marks, a flag, an
// emoji sequence). Indices are UTF-8 byte offsets; they need not lie on a
// cluster boundary and may lie past the end.

#include <cstddef>
#include <string_view>

namespace xstd {

// The first cluster start after `ix`, or the text's length when there is none.
std::size_t next_utf8_ix(std::string_view text, std::size_t ix);

// The last cluster start before `ix`, or 0 when there is none. From inside a
// cluster that is the start of the cluster holding `ix`.
std::size_t previous_utf8_ix(std::string_view text, std::size_t ix);

}  // namespace xstd
