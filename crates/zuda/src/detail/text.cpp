/*
 * Wraps utf8proc so that parsers can walk UTF-8 text one code point at a time, classify what they
 * find and write characters back as UTF-8.
 */
#include "detail/text.h"

#include <utf8proc.h>

#include "xstd/shared_string.h"
#include "xstd/white_space.h"

namespace zuda::detail {

char32_t next_char(std::string_view text, std::size_t& at) {
  utf8proc_int32_t code_point = 0;
  const auto consumed = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                         static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
  // Zero or a negative count means nothing was decoded, and stepping one byte keeps a caller's
  // loop moving past bad input. At the end of the text this would step beyond it, so callers must
  // check the position first, as take_while does.
  if (consumed <= 0) {
    at += 1;
    return U'\uFFFD';
  }
  at += static_cast<std::size_t>(consumed);
  return static_cast<char32_t>(code_point);
}

char32_t first_char(std::string_view text) {
  std::size_t at = 0;
  return next_char(text, at);
}

void append_utf8(std::string& out, char32_t c) {
  // UTF-8 needs at most four bytes per code point. For a value above U+10FFFF the length is zero
  // and nothing is appended.
  utf8proc_uint8_t bytes[4];
  const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

char32_t to_lowercase(char32_t c) { return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))); }

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_identifier_char(char32_t c) { return c == U'-' || c == U'_' || is_alphanumeric(c); }

std::string_view skip_white_space(std::string_view text) {
  // The parameter is a copy of the caller's view, so shortening it here leaves the caller's view
  // unchanged.
  take_while(text, xstd::is_white_space);
  return text;
}

std::string debug_char(char32_t c) {
  std::string character;
  append_utf8(character, c);
  return xstd::debug_quoted(character, '\'');
}

}  // namespace zuda::detail
