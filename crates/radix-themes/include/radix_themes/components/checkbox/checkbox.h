#pragma once

// Checkbox: the radix checkbox, an element component over a CheckboxState,
// rebuilt every frame (checkbox_stateful). When it is laid out it takes its
// state out (once: a second render stops with "take, backtrace="), reads
// the value on screen from the check entity of its element id into the
// state, reads the radix Theme global and renders the behaviour-only
// checkbox with the radix looks and the check mark:
//
//   variant      box                                    checked                       mark
//   0 shadowed   surface, four inset layers             indicator, no shadows         contrast
//   1 tinted     a5, border transparent white           a5 (a6 high contrast)         a11
//   2 ringed     surface, outer 1 px ring gray a7       indicator, no shadows         contrast
//
// (indicator is step 12 with high contrast; variants above 2 are ringed).
// Colours are the record of the box's colour, else the theme's accent. Sides
// are space step 4 times 0.875, 1 or 1.25 by size 0, 1, 2 and above, the
// corners radius step 1 times the same. Disabled: gray a3 behind, and the
// mark gray a8; a checked disabled box keeps its checked background.

#include <cstddef>
#include <string_view>
#include <utility>

#include "headless/checkbox/checkbox.h"
#include "headless/checkbox/checkbox_style.h"
#include "radix_themes/xtheme/theme.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/components/svg.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"

namespace radix_themes::components::checkbox {

using headless::checkbox::CheckboxState;
using zuda::style::StyleRefinement;

struct CheckboxSkin {
  StyleRefinement refine_checkbox_geometry(StyleRefinement style, const CheckboxState& state,
                                           const xtheme::Theme& theme) const;
  StyleRefinement refine_checkbox_polychromy(StyleRefinement style, const CheckboxState& state,
                                             const xtheme::Theme& theme) const;
  StyleRefinement refine_checkbox_checked_polychromy(StyleRefinement style, const CheckboxState& state,
                                                     const xtheme::Theme& theme) const;
  StyleRefinement refine_checkbox_check_checked_polychromy(StyleRefinement style, const CheckboxState& state,
                                                           const xtheme::Theme& theme) const;
};

static_assert(headless::checkbox::CheckboxGeometry<CheckboxSkin, xtheme::Theme>);
static_assert(headless::checkbox::CheckboxPolychromy<CheckboxSkin, xtheme::Theme>);
static_assert(headless::checkbox::CheckboxCheckedPolychromy<CheckboxSkin, xtheme::Theme>);
static_assert(headless::checkbox::CheckboxCheckCheckedPolychromy<CheckboxSkin, xtheme::Theme>);

// The check mark: the radix check icon at the box's size, in the mark's colour.
zuda::components::Svg render_check(const CheckboxState& state, const xtheme::Theme& theme);

class Checkbox : public zuda::element::StateComponent<Checkbox> {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::checkbox::checkbox::Checkbox";

  explicit Checkbox(CheckboxState state) : state_(std::move(state)) {}

  CheckboxState& state_mut() { return *state_; }
  const CheckboxState& state() const { return *state_; }

  headless::checkbox::Checkbox render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<CheckboxState> state_;
};

// A checkbox over the default state whose box carries the integer id `id`.
Checkbox checkbox_stateful(std::size_t id);

}  // namespace radix_themes::components::checkbox
