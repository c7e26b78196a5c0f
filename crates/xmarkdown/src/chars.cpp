/*
 * Sorts code points into Markdown's character classes, reads characters forwards and backwards in
 * UTF-8 text, and folds labels into comparable keys. The classifiers settle ASCII with plain
 * comparisons and consult Unicode tables from 0x80 up. Every read of a character ends in
 * decode_char, which reports a length of at least 1 even for bad bytes, so a scan that advances by
 * it cannot stall.
 */
#include "chars.h"

#include <cstdlib>
#include <string>

#include <utf8proc.h>

#include "xstd/punctuation.h"

namespace xmarkdown::detail {

namespace {

utf8proc_category_t category(char32_t c) {
  return static_cast<utf8proc_category_t>(utf8proc_category(static_cast<utf8proc_int32_t>(c)));
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
  if (c < 0x80) return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
  return category(c) == UTF8PROC_CATEGORY_ZS;
}

bool is_unicode_punctuation(char32_t c) {
  if (c < 0x80) return is_ascii_punctuation(static_cast<char>(c));
  return xstd::is_punctuation_or_symbol(c);
}

bool is_unicode_alphanumeric(char32_t c) {
  if (c < 0x80) return is_ascii_alphanumeric(static_cast<char>(c));
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

char32_t decode_char(std::string_view text, std::size_t at, std::size_t& length) {
  length = 1;
  if (at >= text.size()) return U'\n';
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return byte;
  utf8proc_int32_t code = 0;
  const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                     static_cast<utf8proc_ssize_t>(text.size() - at), &code);
  // The length is still 1 here, so a malformed sequence is stepped over one byte at a time.
  if (used <= 0) return U'\uFFFD';
  length = static_cast<std::size_t>(used);
  return static_cast<char32_t>(code);
}

char32_t char_at(std::string_view text, std::size_t at) {
  std::size_t length = 0;
  return decode_char(text, at, length);
}

std::size_t char_boundary_at_or_before(std::string_view text, std::size_t at) {
  if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return at;
  // A character is at most four bytes: its lead byte is at most three back.
  std::size_t lead = at;
  for (int i = 0; i < 3 && lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80; ++i) --lead;
  std::size_t length = 0;
  decode_char(text, lead, length);
  // The lead byte counts only if its character really reaches `at`. In the three-byte U+20AC, at =
  // 2 gives lead 0 and 0 + 3 > 2, so 0; in "a" followed by a stray 0x80, at = 1 gives 0 + 1 > 1,
  // which fails, so the stray byte stands alone.
  return lead + length > at ? lead : at;
}

char32_t char_before(std::string_view text, std::size_t at) {
  if (at == 0 || at > text.size()) return U'\n';
  const std::size_t start = char_boundary_at_or_before(text, at - 1);
  std::size_t length = 0;
  const char32_t c = decode_char(text, start, length);
  // The character must end exactly at `at`; an offset inside a multi-byte character gives U+FFFD.
  return start + length == at ? c : U'\uFFFD';
}

std::string normalize_label(std::string_view label) {
  std::string collapsed;
  collapsed.reserve(label.size());
  bool ascii = true;
  bool pending_space = false;
  for (const char c : label) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A space is only noted here and written before the next other byte, so leading and trailing
      // runs vanish: "  Foo \n Bar " becomes "Foo Bar", then "foo bar".
      pending_space = !collapsed.empty();
      continue;
    }
    if (pending_space) collapsed += ' ';
    pending_space = false;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    collapsed += c;
  }
  if (ascii) {
    for (char& c : collapsed) c = ascii_lower(c);
    return collapsed;
  }
  utf8proc_uint8_t* folded = nullptr;
  const auto length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(collapsed.data()),
                   static_cast<utf8proc_ssize_t>(collapsed.size()), &folded,
                   static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (length < 0) {
    // Not valid UTF-8: fold the ASCII letters and keep the rest byte for byte.
    for (char& c : collapsed) c = ascii_lower(c);
    return collapsed;
  }
  std::string result(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length));
  // utf8proc_map allocates its result with malloc, so it is freed here once copied.
  std::free(folded);
  return result;
}

}  // namespace xmarkdown::detail
