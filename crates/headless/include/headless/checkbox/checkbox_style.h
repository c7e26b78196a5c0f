#pragma once

// The style traits of a checkbox: each one operation of a skin type T for a
// theme type Theme that takes a refinement by value and returns it with the
// skin's fields set (the shape of the button's traits, button_style.h).

#include <concepts>
#include <utility>

#include "headless/checkbox/checkbox.h"
#include "zuda/style/style.h"

namespace headless::checkbox {

// Size and corner radius of the box (and of the check mark).
template <typename T, typename Theme>
concept CheckboxGeometry = requires(const T& skin, zuda::style::StyleRefinement style, const CheckboxState& state,
                                    const Theme& theme) {
  { skin.refine_checkbox_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours of the box.
template <typename T, typename Theme>
concept CheckboxPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const CheckboxState& state,
                                      const Theme& theme) {
  { skin.refine_checkbox_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours of the box while checked.
template <typename T, typename Theme>
concept CheckboxCheckedPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                             const CheckboxState& state, const Theme& theme) {
  {
    skin.refine_checkbox_checked_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colour of the check mark.
template <typename T, typename Theme>
concept CheckboxCheckCheckedPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                                  const CheckboxState& state, const Theme& theme) {
  {
    skin.refine_checkbox_check_checked_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::checkbox
