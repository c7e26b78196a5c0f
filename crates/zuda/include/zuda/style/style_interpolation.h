#pragma once

// The refinement between two refinements, for animations: a fraction t of the
// way from `from` to `to` (t = 0 gives from's values, 1 to's; eased factors
// may overshoot).
//
// Only what can move is filled: the background, the text colours, margin,
// inset, padding, size and corner radii. Every other field of the result is
// unset, so merging it into an element's style leaves the rest alone.
//
// Per part: unset when from's is unset, from's when to's is unset, else mixed.
// Lengths mix in to's unit with 1 rem fixed at 16 px (not the window's rem
// size, which the animation does not know); auto or a fraction on either
// side keeps from's value. Two solid backgrounds mix their colours; any other
// pair of backgrounds keeps from's.

#include "zuda/style/style.h"
#include "zuda/style/text_style.h"

namespace zuda::style {

StyleRefinement interpolate(const StyleRefinement& from, const StyleRefinement& to, float t);

// color and background_color mix when both are set and stay from's when only
// from's is; every other field is from's.
TextStyleRefinement interpolate(const TextStyleRefinement& from, const TextStyleRefinement& to, float t);

}  // namespace zuda::style
