#pragma once

// The values a syntax theme is made of: a colour (`Color`), the style flags
// (`Modifier`), the underline styles, and `Style`, what one style key of a
// theme ("keyword", "ui.background") says. Reading them from a theme's TOML
// is the palette's (syntax/palette.h).
//
// A colour text is a palette name (palette.h), or:
//   "#" and at least six hexadecimal digits: the first six are red, green and
//       blue, anything after them (an alpha pair, say) is ignored;
//   a decimal number 0 to 255, with an optional "+": a terminal colour
//       number (`IndexedColor`), which has no RGB form.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "color/rgba.h"
#include "xstd/error.h"

namespace syntax {

// The 17 named colours, each known to a palette by its name ("light-red").
enum class NamedColor : std::uint8_t {
  Reset,  // "default": fully transparent, not the background's colour
  Black,
  Red,
  Green,
  Yellow,
  Blue,
  Magenta,
  Cyan,
  Gray,
  LightRed,
  LightGreen,
  LightYellow,
  LightBlue,
  LightMagenta,
  LightCyan,
  LightGray,
  White,
};

struct RgbColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// A terminal's colour number.
struct IndexedColor {
  std::uint8_t index = 0;

  friend bool operator==(const IndexedColor&, const IndexedColor&) = default;
};

using Color = std::variant<NamedColor, RgbColor, IndexedColor>;

// The named colours with their palette names, in declaration order.
struct ColorName {
  std::string_view name;
  NamedColor color;
};
inline constexpr ColorName kColorNames[] = {
    {"default", NamedColor::Reset},        {"black", NamedColor::Black},
    {"red", NamedColor::Red},              {"green", NamedColor::Green},
    {"yellow", NamedColor::Yellow},        {"blue", NamedColor::Blue},
    {"magenta", NamedColor::Magenta},      {"cyan", NamedColor::Cyan},
    {"gray", NamedColor::Gray},            {"light-red", NamedColor::LightRed},
    {"light-green", NamedColor::LightGreen}, {"light-yellow", NamedColor::LightYellow},
    {"light-blue", NamedColor::LightBlue}, {"light-magenta", NamedColor::LightMagenta},
    {"light-cyan", NamedColor::LightCyan}, {"light-gray", NamedColor::LightGray},
    {"white", NamedColor::White},
};

// The colour's RGBA form; none for a terminal colour number, which no theme
// we ship uses and which has no agreed RGB value.
std::optional<color::Rgba> to_rgba(Color color);

// A colour text that is not a palette name: "#rrggbb…" gives an RgbColor,
// "0" to "255" (or "+7") an IndexedColor. Errors: "hex should be valid,
// str=" or "ansi should be valid, str=" followed by the text.
xstd::Result<Color> rgb_from_str(std::string_view text);

// One style flag; a style keeps a list of them.
enum class Modifier : std::uint16_t {
  BOLD = 1 << 0,
  DIM = 1 << 1,
  ITALIC = 1 << 2,
  SLOW_BLINK = 1 << 4,
  RAPID_BLINK = 1 << 5,
  REVERSED = 1 << 6,
  HIDDEN = 1 << 7,
  CROSSED_OUT = 1 << 8,
};

// "bold", "dim", "italic", "slow_blink", "rapid_blink", "reversed", "hidden",
// "crossed_out"; else the error "Invalid modifier".
xstd::Result<Modifier> modifier_from_name(std::string_view name);

enum class UnderlineStyle : std::uint8_t { Line, Curl, Dotted, Dashed, DoubleLine };

// "line", "curl", "dotted", "dashed", "double_line"; else the error "Invalid
// underline style".
xstd::Result<UnderlineStyle> underline_style_from_name(std::string_view name);

// What a theme says for one style key. Highlighting reads only `fg` and
// `bg`; the rest is read and checked, and kept for completeness.
struct Style {
  std::optional<Color> fg;
  std::optional<Color> bg;
  std::optional<Color> underline_color;
  std::optional<UnderlineStyle> underline_style;
  std::vector<Modifier> modifiers;  // in the order written, repeats kept

  friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace syntax
