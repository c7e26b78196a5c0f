#pragma once

// AppThemeMode in the configuration file: "LIGHT", "DARK" or "SYSTEM" (upper
// case, unlike its display text). Reading also takes {"DARK": null}; any
// other name fails listing the three, and a value that is neither a string
// nor an object fails expecting a variant identifier.

#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xsystem/xtheme/theme_mode.h"

namespace xsystem::xtheme {

constexpr auto json_schema(std::type_identity<AppThemeMode>) {
  using enum AppThemeMode;
  return xstd::json::enumeration<AppThemeMode>({{Light, "LIGHT"}, {Dark, "DARK"}, {System, "SYSTEM"}});
}

}  // namespace xsystem::xtheme

template <>
struct xstd::json::Codec<xsystem::xtheme::AppThemeMode> {
  using Mode = xsystem::xtheme::AppThemeMode;
  static constexpr auto& schema = detail::schema_of<Mode>;
  static constexpr std::string_view names[] = {schema.values[0].name, schema.values[1].name, schema.values[2].name};
  static constexpr detail::EnumerationInfo info{"AppThemeMode", names, 3};

  static Status read(Node node, Mode& out) {
    if (!node.is_string() && !node.is_object()) return std::unexpected(node.invalid_type("variant identifier"));
    auto index = detail::read_enumeration(info, node);
    if (!index) return std::unexpected(std::move(index).error());
    out = schema.values[*index].value;
    return {};
  }

  static void write(Writer& writer, Mode mode) { writer.string(schema.values[static_cast<std::size_t>(mode)].name); }
};
