/*
 * Defines the common HTTP methods and accepts other names made of token characters, without
 * changing their case.
 */
#include "http_client/method.h"

#include <algorithm>

#include "syntax.h"

namespace http_client {

const Method Method::GET("GET");
const Method Method::POST("POST");
const Method Method::PUT("PUT");
const Method Method::PATCH("PATCH");
const Method Method::DELETE("DELETE");
const Method Method::HEAD("HEAD");
const Method Method::OPTIONS("OPTIONS");

// Builds its own text instead of copying GET, so it does not depend on GET being initialised
// first.
Method::Method() : text_("GET") {}

xstd::Result<Method> Method::parse(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, syntax::is_token_char)) return xstd::fail("invalid HTTP method");
  return Method(std::string(text));
}

}  // namespace http_client
