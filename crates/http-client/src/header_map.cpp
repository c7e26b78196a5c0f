/*
 * Checks raw text before it becomes a header name or value, and searches and edits the ordered
 * field list. Name comparisons all end in same_header_name, so lookup, replacement, removal and
 * the credential test agree on which names match. Pointers from get and get_all refer into the
 * list, so a later change to the map can invalidate them.
 */
#include "http_client/header_map.h"

#include <algorithm>
#include <array>

#include "syntax.h"

namespace http_client {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_value_char(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range test; the cast
  // lets them pass.
  const auto byte = static_cast<unsigned char>(c);
  return c == '\t' || (byte >= 0x20 && byte != 0x7f);
}

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  // The size test must come first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

xstd::Result<HeaderName> HeaderName::parse(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, syntax::is_token_char)) {
    return xstd::fail("invalid HTTP header name");
  }
  return HeaderName(std::string(text));
}

bool HeaderName::is(std::string_view other) const { return same_header_name(text_, other); }

xstd::Result<HeaderValue> HeaderValue::parse(std::string_view text) {
  // An empty value passes, since all_of holds for an empty range.
  if (!std::ranges::all_of(text, is_value_char)) return xstd::fail("invalid HTTP header value");
  return HeaderValue(std::string(text));
}

bool is_credential_header(const HeaderName& name) {
  static constexpr std::array<std::string_view, 4> kCredentials = {"authorization", "cookie", "x-api-key",
                                                                    "x-goog-api-key"};
  return std::ranges::any_of(kCredentials, [&](std::string_view credential) { return name.is(credential); });
}

void HeaderMap::append(HeaderName name, HeaderValue value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HeaderMap::insert(HeaderName name, HeaderValue value) {
  const auto first = std::ranges::find_if(fields_, [&](const Field& field) { return field.first == name; });
  if (first == fields_.end()) {
    append(std::move(name), std::move(value));
    return;
  }
  // Erasing invalidates the iterator, so the position is kept as an index. No match precedes it,
  // so it stays right: replacing B in A, B, C, B leaves A, C and puts the new field at 1.
  const auto index = first - fields_.begin();
  std::erase_if(fields_, [&](const Field& field) { return field.first == name; });
  fields_.emplace(fields_.begin() + index, std::move(name), std::move(value));
}

std::size_t HeaderMap::remove(std::string_view name) {
  return std::erase_if(fields_, [&](const Field& field) { return field.first.is(name); });
}

const HeaderValue* HeaderMap::get(std::string_view name) const {
  const auto found = std::ranges::find_if(fields_, [&](const Field& field) { return field.first.is(name); });
  return found == fields_.end() ? nullptr : &found->second;
}

std::vector<const HeaderValue*> HeaderMap::get_all(std::string_view name) const {
  std::vector<const HeaderValue*> values;
  for (const auto& [field_name, value] : fields_) {
    if (field_name.is(name)) values.push_back(&value);
  }
  return values;
}

}  // namespace http_client
