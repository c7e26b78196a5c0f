#pragma once

// The text forms of geometry values go through fmt: "{}" is a value's display
// form and "{:?}" its debug form. A type offers the forms it has; asking for a
// missing one fails where fmt checks the format string, at compile time.

#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "xstd/number_text.h"

namespace geometry::detail {

enum class Forms { Display, Debug, DisplayAndDebug };

template <Forms forms>
struct FormParser {
  bool debug = false;

  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') {
      debug = true;
      ++it;
    }
    if (it != ctx.end() && *it != '}') ctx.on_error("geometry values take no format options but '?'");
    if (debug && forms == Forms::Display) ctx.on_error("this type has no debug form: use {}");
    if (!debug && forms == Forms::Debug) ctx.on_error("this type has only a debug form: use {:?}");
    return it;
  }
};

// Whether write_debug can write a T: floats, integers, and every formattable
// type but those with only a display form.
template <typename T>
concept HasDebugForm = std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_integral_v<T> ||
                       (fmt::is_formattable<T>::value &&
                        !std::is_base_of_v<FormParser<Forms::Display>, fmt::formatter<T>>);

using FormatIterator = fmt::format_context::iterator;

inline FormatIterator write(FormatIterator out, std::string_view text) { return fmt::format_to(out, "{}", text); }

// A field of a shape in its debug form: floats as their shortest round-trip
// text ("1.0"), integers as they are, everything else through its own "{:?}".
template <HasDebugForm T>
FormatIterator write_debug(FormatIterator out, const T& value) {
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    return write(out, xstd::format_float(value, xstd::FloatStyle::Debug));
  } else if constexpr (std::is_integral_v<T>) {
    return fmt::format_to(out, "{}", value);
  } else {
    return fmt::format_to(out, "{:?}", value);
  }
}

}  // namespace geometry::detail
