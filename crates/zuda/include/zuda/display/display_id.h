#pragma once

// The identifier the platform gives a display. Its JSON form is the plain
// number (display_id_json.h); its debug form is "DisplayId(1)".

#include <compare>
#include <cstdint>

#include <fmt/core.h>

namespace zuda::display {

struct DisplayId {
  std::uint32_t value = 0;

  friend constexpr auto operator<=>(const DisplayId&, const DisplayId&) = default;
};

}  // namespace zuda::display

template <>
struct fmt::formatter<zuda::display::DisplayId> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  auto format(zuda::display::DisplayId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "DisplayId({})", id.value);
  }
};
