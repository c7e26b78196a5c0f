#pragma once

// AppThemeMode in the configuration file: "LIGHT", "DARK" or "SYSTEM" (upper
// case, unlike its display text). Reading also takes {"DARK": null}; any
// other name fails listing the three, and a value that is neither a string
// nor an object fails expecting a variant identifier.

#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xsystem/xtheme/theme_mode.h"

namespace xsystem::xtheme {

inline constexpr auto app_theme_mode_json_names = xstd::json::enumeration<AppThemeMode>(
    {{AppThemeMode::Light, "LIGHT"}, {AppThemeMode::Dark, "DARK"}, {AppThemeMode::System, "SYSTEM"}});

}  // namespace xsystem::xtheme

template <>
struct xstd::json::Codec<xsystem::xtheme::AppThemeMode> {
  using Mode = xsystem::xtheme::AppThemeMode;
  using Names = EnumerationCodec<Mode, xsystem::xtheme::app_theme_mode_json_names>;

  static Status read(Node node, Mode& out) {
    if (!node.is_string() && !node.is_object()) return std::unexpected(node.invalid_type("variant identifier"));
    return Names::read(node, out);
  }

  static void write(Writer& writer, Mode mode) { Names::write(writer, mode); }
};
