#pragma once

// Button: the quillet button, an element component over a ButtonState. When
// it is laid out it reads the quillet Theme global, takes its state out
// (once: a second render stops with "take, backtrace=") and renders the
// behaviour-only button with four quillet slots, each computed afresh from
// the tokens of the theme's mode:
//
//   variant          face (base / hovered / pressed / disabled)                 text
//   Raised           none in any state                                          button_foreground
//   Filled           button / button_hover / button_active / button faded -0.85 button_foreground
//   Framed, Tinted   subtle_button / subtle_button_hover / _active / faded +0.5 subtle_button_foreground
//   Outlined         - / subtle_button_hover / subtle_button_active / -         subtle_button_foreground
//   Bare             - / subtle_button lighter by 0.1 / by 0.2 / -              subtle_button_foreground
//   links            - / - / subtle_button lighter by 0.2 / -                   link_foreground, underlined
//
// "Lighter" moves toward white in dark mode and toward black in light mode,
// then fades by -0.2. Corners take the quillet factors 0.5 and 2 for small
// and large; spacing follows the theme's density, not the button's scaling;
// the font is 12, 14, 16 and 16 px by size. The focused, selected and
// disabled-and-focused slots keep what the state holds.

#include <string_view>
#include <utility>

#include "headless/button/button.h"
#include "headless/button/button_state.h"
#include "headless/button/button_style.h"
#include "quillet_ui/xtheme/theme.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"

namespace quillet_ui::components::button {

using headless::button::ButtonState;
using zuda::style::StyleRefinement;

struct ButtonSkin {
  StyleRefinement refine_button_geometry(StyleRefinement style, const ButtonState& state,
                                         const xtheme::Theme& theme) const;
  StyleRefinement refine_button_polychromy(StyleRefinement style, const ButtonState& state,
                                           const xtheme::Theme& theme) const;
  StyleRefinement refine_button_typography(StyleRefinement style, const ButtonState& state,
                                           const xtheme::Theme& theme) const;
  StyleRefinement refine_button_hovered_polychromy(StyleRefinement style, const ButtonState& state,
                                                   const xtheme::Theme& theme) const;
  StyleRefinement refine_button_active_polychromy(StyleRefinement style, const ButtonState& state,
                                                  const xtheme::Theme& theme) const;
  StyleRefinement refine_button_disabled_polychromy(StyleRefinement style, const ButtonState& state,
                                                    const xtheme::Theme& theme) const;
};

static_assert(headless::button::ButtonGeometry<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonPolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonTypography<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonHoveredPolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonActivePolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonDisabledPolychromy<ButtonSkin, xtheme::Theme>);

class Button : public zuda::element::StateComponent<Button> {
 public:
  static constexpr std::string_view type_name = "quillet_ui::components::button::button::Button";

  explicit Button(ButtonState state) : state_(std::move(state)) {}

  headless::button::Button render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<ButtonState> state_;
};

inline Button button_from_state(ButtonState state) { return Button(std::move(state)); }

}  // namespace quillet_ui::components::button
