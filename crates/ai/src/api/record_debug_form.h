#pragma once

// The debug forms of wire records, for the request and stream log lines,
// written from the same JSON declarations that read and write them:
//
//   record        Name { member: value, … }   (an empty one: Name)
//   enumeration   its string in CamelCase: "in_progress" → InProgress
//   union         the active alternative
//   optional      None / Some(value)
//   text          quoted, in full
//   list, map     [a, b], {"key": value}
//   free JSON     its compact text
//
// A type with a hand-made form declares
// debug_form(std::string&, std::type_identity<T>, const T&) in its own
// namespace, where argument-dependent lookup finds it; the type tag keeps a
// value that merely converts to T from taking T's form.

#include <concepts>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/number_text.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"

namespace ai::api::record_debug {

namespace detail {

// "in_progress" → "InProgress", "web_search_preview" → "WebSearchPreview".
std::string camel_case(std::string_view name);

template <typename T>
std::string_view short_type_name() {
  std::string_view name = xstd::type_name<T>();
  name = name.substr(0, name.find('<'));
  const std::size_t separator = name.rfind("::");
  return separator == std::string_view::npos ? name : name.substr(separator + 2);
}

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <typename T>
inline constexpr bool is_vector = false;
template <typename T>
inline constexpr bool is_vector<std::vector<T>> = true;

template <typename T>
inline constexpr bool is_map = false;
template <typename V>
inline constexpr bool is_map<std::map<std::string, V>> = true;

template <typename T>
inline constexpr bool is_record_schema = false;
template <typename... M>
inline constexpr bool is_record_schema<xstd::json::RecordSchema<M...>> = true;

template <typename T>
inline constexpr bool is_enumeration_schema = false;
template <typename E, std::size_t N>
inline constexpr bool is_enumeration_schema<xstd::json::EnumerationSchema<E, N>> = true;

template <typename T>
using SchemaOf = std::remove_cvref_t<decltype(json_schema(std::type_identity<T>{}))>;

template <typename... A>
const std::variant<A...>& as_variant(const std::variant<A...>& value) {
  return value;
}

}  // namespace detail

template <typename T>
void write_debug(std::string& out, const T& value);

// Name { member: value, … } from T's record declaration, ignoring any
// hand-made form of T itself.
template <typename T>
void write_debug_record(std::string& out, const T& value) {
  out += detail::short_type_name<T>();
  if constexpr (requires { json_schema(std::type_identity<T>{}); }) {
    const auto schema = json_schema(std::type_identity<T>{});
    if constexpr (std::tuple_size_v<decltype(schema.members)> > 0) {
      out += " { ";
      bool first = true;
      std::apply(
          [&](const auto&... member) {
            ((out += first ? "" : ", ", first = false, out += member.name, out += ": ",
              write_debug(out, value.*member.pointer)),
             ...);
          },
          schema.members);
      out += " }";
    }
  }
}

template <typename T>
void write_debug(std::string& out, const T& value) {
  if constexpr (requires { debug_form(out, std::type_identity<T>{}, value); }) {
    debug_form(out, std::type_identity<T>{}, value);
  } else if constexpr (std::same_as<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::integral<T>) {
    out += fmt::format("{}", +value);
  } else if constexpr (std::floating_point<T>) {
    out += xstd::format_float(value, xstd::FloatStyle::Debug);
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, xstd::SharedString>) {
    out += fmt::format("{:?}", value);
  } else if constexpr (std::same_as<T, xstd::json::Value>) {
    out += value.dump();
  } else if constexpr (detail::is_optional<T>) {
    if (!value) {
      out += "None";
    } else {
      out += "Some(";
      write_debug(out, *value);
      out += ")";
    }
  } else if constexpr (detail::is_vector<T>) {
    out += "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ", ";
      write_debug(out, value[i]);
    }
    out += "]";
  } else if constexpr (detail::is_map<T>) {
    out += "{";
    bool first = true;
    for (const auto& [key, entry] : value) {
      out += first ? "" : ", ";
      first = false;
      out += fmt::format("{:?}: ", key);
      write_debug(out, entry);
    }
    out += "}";
  } else if constexpr (std::is_enum_v<T> && fmt::is_formattable<T>::value) {
    out += fmt::format("{:?}", value);  // catalogue models, roles
  } else if constexpr (std::is_enum_v<T>) {
    for (const auto& entry : json_schema(std::type_identity<T>{}).values) {
      if (entry.value == value) out += detail::camel_case(entry.name);
    }
  } else if constexpr (requires { detail::as_variant(value); }) {
    std::visit([&](const auto& alternative) { write_debug(out, alternative); }, detail::as_variant(value));
  } else {
    write_debug_record(out, value);
  }
}

template <typename T>
std::string debug_text(const T& value) {
  std::string out;
  write_debug(out, value);
  return out;
}


}  // namespace ai::api::record_debug
