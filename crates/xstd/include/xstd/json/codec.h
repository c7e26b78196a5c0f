#pragma once

// Typed reading and writing of JSON.
//
//   auto usage = XTRY(xstd::json::from_str<Usage>(text));
//   std::string body = xstd::json::to_string(request);
//
// Every type that can be read or written has a Codec:
//
//   template <> struct xstd::json::Codec<T> {
//     static Status read(Node node, T& out);         // fills a default-constructed T
//     static void write(Writer& out, const T& value);
//   };
//
// A codec that reads only one kind of JSON value may also say so:
//
//     static constexpr bool accepts(Kind kind);      // false: read fails at once
//
// An untagged union then skips that alternative for other kinds without
// building the error message it would throw away.
//
// This header gives the codecs of the plain types; records, string
// enumerations and unions declare themselves with xstd/json/schema.h, and
// free-form values are xstd/json/value.h's.
//
// Reading is strict about what the type expects and names the cause when it
// fails, in these words:
//
//   bool                   only true or false               "expected a boolean"
//   integers               only JSON integers in range      "expected u8" … "expected i64"
//                          (no fraction, no exponent)        out of range: "invalid value: integer `256`, expected u8"
//   float, double          any JSON number                  "expected f32", "expected f64"
//   std::string            only strings                     "expected a string"
//   std::optional<T>       null gives nothing, else a T
//   std::vector<T>         arrays, element by element       "expected a sequence"
//   maps from std::string  objects; a repeated key keeps    "expected a map"
//                          the later value
//
// e.g. "invalid type: floating point `4.0`, expected i64 at line 1 column 10".

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "xstd/error.h"
#include "xstd/json/document.h"
#include "xstd/json/writer.h"

namespace xstd::json {

using Status = Result<void>;

template <typename T, typename Enable = void>
struct Codec;

template <typename T>
concept Readable = requires(Node node, T& out) {
  { Codec<T>::read(node, out) } -> std::same_as<Status>;
};

template <typename T>
concept Writable = requires(Writer& writer, const T& value) { Codec<T>::write(writer, value); };

// Whether T's codec can read a value of this kind: false only when the codec
// declares the one kind it reads and this is another.
template <typename T>
constexpr bool may_read(Kind kind) {
  if constexpr (requires { Codec<T>::accepts(kind); }) {
    return Codec<T>::accepts(kind);
  } else {
    return true;
  }
}

template <Readable T>
Status read(Node node, T& out) {
  return Codec<T>::read(node, out);
}

template <Writable T>
void write(Writer& writer, const T& value) {
  Codec<T>::write(writer, value);
}

// Reads one value from a whole JSON text: only white space may follow it.
template <Readable T>
  requires std::default_initializable<T>
Result<T> from_str(std::string_view text) {
  auto document = Document::parse(text);
  if (!document) return std::unexpected(std::move(document).error());
  T value{};
  if (auto status = Codec<T>::read(document->root(), value); !status) {
    return std::unexpected(std::move(status).error());
  }
  return value;
}

// Compact JSON text of a value.
template <Writable T>
std::string to_string(const T& value) {
  Writer writer;
  Codec<T>::write(writer, value);
  return std::move(writer).take();
}

// --- plain types -------------------------------------------------------------

template <>
struct Codec<bool> {
  static constexpr bool accepts(Kind kind) { return kind == Kind::Boolean; }
  static Status read(Node node, bool& out) {
    if (node.kind() != Kind::Boolean) return std::unexpected(node.invalid_type("a boolean"));
    out = node.boolean();
    return {};
  }
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

namespace detail {

template <typename T>
constexpr std::string_view integer_name() {
  constexpr bool is_signed = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}

template <typename T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                  !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> &&
                  !std::same_as<T, wchar_t>;

}  // namespace detail

template <detail::Integer T>
struct Codec<T> {
  static Status read(Node node, T& out) {
    constexpr auto name = detail::integer_name<T>();
    switch (node.kind()) {
      case Kind::Unsigned: {
        const std::uint64_t value = node.unsigned_integer();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return std::unexpected(node.invalid_value(name));
        }
        out = static_cast<T>(value);
        return {};
      }
      case Kind::Integer: {
        // Always negative.
        const std::int64_t value = node.integer();
        if constexpr (std::is_unsigned_v<T>) {
          return std::unexpected(node.invalid_value(name));
        } else {
          if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
            return std::unexpected(node.invalid_value(name));
          }
          out = static_cast<T>(value);
          return {};
        }
      }
      default: return std::unexpected(node.invalid_type(name));
    }
  }
  static void write(Writer& writer, T value) {
    if constexpr (std::is_signed_v<T>) {
      writer.integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }
};

template <std::floating_point T>
  requires(std::same_as<T, float> || std::same_as<T, double>)
struct Codec<T> {
  static Status read(Node node, T& out) {
    switch (node.kind()) {
      case Kind::Integer:
      case Kind::Unsigned:
      case Kind::Float: out = static_cast<T>(node.number()); return {};
      default: return std::unexpected(node.invalid_type(std::same_as<T, float> ? "f32" : "f64"));
    }
  }
  static void write(Writer& writer, T value) { writer.number(value); }
};

template <>
struct Codec<std::string> {
  static constexpr bool accepts(Kind kind) { return kind == Kind::String; }
  static Status read(Node node, std::string& out) {
    if (!node.is_string()) return std::unexpected(node.invalid_type("a string"));
    out.assign(node.string());
    return {};
  }
  static void write(Writer& writer, std::string_view value) { writer.string(value); }
};

template <typename T>
struct Codec<std::optional<T>> {
  static Status read(Node node, std::optional<T>& out) {
    if (node.is_null()) {
      out.reset();
      return {};
    }
    return Codec<T>::read(node, out.emplace());
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <typename T>
struct Codec<std::vector<T>> {
  static constexpr bool accepts(Kind kind) { return kind == Kind::Array; }
  static Status read(Node node, std::vector<T>& out) {
    if (!node.is_array()) return std::unexpected(node.invalid_type("a sequence"));
    out.clear();
    out.reserve(node.size());
    for (const Node element : node.elements()) {
      if (auto status = Codec<T>::read(element, out.emplace_back()); !status) return status;
    }
    return {};
  }
  static void write(Writer& writer, const std::vector<T>& values) {
    writer.begin_array();
    for (const auto& value : values) Codec<T>::write(writer, value);
    writer.end_array();
  }
};

namespace detail {

template <typename M>
concept StringKeyedMap = std::same_as<M, std::map<std::string, typename M::mapped_type, typename M::key_compare,
                                                  typename M::allocator_type>> ||
                         std::same_as<M, std::unordered_map<std::string, typename M::mapped_type, typename M::hasher,
                                                            typename M::key_equal, typename M::allocator_type>>;

}  // namespace detail

template <detail::StringKeyedMap M>
struct Codec<M> {
  using Mapped = typename M::mapped_type;

  static Status read(Node node, M& out) {
    if (!node.is_object()) return std::unexpected(node.invalid_type("a map"));
    out.clear();
    for (const Member member : node.members()) {
      Mapped value{};
      if (auto status = Codec<Mapped>::read(member.value(), value); !status) return status;
      out.insert_or_assign(std::string(member.name()), std::move(value));
    }
    return {};
  }
  static void write(Writer& writer, const M& values) {
    writer.begin_object();
    for (const auto& [key, value] : values) {
      writer.key(key);
      Codec<Mapped>::write(writer, value);
    }
    writer.end_object();
  }
};

}  // namespace xstd::json
