/*
 * Turns theme text into colour, modifier and underline values, and colours into RGBA. Parsing and
 * conversion are separate steps: rgb_from_str yields an RGB or an indexed colour, and to_rgba
 * later tells whether a colour has a fixed RGBA value. The digit helpers report bad input with an
 * empty optional, which rgb_from_str turns into an error that quotes the text. Nothing here keeps
 * state between calls.
 */
#include "syntax/style.h"

#include <array>
#include <string>
#include <utility>

#include "xstd/overloaded.h"

namespace syntax {
namespace {

color::Rgba rgba_of(NamedColor color) {
  switch (color) {
    case NamedColor::Reset: return color::Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    case NamedColor::Black: return color::rgb(0, 0, 0);
    case NamedColor::Red: return color::rgb(255, 0, 0);
    case NamedColor::Green: return color::rgb(0, 255, 0);
    case NamedColor::Yellow: return color::rgb(255, 255, 0);
    case NamedColor::Blue: return color::rgb(0, 0, 255);
    case NamedColor::Magenta: return color::rgb(255, 0, 255);
    case NamedColor::Cyan: return color::rgb(0, 255, 255);
    case NamedColor::Gray: return color::rgb(128, 128, 128);
    case NamedColor::LightRed: return color::rgb(255, 128, 128);
    case NamedColor::LightGreen: return color::rgb(128, 255, 128);
    case NamedColor::LightYellow: return color::rgb(255, 255, 128);
    case NamedColor::LightBlue: return color::rgb(128, 128, 255);
    case NamedColor::LightMagenta: return color::rgb(255, 128, 255);
    case NamedColor::LightCyan: return color::rgb(128, 255, 255);
    case NamedColor::LightGray: return color::rgb(192, 192, 192);
    case NamedColor::White: return color::rgb(255, 255, 255);
  }
  // Reached only if a NamedColor has no case above, which is undefined behaviour, so a new
  // enumerator needs a case here.
  std::unreachable();
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::optional<std::uint8_t> hex_pair(char high, char low) {
  const auto h = hex_digit(high);
  const auto l = hex_digit(low);
  if (!h || !l) return std::nullopt;
  // Two digits can't exceed a byte: "ff" is 15 * 16 + 15 = 255.
  return static_cast<std::uint8_t>(*h * 16 + *l);
}

// "0" to "255" with an optional leading "+".
std::optional<std::uint8_t> ansi_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after every digit, so a long run of digits can't overflow: "256" goes 2, 25, 256 and
    // is refused. Leading zeros are accepted, "007" giving 7.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<color::Rgba> to_rgba(Color color) {
  // Named and RGB colours always convert, with Reset as fully transparent; an indexed colour gives
  // no value, which callers must handle.
  return std::visit(xstd::Overloaded{
                        [](NamedColor named) -> std::optional<color::Rgba> { return rgba_of(named); },
                        [](RgbColor rgb) -> std::optional<color::Rgba> { return color::rgb(rgb.r, rgb.g, rgb.b); },
                        [](IndexedColor) -> std::optional<color::Rgba> { return std::nullopt; },
                    },
                    color);
}

xstd::Result<Color> rgb_from_str(std::string_view text) {
  if (text.starts_with('#')) {
    // The first seven characters count and what follows is ignored, so "#ff8000" and "#ff8000cc"
    // both give 255, 128, 0, while the short form "#fff" is an error.
    if (text.size() >= 7) {
      const auto r = hex_pair(text[1], text[2]);
      const auto g = hex_pair(text[3], text[4]);
      const auto b = hex_pair(text[5], text[6]);
      if (r && g && b) return RgbColor{*r, *g, *b};
    }
    return xstd::fail("hex should be valid, str={}", text);
  }
  if (const auto index = ansi_number(text)) return IndexedColor{*index};
  return xstd::fail("ansi should be valid, str={}", text);
}

xstd::Result<Modifier> modifier_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, Modifier> kNames[] = {
      {"bold", Modifier::BOLD},           {"dim", Modifier::DIM},
      {"italic", Modifier::ITALIC},       {"slow_blink", Modifier::SLOW_BLINK},
      {"rapid_blink", Modifier::RAPID_BLINK}, {"reversed", Modifier::REVERSED},
      {"hidden", Modifier::HIDDEN},       {"crossed_out", Modifier::CROSSED_OUT},
  };
  for (const auto& [known, modifier] : kNames) {
    // The comparison is exact, case included, so "Bold" is an error.
    if (known == name) return modifier;
  }
  return xstd::fail("Invalid modifier");
}

xstd::Result<UnderlineStyle> underline_style_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, UnderlineStyle> kNames[] = {
      {"line", UnderlineStyle::Line},     {"curl", UnderlineStyle::Curl},
      {"dotted", UnderlineStyle::Dotted}, {"dashed", UnderlineStyle::Dashed},
      {"double_line", UnderlineStyle::DoubleLine},
  };
  for (const auto& [known, style] : kNames) {
    if (known == name) return style;
  }
  return xstd::fail("Invalid underline style");
}

}  // namespace syntax
