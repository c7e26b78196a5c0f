#pragma once

// The radix typography components: boxes that give their children the
// theme's text looks. Each holds its children, its own refinement (through
// Styled) and its TextSettings (text_settings.h), and renders once, into a
// Div:
//
//   Text        wrap, weight, colour, size; then its own refinement
//   Heading     wrap, weight, colour, size; then its own refinement, so a
//               caller's font size wins over the heading's size step
//   Blockquote  colour, wrap, weight, size; a left border of the larger of
//               space step 1 and 0.25 rem in a6 of its colour (the theme's
//               accent when it has none), and a left padding of 0.5 rem held
//               between space steps 3 and 5. Its own refinement is not
//               applied.
//
//   Heading(HeadingLevel::H2, settings).child("Models")
//
// All read the radix Theme global when they render, so a change of theme
// shows on the next frame.

#include <optional>
#include <string_view>
#include <utility>

#include "radix_themes/typography/text_settings.h"
#include "xsystem/xtext/heading_level.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace radix_themes::typography {

// Children, an own refinement and settings: what the three components share.
template <typename Self>
class TypographyParts : public zuda::element::Parental<Self>, public zuda::style::Styled<Self> {
 public:
  TypographyParts() = default;
  explicit TypographyParts(TextSettings settings) : settings_(std::move(settings)) {}

  const TextSettings& settings() const { return settings_; }
  zuda::style::StyleRefinement& style() { return style_; }
  const zuda::style::StyleRefinement& style() const { return style_; }
  const zuda::element::ChildList& children() const { return children_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(children_, std::forward<Children>(children));
  }

 protected:
  // A box of `style` around the children, which it takes.
  zuda::components::Div box_of(const zuda::style::StyleRefinement& style) {
    zuda::components::Div box = zuda::components::div();
    box.refine_style_(style);
    return std::move(box).children(std::move(children_));
  }

 private:
  zuda::element::ChildList children_;
  zuda::style::StyleRefinement style_;
  TextSettings settings_;
};

class Text : public TypographyParts<Text> {
 public:
  static constexpr std::string_view type_name = "radix_themes::typography::text::Text";
  using TypographyParts::TypographyParts;

  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;
};

class Heading : public TypographyParts<Heading> {
 public:
  static constexpr std::string_view type_name = "radix_themes::typography::heading::Heading";

  Heading(xsystem::xtext::HeadingLevel level, TextSettings settings)
      : TypographyParts(std::move(settings)), level_(level) {}

  xsystem::xtext::HeadingLevel level() const { return level_; }

  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  xsystem::xtext::HeadingLevel level_;
};

class Blockquote : public TypographyParts<Blockquote> {
 public:
  static constexpr std::string_view type_name = "radix_themes::typography::blockquote::Blockquote";
  using TypographyParts::TypographyParts;

  // Pure: the box style of a blockquote for a window's rem size.
  static zuda::style::StyleRefinement style_for(const TextSettings& settings, geometry::Pixels rem_size,
                                                const xtheme::Theme& theme);

  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;
};

}  // namespace radix_themes::typography
