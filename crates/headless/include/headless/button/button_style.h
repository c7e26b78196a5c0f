#pragma once

// The looks of a button: the style traits a skin implements, and the two
// sizing functions both skins share.
//
// A style trait is one operation of a skin type T for a theme type Theme. It
// takes a refinement by value (empty, or built by the slot's earlier
// traits) and returns it with the skin's fields set; fields it does not set
// stay as they came:
//
//   struct ButtonSkin {
//     StyleRefinement refine_button_geometry(StyleRefinement style, const ButtonState& state,
//                                            const Theme& theme) const;
//   };
//   static_assert(ButtonGeometry<ButtonSkin, Theme>);
//
// The skin computes each slot of a ButtonState this way on every render and
// installs it with the ButtonLike builders.

#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

#include "geometry/pixels.h"
#include "headless/button/button_state.h"
#include "zuda/style/style.h"

namespace headless::button {

// ---- Style traits ----------------------------------------------------------------

// Sizes, paddings, gap, corner radii, flex layout.
template <typename T, typename Theme>
concept ButtonGeometry = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours at rest.
template <typename T, typename Theme>
concept ButtonPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Text at rest.
template <typename T, typename Theme>
concept ButtonTypography = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours while pressed.
template <typename T, typename Theme>
concept ButtonActivePolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_active_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours while disabled.
template <typename T, typename Theme>
concept ButtonDisabledPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_disabled_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours while hovered.
template <typename T, typename Theme>
concept ButtonHoveredPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_hovered_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Text and cursor while hovered.
template <typename T, typename Theme>
concept ButtonHoveredTypography = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_hovered_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Colours while selected.
template <typename T, typename Theme>
concept ButtonSelectedPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_selected_polychromy(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// Text while selected.
template <typename T, typename Theme>
concept ButtonSelectedTypography = requires(const T& skin, zuda::style::StyleRefinement style, const ButtonState& state,
                       const Theme& theme) {
  { skin.refine_button_selected_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

// ---- Sizing ----------------------------------------------------------------------

// The nine steps of a skin's spacing scale (4, 8, 12, 16, 24, 32, 40, 48,
// 64 px at factor 1) or of its font-size scale (12, 14, 16, 18, 20, 24,
// 28, 35, 60 px).
using ButtonScale = std::array<geometry::Pixels, 9>;

// All four corners `radius`, a horizontal stack, then by size 0 to 3 (steps
// of `space`, counted from 1):
//   an icon alone (is_button_child_icon): a square of edge s4, s5, s6, s7
//     (minimum and maximum width and height);
//   otherwise: height s4, s5, s6, s7; left and right padding s1, s2, s3, s4;
//     row and column gap s1, s2, s2, s3.
// Top and bottom padding and the width stay unset.
zuda::style::StyleRefinement refine_button_geometry(zuda::style::StyleRefinement style, const ButtonScale& space,
                                                    const ButtonState& state, geometry::Pixels radius);

// The font size by size 0 to 3, steps f1, f2, f3 and f5 of `font_size`, in
// pixels, and no wrapping; the text refinement is made when there is none.
zuda::style::StyleRefinement refine_button_typography(zuda::style::StyleRefinement style, std::uint8_t size,
                                                      const ButtonScale& font_size);

}  // namespace headless::button
