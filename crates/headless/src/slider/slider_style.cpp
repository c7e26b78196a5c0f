/*
 * Adds sizes and placement to the styles of a slider's parts: the root, the track, the filled
 * range and the thumb. Each function takes a style by value, overwrites the fields it owns and
 * returns it, leaving the other fields as the caller set them. Thicknesses come from the same two
 * steps of the spacing scale, so the parts stay in proportion when the scale changes.
 */
#include "headless/slider/slider_style.h"

namespace headless::slider {

namespace {

using geometry::Length;
using geometry::Pixels;
using zuda::style::StyleRefinement;

const Length kFull = Length(geometry::relative(1.0f));

}  // namespace

StyleRefinement refine_slider_geometry(StyleRefinement style, geometry::Axis axis, const SliderSpaceScale& space) {
  // With scale steps of 4 and 8 px the root is 12 px thick, the track 8 px and the thumb 18 px, so
  // the thumb reaches 3 px past a centred root on either side.
  const Pixels thickness = space[1] + space[0];
  if (geometry::is_horizontal(axis)) {
    style.align_items = zuda::style::AlignItems::Center;
    style.size.height = Length(thickness);
    style.size.width = kFull;
  } else {
    style.justify_content = zuda::style::AlignContent::Center;
    style.size.width = Length(thickness);
    style.size.height = kFull;
  }
  // Keeps a crowded flex parent from squeezing the slider below its size.
  style.flex_shrink = 0.0f;
  return style;
}

StyleRefinement refine_slider_track_geometry(StyleRefinement style, geometry::Axis axis,
                                             const SliderSpaceScale& space) {
  // Makes the track the reference box for an absolutely placed child, which is how the range is
  // positioned.
  style.position = xlayout::Position::Relative;
  if (geometry::is_horizontal(axis)) {
    style.size.width = kFull;
    style.size.height = Length(space[1]);
  } else {
    style.size.width = Length(space[1]);
    style.size.height = kFull;
  }
  style.rounded_full_();
  return style;
}

StyleRefinement refine_slider_range_geometry(StyleRefinement style, bool inverted, geometry::Axis axis,
                                             Pixels bar_length) {
  style.position = xlayout::Position::Absolute;
  // Two edges are pinned whatever the axis. The range fills the cross axis, so just the pin on the
  // main axis decides from which end the bar grows.
  if (inverted) {
    style.inset.bottom = Length(geometry::px(0.0f));
    style.inset.right = Length(geometry::px(0.0f));
  } else {
    style.inset.top = Length(geometry::px(0.0f));
    style.inset.left = Length(geometry::px(0.0f));
  }
  if (geometry::is_horizontal(axis)) {
    style.size.height = kFull;
    style.size.width = Length(bar_length);
  } else {
    style.size.width = kFull;
    style.size.height = Length(bar_length);
  }
  style.rounded_full_();
  return style;
}

StyleRefinement refine_slider_thumb_geometry(StyleRefinement style, const SliderSpaceScale& space) {
  // A square side with full rounding makes a circle.
  const Length side = Length(space[1] + space[0] + geometry::px(6.0f));
  style.size.width = style.size.height = side;
  style.rounded_full_();
  return style;
}

}  // namespace headless::slider
