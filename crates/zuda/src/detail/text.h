#pragma once

// Character-level helpers shared by the keyboard and keymap parsers.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuda::detail {

// Decodes the code point starting at `text[at]` and advances `at` past it.
// A malformed byte decodes as U+FFFD and advances by one.
char32_t next_char(std::string_view text, std::size_t& at);

// The character starting at the front of `text`; `text` must not be empty.
char32_t first_char(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// The character's lowercase form in Unicode (itself when it has none).
char32_t to_lowercase(char32_t c);

// Alphabetic or numeric in Unicode (letters, letter numbers, digits, other numbers).
bool is_alphanumeric(char32_t c);

// A key-context identifier character: '-', '_' or alphanumeric.
bool is_identifier_char(char32_t c);

// Splits off the longest run at the front of `text` of characters that
// satisfy `matches`, and returns it.
template <typename Predicate>
std::string_view take_while(std::string_view& text, Predicate matches) {
  std::size_t end = 0;
  while (end < text.size()) {
    std::size_t next = end;
    if (!matches(next_char(text, next))) break;
    end = next;
  }
  const std::string_view taken = text.substr(0, end);
  text.remove_prefix(end);
  return taken;
}

// The text with leading white space removed.
std::string_view skip_white_space(std::string_view text);

// The debug form of a character: xstd::debug_quoted with single quotes.
std::string debug_char(char32_t c);

}  // namespace zuda::detail
