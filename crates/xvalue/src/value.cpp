/*
 * Turns a cell's value into display text or a flag, and a row index into a value. The conversions
 * branch on the kind the variant holds, never on what the payload looks like. Kinds without a text
 * or flag give an empty optional rather than an error.
 */
#include "xvalue/value.h"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xstd/number_text.h"
#include "xstd/overloaded.h"

namespace xvalue {
namespace {

xstd::SharedString in_utc(const DateTime& moment) { return moment.to_string() + " UTC"; }

}  // namespace

std::optional<xstd::SharedString> Value::as_text() const {
  using Text = std::optional<xstd::SharedString>;
  // A bool also satisfies std::integral, but overload resolution prefers the plain bool lambda to
  // the constrained template, so true gives none instead of number text. The two templates cover
  // the three integer and two float kinds.
  return std::visit(
      xstd::Overloaded{
          [](const xstd::SharedString& text) -> Text { return text; },
          [](std::integral auto number) -> Text { return fmt::format("{}", number); },
          [](std::floating_point auto number) -> Text {
            return xstd::format_float(number, xstd::FloatStyle::Display);
          },
          [](bool) -> Text { return std::nullopt; },
          [](const Uuid&) -> Text { return std::nullopt; },
          [](const Date& date) -> Text { return date.value.to_string(); },
          [](const Time& time) -> Text { return time.value.to_string(); },
          [](const Timestamp& timestamp) -> Text { return timestamp.value.to_string(); },
          [](const Timetz& time) -> Text { return in_utc(time.value); },
          [](const Timestamptz& timestamp) -> Text { return in_utc(timestamp.value); },
      },
      payload_);
}

std::optional<bool> Value::as_boolean() const {
  // get_if yields null for another kind, so an I32 of 1 gives none, not true.
  if (const bool* flag = std::get_if<bool>(&payload_)) return *flag;
  return std::nullopt;
}

Value value_ix(std::size_t index) {
  // Compared as size_t before narrowing: 2147483648 would otherwise become a negative I32.
  if (index > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    xlog::fatal(fmt::format("row index out of the I32 range, index={}", index));
  }
  return Value(static_cast<std::int32_t>(index));
}

}  // namespace xvalue
