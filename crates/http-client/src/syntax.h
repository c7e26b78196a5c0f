#pragma once

// Character classes of the HTTP grammar; the URI grammar's are xstd's.

#include "xstd/uri_chars.h"

namespace http_client::syntax {

// A character of a token: a method or a header name.
constexpr bool is_token_char(char c) {
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return xstd::uri_chars::is_alpha(c) || xstd::uri_chars::is_digit(c);
  }
}

}  // namespace http_client::syntax
