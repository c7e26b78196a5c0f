#pragma once

// The four word-boundary scans of a text input, over the part of its text
// before or after an index. Words are runs of word characters
// (xstd::xtext::is_word_char), tested on single code points, so a combining
// mark after a letter is not part of its word. Each scan answers how many
// bytes it stepped over, whole characters only; it walks only as far as it
// goes, so a scan in a long text costs what it steps over.
//
// The part is valid UTF-8 cut on character boundaries.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace headless::text_input::word_scan {

// Forward over `after` (the text after the index): at least one character,
// then on to the first end of a word, or the end of the part. From the end
// of a word this reaches the end of the next one.
std::size_t to_word_end(std::string_view after);

// Backward over `before` (the text before the index): at least one
// character, then back to the first start of a word, or the start. From the
// start of a word this reaches the start of the previous one.
std::size_t to_word_start(std::string_view before);

// Backward over the run of non-word characters that ends the part: 0 when
// the part ends with a word character.
std::size_t to_previous_word_end(std::string_view before);

// Forward over the run of non-word characters that starts the part: 0 when
// the part starts with a word character.
std::size_t to_next_word_start(std::string_view after);

// The first two code points of `text`, each none where the text ends first.
std::pair<std::optional<char32_t>, std::optional<char32_t>> first_two_chars(std::string_view text);

}  // namespace headless::text_input::word_scan
