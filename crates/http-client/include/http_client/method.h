#pragma once

// The method of a request: one of the standard ones or any other token.

#include <string>
#include <string_view>

#include "xstd/error.h"

namespace http_client {

class Method {
 public:
  static const Method GET;
  static const Method POST;
  static const Method PUT;
  static const Method PATCH;
  static const Method DELETE;
  static const Method HEAD;
  static const Method OPTIONS;

  // GET.
  Method();
  // Fails with "invalid HTTP method" unless `text` is a non-empty token.
  static xstd::Result<Method> parse(std::string_view text);

  std::string_view text() const { return text_; }

  friend bool operator==(const Method&, const Method&) = default;

 private:
  explicit Method(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace http_client
