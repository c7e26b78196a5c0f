#pragma once

// ThemePolychromy: one palette of the quillet-style design system, a flat
// list of 71 colour tokens instead of scales. Skins paint with the tokens
// that have names (muted, button, popover…); the others belong to every
// palette and travel with it, reachable by their number.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "color/hsla.h"

namespace quillet_ui::xtheme {

class ThemePolychromy {
 public:
  static constexpr std::size_t token_count = 71;

  // The two built-in palettes, "Default Light" and "Default Dark", both of
  // the family "Lomira".
  static ThemePolychromy default_light_theme();
  static ThemePolychromy default_dark_theme();

  const std::string& name() const { return name_; }
  const std::optional<std::string>& family() const { return family_; }

  // Token n, counted from 1; a number outside 1..71 stops the program.
  const color::Hsla& token(std::size_t n) const;

  // Backgrounds of quiet areas, and the text on them.
  const color::Hsla& muted() const { return tokens_[0]; }
  const color::Hsla& muted_foreground() const { return tokens_[35]; }
  // The solid button: fill, text, and the fill while hovered and pressed.
  const color::Hsla& button() const { return tokens_[2]; }
  const color::Hsla& button_foreground() const { return tokens_[4]; }
  const color::Hsla& button_hover() const { return tokens_[5]; }
  const color::Hsla& button_active() const { return tokens_[3]; }
  // The subtle button, the same four.
  const color::Hsla& subtle_button() const { return tokens_[41]; }
  const color::Hsla& subtle_button_foreground() const { return tokens_[43]; }
  const color::Hsla& subtle_button_hover() const { return tokens_[44]; }
  const color::Hsla& subtle_button_active() const { return tokens_[42]; }
  // Floating content (select lists, menus).
  const color::Hsla& popover() const { return tokens_[9]; }
  // Link text.
  const color::Hsla& link_foreground() const { return tokens_[25]; }

  friend bool operator==(const ThemePolychromy&, const ThemePolychromy&) = default;

 private:
  ThemePolychromy(std::string name, std::optional<std::string> family,
                  const std::array<color::Hsla, token_count>& tokens)
      : name_(std::move(name)), family_(std::move(family)), tokens_(tokens) {}

  std::string name_;
  std::optional<std::string> family_;
  std::array<color::Hsla, token_count> tokens_;
};

}  // namespace quillet_ui::xtheme
