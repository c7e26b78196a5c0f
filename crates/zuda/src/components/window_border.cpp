/*
 * Wraps content in two nested full-size divs that give a client-decorated window its resize zones,
 * border and shadow. The decorations are read at render time, and the tiling state is copied into
 * both the cursor canvas and the left-button listener. Both run the same hit test, so the cursor
 * shown and the resize started agree on the edge. Without client-side decorations the two divs
 * remain, but no resize handling, border or shadow is added here.
 */
#include "zuda/components/window_border.h"

#include "zuda/components/canvas.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/window/window.h"

namespace zuda::components {
namespace {

using geometry::Pixels;
using geometry::px;
using windowing::ResizeEdge;

constexpr color::Hsla kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};

style::CursorStyle resize_cursor(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::Top:
    case ResizeEdge::Bottom:
      return style::CursorStyle::ResizeUpDown;
    case ResizeEdge::Left:
    case ResizeEdge::Right:
      return style::CursorStyle::ResizeLeftRight;
    case ResizeEdge::TopLeft:
    case ResizeEdge::BottomRight:
      return style::CursorStyle::ResizeUpLeftDownRight;
    case ResizeEdge::TopRight:
    case ResizeEdge::BottomLeft:
      return style::CursorStyle::ResizeUpRightDownLeft;
  }
  return style::CursorStyle::ResizeUpDown;
}

geometry::Size<Pixels> window_size(const window::Window& window) { return window.window_bounds().bounds().size; }

// Over the whole window: the resize cursor of the edge under the pointer.
Canvas<hitbox::Hitbox> resize_cursors(windowing::Tiling tiling) {
  // The first callback makes a hitbox of the window's size and the second receives it when the
  // cursor is chosen. The edge is worked out there from the current mouse position, and away from
  // the edges no cursor is set.
  Canvas<hitbox::Hitbox> resize(
      [](const geometry::Bounds<Pixels>&, window::Window& window, app::App&) {
        return window.insert_hitbox({{}, window_size(window)}, hitbox::HitboxBehavior::Normal);
      },
      [tiling](const geometry::Bounds<Pixels>&, hitbox::Hitbox hitbox, window::Window& window, app::App&) {
        const std::optional<ResizeEdge> edge =
            compute_resize_edge(window.mouse_position(), resize_insets(tiling), window_size(window));
        if (edge) window.set_cursor_style(resize_cursor(*edge), hitbox);
      });
  resize.style().size_full_();
  resize.style().position = style::Position::Absolute;
  return resize;
}

}  // namespace

std::optional<ResizeEdge> compute_resize_edge(geometry::Point<Pixels> position, Pixels inset,
                                              geometry::Size<Pixels> window_size) {
  return compute_resize_edge(position, geometry::Edges<Pixels>{inset, inset, inset, inset}, window_size);
}

// Each comparison is strict, and corners are tested before sides because a corner point satisfies
// both. With insets of 10 in an 800 by 600 window, (5, 5) gives TopLeft, (795, 300) gives Right
// since 795 > 790, and (790, 300) gives nothing. Where insets overlap in a tiny window, top wins
// over bottom and left over right.
std::optional<ResizeEdge> compute_resize_edge(geometry::Point<Pixels> position,
                                              const geometry::Edges<Pixels>& insets,
                                              geometry::Size<Pixels> window_size) {
  const float x = position.x.value;
  const float y = position.y.value;
  const bool top = y < insets.top.value;
  const bool bottom = y > window_size.height.value - insets.bottom.value;
  const bool left = x < insets.left.value;
  const bool right = x > window_size.width.value - insets.right.value;
  if (top && left) return ResizeEdge::TopLeft;
  if (top && right) return ResizeEdge::TopRight;
  if (top) return ResizeEdge::Top;
  if (bottom && left) return ResizeEdge::BottomLeft;
  if (bottom && right) return ResizeEdge::BottomRight;
  if (bottom) return ResizeEdge::Bottom;
  if (left) return ResizeEdge::Left;
  if (right) return ResizeEdge::Right;
  return std::nullopt;
}

// A tiled side gets a zero inset, so no point inside the window counts as that side. With just the
// top tiled, a pointer in the top left corner resolves to Left instead of TopLeft.
geometry::Edges<Pixels> resize_insets(const windowing::Tiling& tiling) {
  const auto margin = [](bool tiled) { return tiled ? Pixels{} : kResizeMargin; };
  return {margin(tiling.top), margin(tiling.right), margin(tiling.bottom), margin(tiling.left)};
}

// Consumes the component: interactivity_ is moved into the outer div, so render can run once per
// object.
Div WindowBorder::render(window::Window& window, app::App&) && {
  const windowing::Decorations decorations = window.platform_window().window_decorations();
  window.set_client_inset(px(0));
  const bool client_side = decorations.kind == windowing::WindowDecorations::Client;
  const windowing::Tiling tiling = decorations.tiling;

  Div outer = div_from_interactivity(std::move(interactivity_));
  outer.interactivity().element_id = element::ElementId("WindowBorder");
  outer.style().background = style::Background(kTransparentBlack);
  if (client_side) {
    outer.child_(resize_cursors(tiling));
    style::StyleRefinement& style = outer.style();
    // A top corner is touched only when both sides that meet there are untiled.
    if (!tiling.top) {
      if (!tiling.left) style.corner_radii.top_left = px(0);
      if (!tiling.right) style.corner_radii.top_right = px(0);
      style.padding.top = px(0);
    }
    if (!tiling.bottom) style.padding.bottom = px(0);
    if (!tiling.left) style.padding.left = px(0);
    if (!tiling.right) style.padding.right = px(0);
    // The listener runs after render has returned, so it holds its own copy of tiling, while the
    // window size is read at the time of the press.
    outer.interactivity().on_mouse_down(
        mouse::MouseButton::Left, [tiling](const mouse::MouseDownEvent& event, window::Window& window, app::App&) {
          const std::optional<ResizeEdge> edge =
              compute_resize_edge(event.position, resize_insets(tiling), window_size(window));
          if (edge) window.platform_window().start_window_resize(*edge);
        });
  }
  outer.style().size_full_();

  Div inner = div();
  if (client_side) {
    style::StyleRefinement& style = inner.style();
    if (!tiling.top) {
      if (!tiling.right) style.corner_radii.top_right = px(0);
      if (!tiling.left) style.corner_radii.top_left = px(0);
      style.border_widths.top = px(1);
    }
    if (!tiling.bottom) style.border_widths.bottom = px(1);
    if (!tiling.left) style.border_widths.left = px(1);
    if (!tiling.right) style.border_widths.right = px(1);
    // The shadow depends on the tiling as a whole, whereas each border depends on its own side.
    if (!tiling.is_tiled()) {
      style.box_shadow = style::BoxShadows{style::BoxShadow{.color = {0.0f, 0.0f, 0.0f, 0.3f}}};
    }
  }
  inner.interactivity().on_mouse_move(
      [](const mouse::MouseMoveEvent&, window::Window&, app::App& app) { app.stop_propagation(); });
  inner.style().background = style::Background(kTransparentBlack);
  inner.style().size_full_();
  inner.extend(children_);
  outer.child_(std::move(inner));
  return outer;
}

}  // namespace zuda::components
