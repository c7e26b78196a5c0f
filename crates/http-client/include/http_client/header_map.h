#pragma once

// Header fields of a request or a reply.
//
// HeaderName and HeaderValue are only made by their checked constructors, so
// a HeaderMap never holds a name that is not a token or a value that could
// split a header line. Names keep the spelling they were given and compare
// without regard to ASCII case.
//
// A value may be marked sensitive: it carries a secret (an API key, a bearer
// token). Debug forms never show a sensitive value, and a client drops such
// fields when a redirect leads to another origin.
//
// HeaderMap keeps fields in the order they were added; a name may occur more
// than once. Lookups are linear: a request carries a handful of fields.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xstd/error.h"

namespace http_client {

// Whether two header names are the same: they compare without regard to ASCII
// case.
bool same_header_name(std::string_view a, std::string_view b);

class HeaderName {
 public:
  // Fails with "invalid HTTP header name" unless `text` is a non-empty token.
  static xstd::Result<HeaderName> parse(std::string_view text);

  std::string_view text() const { return text_; }
  // Compares without regard to ASCII case.
  bool is(std::string_view other) const;

  friend bool operator==(const HeaderName& a, const HeaderName& b) { return a.is(b.text_); }

 private:
  explicit HeaderName(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

class HeaderValue {
 public:
  // Fails with "invalid HTTP header value" when `text` holds a control
  // character other than a tab (a line break above all).
  static xstd::Result<HeaderValue> parse(std::string_view text);

  std::string_view text() const { return text_; }
  bool is_sensitive() const { return sensitive_; }
  void set_sensitive(bool sensitive) { sensitive_ = sensitive; }

  // Equal texts; the sensitivity mark does not count.
  friend bool operator==(const HeaderValue& a, const HeaderValue& b) { return a.text_ == b.text_; }
  friend bool operator==(const HeaderValue& a, std::string_view b) { return a.text_ == b; }

 private:
  explicit HeaderValue(std::string text) : text_(std::move(text)) {}

  std::string text_;
  bool sensitive_ = false;
};

// True for the names that carry credentials to an origin by convention:
// "Authorization", "Cookie", "x-api-key" and "x-goog-api-key".
bool is_credential_header(const HeaderName& name);

class HeaderMap {
 public:
  using Field = std::pair<HeaderName, HeaderValue>;
  using const_iterator = std::vector<Field>::const_iterator;

  // Adds a field after the others, keeping earlier fields of the same name.
  void append(HeaderName name, HeaderValue value);
  // Replaces every field of that name by one field, placed where the first
  // of them was (or at the end when there was none).
  void insert(HeaderName name, HeaderValue value);
  // Removes every field of that name; returns how many there were.
  std::size_t remove(std::string_view name);
  // Removes every field for which `drop` holds.
  template <typename Predicate>
  std::size_t remove_if(Predicate drop) {
    return std::erase_if(fields_, [&](const Field& field) { return drop(field.first, field.second); });
  }

  // The first value of that name, or null.
  const HeaderValue* get(std::string_view name) const;
  std::vector<const HeaderValue*> get_all(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name) != nullptr; }

  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  const_iterator begin() const { return fields_.begin(); }
  const_iterator end() const { return fields_.end(); }

 private:
  std::vector<Field> fields_;
};

}  // namespace http_client
