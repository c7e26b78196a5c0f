/*
 * Places popper content in the window: next to a trigger's corner, next to a point, in a box of
 * limited width, along a window edge, or plainly after the backdrop. PopperAnchor::render chooses
 * by `type_` and hands the backdrop and the content to the matching render function, which joins
 * them in one outer box. The geometry sits in small compute functions that work on plain values;
 * the render functions feed them from the window's paint context. The formatters at the end give
 * debug text for the anchor, its type and the drawer placement.
 */
#include "headless/popper/popper_anchor.h"

#include <fmt/format.h>

#include <utility>

#include "geometry/edges.h"
#include "geometry/length.h"
#include "zuda/components/anchored.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/paint_context.h"

namespace headless::popper {

using geometry::Corner;
using geometry::Pixels;
using zuda::components::Div;
using zuda::element::AnyElement;

namespace {

// The outer box: the backdrop, then what holds the content.
template <typename Placed>
Div backdrop_then(AnyElement backdrop, Placed placed) {
  // The backdrop has to be the first child: children are painted in order, so the content added
  // after it ends up on top.
  Div outer = zuda::components::div();
  outer.child_(std::move(backdrop));
  outer.child_(std::move(placed));
  return outer;
}

// An anchored block at the window origin, kept in the window.
zuda::components::Anchored at_window_origin() {
  return zuda::components::anchored().position({geometry::px(0), geometry::px(0)}).snap_to_window();
}

// A box as large as the viewport.
Div viewport_box(const zuda::window::Window& window) {
  const zuda::window::PaintContext& paint = zuda::window::paint_context(window);
  Div box = zuda::components::div();
  box.style().size.width = paint.vw(1.0f);
  box.style().size.height = paint.vh(1.0f);
  return box;
}

}  // namespace

namespace {
PopperAnchor anchor_of(PopperAnchorType type) {
  // All other fields keep their defaults, so the caller still has to fill in those that the type
  // reads, such as `trigger_corner` and `trigger_bounds` for Trigger.
  PopperAnchor anchor;
  anchor.type_ = type;
  return anchor;
}
}  // namespace

PopperAnchor popper_anchor_drawer() { return anchor_of(PopperAnchorType::Drawer); }
PopperAnchor popper_anchor_center() { return anchor_of(PopperAnchorType::Center); }
PopperAnchor popper_anchor_trigger() { return anchor_of(PopperAnchorType::Trigger); }
PopperAnchor popper_anchor_position() { return anchor_of(PopperAnchorType::Position); }

// Swaps top and bottom and keeps the side. For a trigger's BottomLeft the content is held by its
// own TopLeft, so it opens downwards with the left edges aligned.
Corner compute_popper_content_corner(Corner trigger_corner) {
  switch (trigger_corner) {
    case Corner::TopLeft:
      return Corner::BottomLeft;
    case Corner::TopRight:
      return Corner::BottomRight;
    case Corner::BottomLeft:
      return Corner::TopLeft;
    case Corner::BottomRight:
      return Corner::TopRight;
  }
  // The fallback for a value that matches no case.
  return Corner::BottomLeft;
}

geometry::Point<Pixels> compute_popper_content_offset(Corner corner, Pixels rem_size, Pixels root_rem_size) {
  // The gap is 5 px at the root rem size and grows with the current one. With a root rem of 16 px
  // and a current rem of 20 px it is 5 / 16 * 20 = 6.25 px.
  const Pixels gap = geometry::px(geometry::px(5).to_rems(root_rem_size).value * rem_size.value);
  const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
  // Positive for a top corner, negative for a bottom one. The sign suits the corner by which the
  // content is held; a caller that passes the trigger's corner has to subtract the offset instead.
  return {geometry::px(0), top ? gap : geometry::px(-gap.value)};
}

geometry::Point<Pixels> compute_popper_content_offset(Corner corner, const zuda::window::Window& window) {
  const zuda::window::PaintContext& paint = zuda::window::paint_context(window);
  return compute_popper_content_offset(corner, paint.rem_size(), paint.root_rem_size());
}

Pixels compute_center_width(geometry::DefiniteLength center_width, std::optional<Pixels> center_px,
                            Pixels viewport_width, Pixels rem_size) {
  // A relative width is a share of the viewport. The result is the smaller of this and the room
  // between the margins: with a viewport of 400 px, a wish of 380 px and `center_px` 16, the room
  // is 400 - 2 * 16 = 368 px, so 368 px is returned.
  const Pixels wished = center_width.to_pixels(geometry::AbsoluteLength(viewport_width), rem_size);
  // `center_px` counts on both sides; unset, it counts as 0 and the whole viewport is available.
  const Pixels room = geometry::px(viewport_width.value - 2 * center_px.value_or(geometry::px(0)).value);
  return room.value < wished.value ? room : wished;  // NaN on either side: the wished width
}

// Turns the placement into the direction whose main axis starts at that edge, so that a single
// child lies against it. For Bottom, ColumnReverse starts at the bottom and runs upwards.
xlayout::FlexDirection drawer_flex_direction(drawer::DrawerPlacement placement) {
  switch (placement) {
    case drawer::DrawerPlacement::Top:
      return xlayout::FlexDirection::Column;
    case drawer::DrawerPlacement::Bottom:
      return xlayout::FlexDirection::ColumnReverse;
    case drawer::DrawerPlacement::Left:
      return xlayout::FlexDirection::Row;
    case drawer::DrawerPlacement::Right:
      return xlayout::FlexDirection::RowReverse;
  }
  return xlayout::FlexDirection::RowReverse;
}

Div render_trigger_popper_anchor(const PopperAnchor& anchor, AnyElement backdrop, AnyElement content,
                                 const zuda::window::Window& window) {
  const geometry::Point<Pixels> point = geometry::corner(anchor.trigger_corner, anchor.trigger_bounds);
  // Computed for the trigger's corner, hence the subtraction below. For BottomLeft and a gap of 5
  // px, `offset.y` is -5, so the content's top lies 5 px under the trigger's bottom edge.
  const geometry::Point<Pixels> offset = compute_popper_content_offset(anchor.trigger_corner, window);
  return backdrop_then(std::move(backdrop),
                       zuda::components::anchored()
                           .anchor_corner(compute_popper_content_corner(anchor.trigger_corner))
                           .position({point.x - offset.x, point.y - offset.y})
                           .snap_to_window_with_margin(geometry::Edges<Pixels>::all(kPopperSnapMargin))
                           .child(std::move(content)));
}

Div render_position_popper_anchor(const PopperAnchor& anchor, AnyElement backdrop, AnyElement content,
                                  const zuda::window::Window& window) {
  // `position_corner` is the content's own corner, so this offset is added. With a gap of 5 px,
  // TopLeft puts the content's top 5 px below the point, and BottomLeft puts its bottom 5 px above
  // it.
  const geometry::Point<Pixels> offset = compute_popper_content_offset(anchor.position_corner, window);
  return backdrop_then(std::move(backdrop),
                       zuda::components::anchored()
                           .anchor_corner(anchor.position_corner)
                           .position({anchor.position_point.x + offset.x, anchor.position_point.y + offset.y})
                           .snap_to_window_with_margin(geometry::Edges<Pixels>::all(kPopperSnapMargin))
                           .child(std::move(content)));
}

Div render_center_popper_anchor(const PopperAnchor& anchor, AnyElement backdrop, AnyElement content,
                                const zuda::window::Window& window) {
  const zuda::window::PaintContext& paint = zuda::window::paint_context(window);
  Div sized = zuda::components::div();
  // The width is set on a wrapper, which leaves the content's own style alone.
  sized.style().size.width = geometry::Length(
      compute_center_width(anchor.center_width, anchor.center_px, paint.viewport_size().width, paint.rem_size()));
  sized.child_(std::move(content));
  return backdrop_then(std::move(backdrop),
                       at_window_origin().child(viewport_box(window).stack_v().child(std::move(sized))));
}

Div render_drawer_popper_anchor(const PopperAnchor& anchor, AnyElement backdrop, AnyElement content,
                                const zuda::window::Window& window) {
  // The box spans the viewport so that its edges are the window's edges; the flex direction then
  // picks the one the content lies against.
  Div edge = viewport_box(window);
  edge.style().display = xlayout::Display::Flex;
  edge.style().flex_direction = drawer_flex_direction(anchor.drawer_placement);
  edge.child_(std::move(content));
  return backdrop_then(std::move(backdrop), at_window_origin().child(std::move(edge)));
}

// There is no anchored block here: the content stays in the normal layout of the outer box.
AnyElement render_non_popper_anchor(AnyElement backdrop, AnyElement content) {
  return zuda::element::into_any_element(backdrop_then(std::move(backdrop), std::move(content)));
}

AnyElement PopperAnchor::render(AnyElement backdrop, AnyElement content, zuda::window::Window& window) const {
  // Each case that moves the two elements also returns, so they are still whole when None breaks
  // out to the last line. A value matching no case ends there too.
  switch (type_) {
    case PopperAnchorType::Trigger:
      return zuda::element::into_any_element(
          render_trigger_popper_anchor(*this, std::move(backdrop), std::move(content), window));
    case PopperAnchorType::Position:
      return zuda::element::into_any_element(
          render_position_popper_anchor(*this, std::move(backdrop), std::move(content), window));
    case PopperAnchorType::Center:
      return zuda::element::into_any_element(
          render_center_popper_anchor(*this, std::move(backdrop), std::move(content), window));
    case PopperAnchorType::Drawer:
      return zuda::element::into_any_element(
          render_drawer_popper_anchor(*this, std::move(backdrop), std::move(content), window));
    case PopperAnchorType::None:
      break;
  }
  return render_non_popper_anchor(std::move(backdrop), std::move(content));
}

}  // namespace headless::popper

