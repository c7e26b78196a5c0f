#pragma once

// The level of a rich-text heading; "{:?}" gives the variant name ("H1").

#include <cstdint>
#include <string_view>

#include <fmt/core.h>

namespace xsystem::xtext {

enum class HeadingLevel : std::uint8_t { H1 = 1, H2, H3, H4, H5, H6 };

}  // namespace xsystem::xtext

template <>
struct fmt::formatter<xsystem::xtext::HeadingLevel> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  auto format(xsystem::xtext::HeadingLevel level, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "H{}", static_cast<unsigned>(level));
  }
};
