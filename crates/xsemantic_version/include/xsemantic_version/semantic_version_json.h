#pragma once

// JSON form of SemanticVersion: {"major": 1, "minor": 2, "patch": 3}.
// Reading requires all three members as non-negative integers (a fraction or a
// negative number is refused rather than truncated); other members are ignored.
// Failures throw the JSON library's own errors, as its conversions do.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "xsemantic_version/semantic_version.h"

namespace xsemantic_version {

namespace detail {
template <typename Json>
std::uint64_t version_number(const Json& json, const char* key) {
  const auto& number = json.at(key);
  if (number.is_number_unsigned()) return number.template get<std::uint64_t>();
  if (number.is_number_integer() && number.template get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(number.template get<std::int64_t>());
  }
  throw Json::type_error::create(
      302, std::string("version member \"") + key + "\" must be a non-negative integer, but is " +
               (number.is_number() ? number.dump() : number.type_name()),
      &json);
}
}  // namespace detail

template <typename Json>
void to_json(Json& json, const SemanticVersion& version) {
  json = Json::object();
  json["major"] = version.major;
  json["minor"] = version.minor;
  json["patch"] = version.patch;
}

template <typename Json>
void from_json(const Json& json, SemanticVersion& version) {
  if (!json.is_object()) {
    throw Json::type_error::create(
        302, std::string("a version must be an object, but is ") + json.type_name(), &json);
  }
  version = SemanticVersion(detail::version_number(json, "major"),
                            detail::version_number(json, "minor"),
                            detail::version_number(json, "patch"));
}

}  // namespace xsemantic_version
