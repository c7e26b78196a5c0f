/*
 * Turns the colours and style attributes of a TOML theme into typed values. A palette starts from
 * the names in kColorNames, takes the theme's own entries on top, and is then the context in which
 * styles are parsed, so that a colour may be written by name or literally. Errors travel up
 * through XTRY, and the first one ends the parse, with attributes already stored left in the
 * caller's style.
 */
#include "syntax/palette.h"

#include <sstream>

namespace syntax {
namespace {

xstd::Result<void> parse_modifiers(Style& style, const toml::node& value) {
  const toml::array* modifiers = value.as_array();
  if (modifiers == nullptr) return xstd::fail("Modifiers should be an array");
  for (const toml::node& element : *modifiers) {
    const auto invalid = [&] { return xstd::fail("modifier should be valid, value={}", toml_text(element)); };
    const auto name = element.value<std::string_view>();
    if (!name) return invalid();
    // Underlining is kept as an underline style, not as a modifier, so this name is caught before
    // modifier_from_name, whose table has no such entry and would fail.
    if (*name == "underlined") {
      style.underline_style = UnderlineStyle::Line;
      continue;
    }
    const auto modifier = modifier_from_name(*name);
    if (!modifier) return invalid();
    style.modifiers.push_back(*modifier);
  }
  return {};
}

xstd::Result<void> parse_underline(const Palette& palette, Style& style, const toml::node& value) {
  const toml::table* underline = value.as_table();
  if (underline == nullptr) return xstd::fail("underline should be table");
  for (const auto& [key, attribute] : *underline) {
    if (key.str() == "color") {
      style.underline_color = XTRY(palette.parse_color(attribute));
    } else if (key.str() == "style") {
      const auto invalid = [&] {
        return xstd::fail("underline style shouble be valid, value={}", toml_text(attribute));
      };
      const auto name = attribute.value<std::string_view>();
      if (!name) return invalid();
      const auto underline_style = underline_style_from_name(*name);
      if (!underline_style) return invalid();
      style.underline_style = *underline_style;
    } else {
      return xstd::fail("unknown underline attribute: {}", key.str());
    }
  }
  return {};
}

}  // namespace

Palette::Palette() {
  for (const ColorName& named : kColorNames) colors_.emplace(named.name, named.color);
}

xstd::Result<Palette> Palette::from_toml(const toml::node& value) {
  Palette palette;
  const toml::table* entries = value.as_table();
  if (entries == nullptr) return palette;
  for (const auto& [name, entry] : *entries) {
    const auto text = entry.value<std::string_view>();
    if (!text) return xstd::fail("value is invalid, value={}", toml_text(entry));
    // Entries go through rgb_from_str, not parse_color, so one entry can't refer to another by
    // name: accent = "red" fails the whole palette. An entry that shares a name with kColorNames
    // replaces that colour.
    palette.colors_.insert_or_assign(std::string(name.str()), XTRY(rgb_from_str(*text)));
  }
  return palette;
}

std::optional<Color> Palette::get(std::string_view name) const {
  const auto it = colors_.find(name);
  if (it == colors_.end()) return std::nullopt;
  return it->second;
}

xstd::Result<Color> Palette::parse_color(const toml::node& value) const {
  const auto text = value.value<std::string_view>();
  if (!text) return xstd::fail("value is invalid, value={}", toml_text(value));
  // Names win over literals: a palette entry called "12" hides the indexed colour 12.
  if (const auto named = get(*text)) return *named;
  return rgb_from_str(*text);
}

xstd::Result<void> Palette::parse_style(Style& style, const toml::node& value) const {
  const toml::table* attributes = value.as_table();
  // The short form: a value that isn't a table is taken as the foreground colour alone.
  if (attributes == nullptr) {
    style.fg = XTRY(parse_color(value));
    return {};
  }
  // A table iterates in ascending key order.
  for (const auto& [key, attribute] : *attributes) {
    if (key.str() == "fg") {
      style.fg = XTRY(parse_color(attribute));
    } else if (key.str() == "bg") {
      style.bg = XTRY(parse_color(attribute));
    } else if (key.str() == "modifiers") {
      XTRY(parse_modifiers(style, attribute));
    } else if (key.str() == "underline") {
      // "modifiers" sorts before "underline", so a style given here replaces the plain line that
      // "underlined" may have set.
      XTRY(parse_underline(*this, style, attribute));
    } else {
      return xstd::fail("style attribute invalid: name={}", key.str());
    }
  }
  return {};
}

std::string toml_text(const toml::node& value) {
  std::ostringstream text;
  // Basic (double-quoted) strings, as TOML writes them by default.
  text << toml::toml_formatter(value, toml::format_flags::allow_unicode_strings);
  return text.str();
}

}  // namespace syntax
