/*
 * Styles the four parts of a headless slider: body, range, thumb and track. For a render,
 * slider_styles reads the shared state and the theme and lays colours over the headless geometry;
 * the wrapper then moves the finished styles into the wrapped entity. The state is borrowed
 * briefly and repeatedly, and the borrows have ended by the time the entity is changed.
 */
#include "radix_themes/components/slider/slider.h"

#include <utility>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/box_shadow.h"

namespace radix_themes::components::slider {

namespace {

using xtheme::Theme;

// One ring of `colour`, spread 1 px, replacing every shadow of the part.
zuda::style::BoxShadows ring(color::Hsla colour, bool inset) {
  return {zuda::style::BoxShadow{.blur_radius = geometry::px(0.0f), .color = colour, .inset = inset,
                                 .offset = {}, .spread_radius = geometry::px(1.0f)}};
}

color::Hsla gray_alpha(const Theme& theme, std::size_t step) {
  return theme.theme_polychromy().muted_color().alpha_scale.step(step);
}

}  // namespace

StyleRefinement SliderSkin::refine_slider_range_geometry(StyleRefinement style, const SharedSliderState& state,
                                                         const Theme&) const {
  // Held until the headless call returns, because its arguments are read from the borrowed state.
  auto slider = state->borrow();
  return headless::slider::refine_slider_range_geometry(std::move(style), slider->inverted, slider->axis,
                                                        slider->bar_length());
}

StyleRefinement SliderSkin::refine_slider_range_polychromy(StyleRefinement style, const SharedSliderState& state,
                                                           const Theme& theme) const {
  // Copies both settings out and ends the borrow with the lambda, so none is held during the
  // colour lookup.
  const auto [color, role] = [&] {
    auto slider = state->borrow();
    return std::pair(xtheme::accent_color_setting(slider->color), xtheme::color_variant_setting(slider->color_variant));
  }();
  // The fill is the record's `track` colour, although it is used here for the range.
  style.background = xtheme::render_color(color, role, theme.theme_polychromy()).track;
  style.box_shadow = ring(gray_alpha(theme, 5), true);
  return style;
}

StyleRefinement SliderSkin::refine_slider_thumb_polychromy(StyleRefinement style, const SharedSliderState&,
                                                           const Theme& theme) const {
  style.background = color::white();
  // The thumb's ring lies outside its edge, unlike the inset rings of range and track, and so does
  // not eat into the white.
  style.box_shadow = ring(theme.theme_polychromy().black_alpha().step(4), false);
  return style;
}

StyleRefinement SliderSkin::refine_slider_track_polychromy(StyleRefinement style, const SharedSliderState&,
                                                           const Theme& theme) const {
  style.background = gray_alpha(theme, 3);
  style.box_shadow = ring(gray_alpha(theme, 5), true);
  return style;
}

SliderStyles slider_styles(const SharedSliderState& state, const Theme& theme) {
  const SliderSkin skin;
  const headless::slider::SliderSpaceScale& space = theme.space_scale();
  // The axis is copied out and the borrow ends here; the range steps below borrow the state again
  // for themselves.
  const geometry::Axis axis = state->borrow()->axis;
  // The range geometry depends on the current bar length, so these styles hold only for the state
  // they were built from and are rebuilt on every render. In each part the geometry is made first
  // and the colours go over it.
  return SliderStyles{
      .body = headless::slider::refine_slider_geometry({}, axis, space),
      .range = skin.refine_slider_range_polychromy(skin.refine_slider_range_geometry({}, state, theme), state, theme),
      .thumb = skin.refine_slider_thumb_polychromy(headless::slider::refine_slider_thumb_geometry({}, space), state,
                                                   theme),
      .track = skin.refine_slider_track_polychromy(headless::slider::refine_slider_track_geometry({}, axis, space),
                                                   state, theme),
  };
}

Slider Slider::new_from_entity(zuda::entity::Entity<Wrapped> slider, zuda::entity::Context<Slider>& cx) {
  // Read before `slider` is moved into the wrapper on the next line. The handle is shared, so
  // renders see later changes to the slider.
  SharedSliderState state = slider.read(cx.app()).state();
  return Slider({std::move(slider), std::move(state)});
}

zuda::entity::Entity<Slider::Wrapped> Slider::render(zuda::window::Window&, zuda::entity::Context<Slider>& cx) {
  // Worked out before restyle, so the closure only has to move the styles in and needs neither
  // theme nor state.
  SliderStyles styles = slider_styles(wrapper_.state(), cx.app().global<Theme>());
  return wrapper_.restyle(cx.app(), [&](Wrapped& slider, zuda::entity::Context<Wrapped>&) {
    slider.set_style_(std::move(styles.body))
        .set_style_range_(std::move(styles.range))
        .set_style_thumb_(std::move(styles.thumb))
        .set_style_track_(std::move(styles.track));
  });
}

zuda::entity::Entity<Slider> slider_entity_from_entity(zuda::entity::Entity<headless::slider::Slider> slider,
                                                       zuda::app::App& app) {
  // `slider` is captured by reference and moved from, so the builder can serve one call, made
  // before this function returns.
  return app.new_entity<Slider>(
      [&](zuda::entity::Context<Slider>& cx) { return Slider::new_from_entity(std::move(slider), cx); });
}

}  // namespace radix_themes::components::slider
