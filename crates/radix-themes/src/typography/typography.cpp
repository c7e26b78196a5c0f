/*
 * Resolves text settings against the app's global theme into one style refinement and puts it in a
 * Div. Text and Heading share one chain of helpers, then lay the element's own style on top, so a
 * field set there replaces the one the theme gave. Blockquote goes through its own style_for,
 * which adds a bar and an inset on the left. The render methods are rvalue-qualified, so an
 * element is used up by rendering it.
 */
#include "radix_themes/typography/typography.h"

#include <algorithm>

#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/paint_context.h"

namespace radix_themes::typography {

using zuda::style::StyleRefinement;

namespace {

// Wrap, weight, colour, size: the order of Text and Heading.
StyleRefinement text_style_of(const TextSettings& settings, const xtheme::Theme& theme) {
  StyleRefinement style = render_text_wrap(StyleRefinement(), settings);
  style = render_font_weight(std::move(style), settings, theme);
  style = render_text_color(std::move(style), settings, theme);
  return render_text_size(std::move(style), settings, theme);
}

}  // namespace

zuda::components::Div Text::render(zuda::window::Window&, zuda::app::App& app) && {
  StyleRefinement style = text_style_of(settings(), app.global<xtheme::Theme>());
  style.refine_style_(this->style());  // field by field, the text too
  return box_of(style);
}

zuda::components::Div Heading::render(zuda::window::Window&, zuda::app::App& app) && {
  StyleRefinement style = text_style_of(settings(), app.global<xtheme::Theme>());
  style.refine_style_(this->style());  // field by field, the text too
  return box_of(style);
}

StyleRefinement Blockquote::style_for(const TextSettings& settings, geometry::Pixels rem_size,
                                      const xtheme::Theme& theme) {
  const auto& space = theme.space_scale();
  StyleRefinement style = render_text_color(StyleRefinement(), settings, theme);
  style = render_text_wrap(std::move(style), settings);
  style = render_font_weight(std::move(style), settings, theme);
  style = render_text_size(std::move(style), settings, theme);

  // The bar is a quarter of a rem wide but never thinner than the first space step. At a 16-pixel
  // rem the quarter is 4 pixels.
  const geometry::Pixels border = std::max(space[0], rem_size * 0.25f);
  style.border_widths.left = geometry::AbsoluteLength(border);
  const xtheme::Color& color =
      xtheme::render_color(settings.color, xtheme::ColorVariant::Accent, theme.theme_polychromy());
  style.border_color = color.alpha_scale.step(6);
  // Half a rem, held between space steps 3 and 5. At a 16-pixel rem the value is 8 pixels before
  // the bounds apply. The upper bound is applied last, so it would win if the two ever crossed.
  const geometry::Pixels padding = std::min(std::max(rem_size * 0.5f, space[2]), space[4]);
  style.padding.left = geometry::DefiniteLength(geometry::AbsoluteLength(padding));
  return style;
}

zuda::components::Div Blockquote::render(zuda::window::Window& window, zuda::app::App& app) && {
  return box_of(style_for(settings(), zuda::window::paint_context(window).rem_size(), app.global<xtheme::Theme>()));
}

}  // namespace radix_themes::typography
