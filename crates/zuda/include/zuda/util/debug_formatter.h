#pragma once

// DebugFormatter: the base of fmt formatters for framework values that have
// one text form, their debug form: an enumeration's variant name
// ("PointingHand"), a record ("UnderlineStyle { thickness: 1 px, .. }").
// "{}" and "{:?}" both write it. A formatter derives from it for its
// parsing and defines `format`:
//
//   template <>
//   struct fmt::formatter<zuda::style::WhiteSpace> : zuda::util::DebugFormatter {
//     fmt::format_context::iterator format(zuda::style::WhiteSpace value, fmt::format_context& ctx) const;
//   };

#include <fmt/core.h>

namespace zuda::util {

struct DebugFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    if (it != ctx.end() && *it != '}') ctx.on_error("debug forms take no format options but '?'");
    return it;
  }
};

}  // namespace zuda::util
