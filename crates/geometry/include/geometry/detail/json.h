#pragma once

// Helpers of the JSON forms, for any nlohmann basic_json type.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace geometry::detail {

// The reader's own error for a value of the wrong type.
template <typename BasicJson>
[[noreturn]] void throw_json_type_error(const BasicJson& json, std::string_view expected) {
  throw BasicJson::type_error::create(
      302, std::string("type must be ").append(expected).append(", but is ").append(json.type_name()), &json);
}

// A member of an object that may be absent; absent and null both leave it unset.
template <typename T, typename BasicJson>
std::optional<T> optional_member(const BasicJson& json, const char* key) {
  if (!json.is_object()) throw_json_type_error(json, "object");
  const auto member = json.find(key);
  if (member == json.end() || member->is_null()) return std::nullopt;
  return member->template get<T>();
}

}  // namespace geometry::detail
