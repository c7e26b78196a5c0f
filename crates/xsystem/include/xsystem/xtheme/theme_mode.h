#pragma once

// The three theme modes: what the user chose (AppThemeMode, stored in the
// configuration), what the system shows (SystemThemeMode, from the window
// appearance), and what is in effect (ThemeMode). "{}" of AppThemeMode and
// ThemeMode is their display text ("Light", "Dark", "System"). The JSON form
// of AppThemeMode is theme_mode_json.h's.

#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/core.h>

#include "zuda/windowing/window_appearance.h"

namespace xsystem::xtheme {

enum class AppThemeMode : std::uint8_t { Light = 0, Dark = 1, System = 2 };
enum class SystemThemeMode : std::uint8_t { Light = 0, Dark = 1 };
enum class ThemeMode : std::uint8_t { Light = 0, Dark = 1 };

// Every AppThemeMode, in declaration order.
constexpr std::array<AppThemeMode, 3> app_theme_modes() {
  return {AppThemeMode::Light, AppThemeMode::Dark, AppThemeMode::System};
}

constexpr std::string_view display_text(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::Light: return "Light";
    case AppThemeMode::Dark: return "Dark";
    case AppThemeMode::System: return "System";
  }
  return "System";
}

constexpr std::string_view display_text(ThemeMode mode) { return mode == ThemeMode::Dark ? "Dark" : "Light"; }

constexpr SystemThemeMode system_theme_mode(zuda::windowing::WindowAppearance appearance) {
  using zuda::windowing::WindowAppearance;
  return appearance == WindowAppearance::Dark || appearance == WindowAppearance::VibrantDark ? SystemThemeMode::Dark
                                                                                            : SystemThemeMode::Light;
}

constexpr ThemeMode theme_mode(SystemThemeMode mode) {
  return mode == SystemThemeMode::Dark ? ThemeMode::Dark : ThemeMode::Light;
}

constexpr bool is_dark_mode(ThemeMode mode) { return mode == ThemeMode::Dark; }

}  // namespace xsystem::xtheme

namespace xsystem::xtheme::detail {
struct DisplayFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <typename Mode>
  auto format(Mode mode, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", display_text(mode));
  }
};
}  // namespace xsystem::xtheme::detail

template <>
struct fmt::formatter<xsystem::xtheme::AppThemeMode> : xsystem::xtheme::detail::DisplayFormatter {};

template <>
struct fmt::formatter<xsystem::xtheme::ThemeMode> : xsystem::xtheme::detail::DisplayFormatter {};