fmt::format_context::iterator fmt::formatter<headless::drawer::DrawerPlacement>::format(
    headless::drawer::DrawerPlacement placement, fmt::format_context& ctx) const {
  using headless::drawer::DrawerPlacement;
  // Right leaves the switch for the last return, which gives a value matching no case a text as
  // well.
  switch (placement) {
    case DrawerPlacement::Top:
      return fmt::format_to(ctx.out(), "Top");
    case DrawerPlacement::Bottom:
      return fmt::format_to(ctx.out(), "Bottom");
    case DrawerPlacement::Left:
      return fmt::format_to(ctx.out(), "Left");
    case DrawerPlacement::Right:
      break;
  }
  return fmt::format_to(ctx.out(), "Right");
}

fmt::format_context::iterator fmt::formatter<headless::popper::PopperAnchorType>::format(
    headless::popper::PopperAnchorType type, fmt::format_context& ctx) const {
  using headless::popper::PopperAnchorType;
  // None shares the last return with any value that matches no case.
  switch (type) {
    case PopperAnchorType::Drawer:
      return fmt::format_to(ctx.out(), "Drawer");
    case PopperAnchorType::Center:
      return fmt::format_to(ctx.out(), "Center");
    case PopperAnchorType::Trigger:
      return fmt::format_to(ctx.out(), "Trigger");
    case PopperAnchorType::Position:
      return fmt::format_to(ctx.out(), "Position");
    case PopperAnchorType::None:
      break;
  }
  return fmt::format_to(ctx.out(), "None");
}

fmt::format_context::iterator fmt::formatter<headless::popper::PopperAnchor>::format(
    const headless::popper::PopperAnchor& anchor, fmt::format_context& ctx) const {
  // Doubled braces print a single one. Each call goes on from the iterator the previous one
  // returned, so the pieces have to be written in this order.
  auto out = fmt::format_to(ctx.out(), "PopperAnchor {{ type_: {:?}, drawer_placement: {:?}, center_width: {:?}, ",
                            anchor.type_, anchor.drawer_placement, anchor.center_width);
  // The optional is written out by hand: a value of 12 px appears inside `Some(...)`, an empty one
  // as `None`.
  out = anchor.center_px ? fmt::format_to(out, "center_px: Some({:?}), ", *anchor.center_px)
                         : fmt::format_to(out, "center_px: None, ");
  return fmt::format_to(out,
                        "trigger_bounds: {:?}, trigger_corner: {:?}, position_point: {:?}, position_corner: {:?} }}",
                        anchor.trigger_bounds, anchor.trigger_corner, anchor.position_point, anchor.position_corner);
}
