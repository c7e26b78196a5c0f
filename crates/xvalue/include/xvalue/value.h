#pragma once

// One typed value of a table cell: text, a number, a flag, an identifier or a
// date with a time of day. A value holds exactly one payload; the payload's
// type is its kind. Five kinds share the date-and-time payload and differ only
// in name and zone: Date, Time and Timestamp have none, Timetz and
// Timestamptz are in UTC.
//
//   Value(std::int32_t{42}).as_text()                    // "42"
//   Value(Timestamptz{moment}).as_text()                 // "2024-01-02 03:04:05.250 UTC"
//   Value(true).as_boolean()                             // true
//
// Values are built from their exact payload type, so an int never silently
// becomes an I16 or an F64.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "xstd/shared_string.h"
#include "xvalue/date_time.h"
#include "xvalue/uuid.h"

namespace xvalue {

// Without zone.
struct Date {
  DateTime value;
  friend bool operator==(const Date&, const Date&) = default;
};
struct Time {
  DateTime value;
  friend bool operator==(const Time&, const Time&) = default;
};
struct Timestamp {
  DateTime value;
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};
// In UTC.
struct Timetz {
  DateTime value;
  friend bool operator==(const Timetz&, const Timetz&) = default;
};
struct Timestamptz {
  DateTime value;
  friend bool operator==(const Timestamptz&, const Timestamptz&) = default;
};

class Value {
 public:
  // In tag order: text, I16, I32, I64, F32, F64, Boolean, Uuid, Date, Time,
  // Timetz, Timestamp, Timestamptz.
  using Payload = std::variant<xstd::SharedString, std::int16_t, std::int32_t, std::int64_t, float,
                               double, bool, Uuid, Date, Time, Timetz, Timestamp, Timestamptz>;

  template <typename T>
  static constexpr bool is_payload = [] {
    using Type = std::remove_cvref_t<T>;
    return []<typename... Kinds>(std::type_identity<std::variant<Kinds...>>) {
      return (std::same_as<Type, Kinds> || ...);
    }(std::type_identity<Payload>{});
  }();

  template <typename T>
    requires is_payload<T>
  explicit Value(T&& payload)
      : payload_(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(payload)) {}

  const Payload& payload() const { return payload_; }

  // The value as text for display: text as it is (sharing, not copying, a
  // shared string); integers in decimal; floats in plain decimal without an
  // exponent ("1", "0.1", "NaN", "-inf"); dates as DateTime::to_string, with
  // " UTC" after the zoned kinds. None for Boolean and Uuid.
  std::optional<xstd::SharedString> as_text() const;

  // The flag of a Boolean value; none for every other kind.
  std::optional<bool> as_boolean() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Payload payload_;
};

// The I32 value of a row index. An index beyond the I32 range is a
// programming error and stops the program.
Value value_ix(std::size_t index);

}  // namespace xvalue
