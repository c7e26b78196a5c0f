#pragma once

// Palette: a theme's named colours, and the reader of colours and styles
// from the theme's TOML.
//
// A theme file is a table of style keys. Keys are taken literally, so a
// dotted style key is written quoted:
//
//   "ui.background" = { bg = "base00" }   # a style table
//   keyword = "#cf222e"                    # a plain colour: the style's fg
//   "markup.bold" = { modifiers = ["bold"], underline = { style = "curl", color = "red" } }
//   [palette]                              # names for colours, not a style
//   base00 = "#ffffff"
//
// Colours are looked up by name first (the theme's palette, then the 17
// default names of syntax/style.h), then read as a colour text
// (`rgb_from_str`). A style table's keys are read in ascending order and the
// first error ends the reading, so the keys read before it stay applied:
// "bg" is read before "fg". Errors quote the offending value written as TOML.

#include <map>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "syntax/style.h"
#include "xstd/error.h"

namespace syntax {

class Palette {
 public:
  // The 17 default names.
  Palette();

  // The default names with the table's entries added (an entry named like a
  // default replaces it). Each entry must be a colour text, never another
  // entry's name. A value that is not a table gives the default palette.
  static xstd::Result<Palette> from_toml(const toml::node& value);

  // A colour by name, else none.
  std::optional<Color> get(std::string_view name) const;

  // A colour text: a name of this palette, else `rgb_from_str`.
  xstd::Result<Color> parse_color(const toml::node& value) const;

  // Fills `style` from a plain colour (its fg) or a style table with "fg",
  // "bg", "modifiers" and "underline".
  xstd::Result<void> parse_style(Style& style, const toml::node& value) const;

 private:
  std::map<std::string, Color, std::less<>> colors_;
};

// The value as TOML text, as errors quote it ("5", "\"blink\"").
std::string toml_text(const toml::node& value);

}  // namespace syntax
