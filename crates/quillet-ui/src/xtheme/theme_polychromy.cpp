/*
 * Holds the built-in colours as one table of light and dark pairs and cuts the two default
 * palettes out of it. Each factory passes a pointer to the member it wants to default_palette,
 * which copies that column into an array for the private constructor. The position in the table is
 * what counts: token n sits at index n - 1, and the named getters of the class read fixed indexes,
 * such as popover() at index 9 for token 10.
 */
#include "quillet_ui/xtheme/theme_polychromy.h"

#include <string>

#include "xlog/fatal.h"

namespace quillet_ui::xtheme {
namespace {

using color::hsl;
using color::hsla;
using color::transparent_black;

// One row of the table, the same token in both modes. Rows count by position and the number in the
// trailing remark has no effect, so inserting, dropping or moving a row shifts the colours of the
// tokens after it. A missing row would still compile, because std::array fills the tail with
// default pairs, while one row too many is an error.
struct TokenPair {
  color::Hsla light;
  color::Hsla dark;
};

// Every token of the two built-in palettes, "Default Light" then "Default
// Dark", numbered as token() counts them.
constexpr std::array<TokenPair, ThemePolychromy::token_count> default_tokens = {{
    {hsl(240, 5, 96), hsl(240, 3.7f, 15.9f)},  // 1 muted
    {hsl(240, 5.9f, 10), hsl(0, 0, 78)},  // 2
    {hsl(223, 5.9f, 10), hsl(223, 0, 98)},  // 3 button
    {hsl(223, 1.9f, 25), hsl(223, 0, 80)},  // 4 button_active
    {hsl(223, 0, 98), hsl(223, 5.9f, 10)},  // 5 button_foreground
    {hsl(223, 5.9f, 15), hsl(223, 0, 90)},  // 6 button_hover
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 7
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 8
    {hsl(240, 5.9f, 90), hsl(240, 3.7f, 16.9f)},  // 9
    {hsl(0, 0, 100), hsl(0, 0, 10)},  // 10 popover
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 11
    {hsl(0, 0, 100), hsl(299, 2, 11)},  // 12
    {hsl(240, 5.9f, 90), hsl(240, 3.7f, 16.9f)},  // 13
    {hsl(240, 4.8f, 95.9f).fade(-0.3f), hsl(240, 3.7f, 15.9f).fade(-0.3f)},  // 14
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 15
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 16
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 17
    {hsl(211, 97, 85), hsl(211, 97, 22)},  // 18
    {hsl(0, 84.2f, 60.2f), hsl(0, 62.8f, 30.6f)},  // 19
    {hsl(0, 84.2f, 47), hsl(0, 62.8f, 20.6f)},  // 20
    {hsl(0, 0, 98), hsl(0, 0, 78)},  // 21
    {hsl(0, 84.2f, 65), hsl(0, 62.8f, 35.6f)},  // 22
    {hsl(0, 84.2f, 65), hsl(0, 62.8f, 35.6f)},  // 23
    {hsl(235, 30, 44).fade(-0.75f), hsl(235, 30, 44).fade(-0.9f)},  // 24
    {hsl(240, 5.9f, 90), hsl(240, 3.7f, 15.9f)},  // 25
    {hsl(221, 83, 53), hsl(221, 83, 53)},  // 26 link_foreground
    {hsl(221, 83, 53).light(-0.2f), hsl(221, 83, 53).light(-0.2f)},  // 27
    {hsl(221, 83, 53).light(0.2f), hsl(221, 83, 53).light(0.2f)},  // 28
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 29
    {hsl(211, 97, 85).fade(-0.8f), hsl(240, 3.7f, 15).fade(-0.8f)},  // 30
    {hsl(211, 97, 85), hsl(240, 5.9f, 35.5f)},  // 31
    {hsl(240, 5, 96), hsl(240, 3.7f, 10)},  // 32
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 33
    {hsl(240, 4.8f, 95), hsl(240, 3.7f, 15.9f)},  // 34
    {hsl(240, 4.8f, 95.9f), hsl(240, 3.7f, 15.9f)},  // 35
    {hsl(240, 3.8f, 46.1f), hsl(240, 5, 64.9f)},  // 36 muted_foreground
    {hsl(223, 5.9f, 10), hsl(223, 0, 98)},  // 37
    {hsl(240, 5.9f, 65), hsl(240, 4.9f, 83.9f)},  // 38
    {hsl(0, 0, 97).fade(-0.25f), hsl(240, 1, 15).fade(-0.25f)},  // 39
    {hsl(0, 0, 69).fade(-0.1f), hsl(0, 0, 48).fade(-0.1f)},  // 40
    {hsl(0, 0, 59), hsl(0, 0, 68)},  // 41
    {hsl(240, 5.9f, 96.9f), hsl(240, 0, 13)},  // 42 subtle_button
    {hsl(240, 5.9f, 90), hsl(240, 0, 10)},  // 43 subtle_button_active
    {hsl(240, 59, 10), hsl(0, 0, 78)},  // 44 subtle_button_foreground
    {hsl(240, 5.9f, 98), hsl(240, 0, 15)},  // 45 subtle_button_hover
    {hsl(0, 0, 98), hsl(240, 0, 10)},  // 46
    {hsl(240, 4.8f, 92), hsl(240, 3.7f, 15.9f)},  // 47
    {hsl(240, 5.9f, 10), hsl(240, 4.8f, 95.9f)},  // 48
    {hsl(220, 13, 91), hsl(240, 3.7f, 15.9f)},  // 49
    {hsl(240, 5.3f, 26.1f), hsl(240, 4.8f, 95.9f)},  // 50
    {hsl(240, 5.9f, 10), hsl(0, 0, 98)},  // 51
    {hsl(0, 0, 98), hsl(240, 5.9f, 10)},  // 52
    {hsl(223, 5.9f, 10).fade(-0.9f), hsla(223, 0, 98, 0.1f)},  // 53
    {hsl(223, 5.9f, 10), hsl(223, 0, 98)},  // 54
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 55
    {transparent_black(), transparent_black()},  // 56
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 57
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 58
    {hsl(240, 4.8f, 95.9f), hsl(299, 0, 5.5f)},  // 59
    {hsl(240, 10, 3.9f), hsl(0, 0, 78)},  // 60
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 61
    {hsl(211, 97, 85).fade(-0.8f), hsl(240, 3.7f, 15).fade(-0.8f)},  // 62
    {hsl(211, 97, 85), hsl(240, 5.9f, 35.5f)},  // 63
    {hsl(240, 5, 96), hsl(240, 3.7f, 10)},  // 64
    {hsl(0, 0, 100), hsl(0, 0, 8)},  // 65
    {hsl(240, 10, 3.9f).fade(-0.3f), hsl(0, 0, 78).fade(-0.3f)},  // 66
    {hsl(240, 4.8f, 95), hsl(240, 3.7f, 15.9f).fade(-0.5f)},  // 67
    {hsl(240, 7.7f, 94.5f), hsl(240, 3.7f, 16.9f).fade(-0.5f)},  // 68
    {hsl(0, 0, 100), hsl(0, 0, 9.7f)},  // 69
    {hsl(240, 5.9f, 90), hsl(240, 3.7f, 15.9f)},  // 70
    {hsl(240, 5.9f, 78), hsl(240, 3.7f, 28)},  // 71
}};

// Copies one column of the table, chosen by the member pointer. With &TokenPair::dark, slot 0 gets
// the dark `muted`, hsl(240, 3.7, 15.9); with &TokenPair::light it gets hsl(240, 5, 96). The loop
// writes all 71 slots, so no default colour is left in the result.
std::array<color::Hsla, ThemePolychromy::token_count> default_palette(color::Hsla TokenPair::*mode) {
  std::array<color::Hsla, ThemePolychromy::token_count> tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i] = default_tokens[i].*mode;
  return tokens;
}

}  // namespace

// The name and the column belong together and have to be changed together. The palette's equality
// compares name and family as well as the tokens.
ThemePolychromy ThemePolychromy::default_light_theme() {
  return ThemePolychromy("Default Light", "Lomira", default_palette(&TokenPair::light));
}

ThemePolychromy ThemePolychromy::default_dark_theme() {
  return ThemePolychromy("Default Dark", "Lomira", default_palette(&TokenPair::dark));
}

const color::Hsla& ThemePolychromy::token(std::size_t n) const {
  // The check comes before the subtraction because n is unsigned: 0 would wrap to a huge index,
  // and 72 would read past the array. Within the range, token(1) is `muted` and token(36), at
  // index 35, is `muted_foreground`.
  if (n < 1 || n > token_count) {
    xlog::fatal("a palette has tokens 1 to " + std::to_string(token_count) + ", not " + std::to_string(n));
  }
  return tokens_[n - 1];
}

}  // namespace quillet_ui::xtheme
