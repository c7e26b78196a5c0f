#pragma once

// The character classes of the URI grammar, ASCII only: what the URI reader,
// percent-encoding and the HTTP grammar built on them share.

namespace xstd::uri_chars {

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool is_unreserved(char c) {
  return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
constexpr bool is_sub_delim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// A character a path segment (with its "/"), or a query or fragment, holds as
// it is: anything else is written as a "%XX" escape.
constexpr bool is_path_char(char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@' || c == '/'; }
constexpr bool is_query_char(char c) { return is_path_char(c) || c == '?'; }

}  // namespace xstd::uri_chars
