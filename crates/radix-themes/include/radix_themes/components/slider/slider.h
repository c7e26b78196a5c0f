#pragma once

// Slider: the radix skin entity over a behaviour-only slider. Each render
// reads the radix Theme global, works out the four styles of the frame and
// hands them to the slider in one update, then stands the slider in its
// place. Value events stay the slider's own: subscribe to it.
//
//   part    geometry (headless sizing)         colours
//   body    s2 + s1 thick                      -
//   track   s2 thick, full length              gray a3, inset 1 px ring gray a5
//   range   bar_length from the start (or      the record's track colour (step 9
//           the end, inverted)                 of render_color), inset ring gray a5
//   thumb   s2 + s1 + 6 px circle              white in both modes, outer ring black a4
//
// The space scale is the theme's (full or compact by its scaling flag). The
// record is render_color's for the slider's colour and role (Gray, the
// default, ignores the colour). Each ring is one shadow, spread 1 px, that
// replaces the part's list.

#include <string_view>

#include "headless/skin/skin_wrapper.h"
#include "headless/slider/slider.h"
#include "headless/slider/slider_state.h"
#include "headless/slider/slider_style.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace radix_themes::components::slider {

using headless::slider::SharedSliderState;
using zuda::style::StyleRefinement;

// The radix skin of the slider's parts.
struct SliderSkin {
  StyleRefinement refine_slider_range_geometry(StyleRefinement style, const SharedSliderState& state,
                                               const xtheme::Theme& theme) const;
  StyleRefinement refine_slider_range_polychromy(StyleRefinement style, const SharedSliderState& state,
                                                 const xtheme::Theme& theme) const;
  StyleRefinement refine_slider_thumb_polychromy(StyleRefinement style, const SharedSliderState& state,
                                                 const xtheme::Theme& theme) const;
  StyleRefinement refine_slider_track_polychromy(StyleRefinement style, const SharedSliderState& state,
                                                 const xtheme::Theme& theme) const;
};

static_assert(headless::slider::SliderRangeGeometry<SliderSkin, xtheme::Theme>);
static_assert(headless::slider::SliderRangePolychromy<SliderSkin, xtheme::Theme>);
static_assert(headless::slider::SliderThumbPolychromy<SliderSkin, xtheme::Theme>);
static_assert(headless::slider::SliderTrackPolychromy<SliderSkin, xtheme::Theme>);

// The four styles a slider takes for one frame.
struct SliderStyles {
  StyleRefinement body;
  StyleRefinement range;
  StyleRefinement thumb;
  StyleRefinement track;
};

SliderStyles slider_styles(const SharedSliderState& state, const xtheme::Theme& theme);

class Slider {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::slider::slider::Slider";
  using Wrapped = headless::slider::Slider;

  static Slider new_from_entity(zuda::entity::Entity<Wrapped> slider, zuda::entity::Context<Slider>& cx);

  const SharedSliderState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& slider() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<Slider>& cx);

 private:
  explicit Slider(headless::skin::SkinWrapper<Wrapped, SharedSliderState> wrapper) : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, SharedSliderState> wrapper_;
};

// A new skin entity over `slider`.
zuda::entity::Entity<Slider> slider_entity_from_entity(zuda::entity::Entity<headless::slider::Slider> slider,
                                                       zuda::app::App& app);

}  // namespace radix_themes::components::slider
