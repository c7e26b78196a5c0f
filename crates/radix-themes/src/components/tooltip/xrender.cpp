/*
 * Builds the tooltip's box by taking the headless element and writing the theme's colours,
 * wrapping and corner radius into its style. The colours are inverted: the gray scale's step 12 is
 * the background and its step 1 the text.
 */
#include "radix_themes/components/tooltip/xrender.h"

#include <utility>

#include "geometry/absolute_length.h"
#include "headless/tooltip/tooltip.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::tooltip {

zuda::components::Div render_tooltip_element(zuda::window::Window& window, zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  const xtheme::Color& gray = theme.theme_polychromy().muted_color();
  zuda::components::Div chrome = headless::tooltip::render_tooltip_element(window, app);
  // A reference into `chrome`, so the assignments below change the element that is returned.
  zuda::style::StyleRefinement& style = chrome.style();
  style.background = gray.scale.step(12);
  // The text part is optional and must exist before the colour and wrapping are written through
  // it.
  if (!style.text) style.text.emplace();
  style.text->color = gray.scale.step(1);
  // The window lays a tooltip out on one line; one longer than the window
  // is wide wraps within it.
  style.text->white_space = zuda::style::WhiteSpace::Normal;
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(
      theme.radius().resolve(theme.radius_scale()[1]));
  return chrome;
}

}  // namespace radix_themes::components::tooltip
