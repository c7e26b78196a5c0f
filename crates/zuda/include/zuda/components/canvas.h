#pragma once

// Canvas<T>: a leaf laid out by its own style whose content two callbacks
// draw: the prepaint callback computes a T over the canvas's bounds (a
// hitbox, say), the paint callback receives the bounds and that T. Each
// runs at most once. Paint draws the style around the paint callback
// (background and shadows, the callback, border and outline), and draws
// nothing at all without the paint callback or without a prepaint result.
//
//   canvas<hitbox::Hitbox>(
//       [](const Bounds<Pixels>& bounds, Window& window, App&) {
//         return window.insert_hitbox(bounds, HitboxBehavior::Normal);
//       },
//       [](const Bounds<Pixels>&, hitbox::Hitbox hitbox, Window& window, App&) {
//         window.set_cursor_style(CursorStyle::ResizeLeftRight, hitbox);
//       })
//       .size_full();

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/unique_function.h"
#include "zuda/element/element.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace zuda::components {

namespace detail {
// The default style refined by `refinement`, and a childless node for it.
element::LayoutRequest<style::Style> request_canvas_layout(const style::StyleRefinement& refinement,
                                                           window::PaintContext& paint, app::App& app);
}  // namespace detail

template <typename T>
class Canvas : public style::Styled<Canvas<T>> {
 public:
  using PrepaintCallback = xstd::UniqueFunction<T(const geometry::Bounds<geometry::Pixels>&, window::Window&,
                                                  app::App&)>;
  using PaintCallback = xstd::UniqueFunction<void(const geometry::Bounds<geometry::Pixels>&, T, window::Window&,
                                                  app::App&)>;
  using RequestLayoutState = style::Style;
  using PrepaintState = std::optional<T>;  // none when there was no prepaint callback

  Canvas(PrepaintCallback prepaint, PaintCallback paint)
      : prepaint_(std::move(prepaint)), paint_(std::move(paint)) {}

  style::StyleRefinement& style() { return style_; }
  // Replaces the prepaint callback.
  Canvas on_prepaint(PrepaintCallback prepaint) && {
    prepaint_ = std::move(prepaint);
    return std::move(*this);
  }

  std::optional<element::ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<style::Style> request_layout(const element::UniqueElementId*, window::Window& window,
                                                      app::App& app) {
    return detail::request_canvas_layout(style_, window::paint_context(window), app);
  }
  std::optional<T> prepaint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
                            style::Style&, window::Window& window, app::App& app) {
    PrepaintCallback prepaint = std::exchange(prepaint_, nullptr);
    if (!prepaint) return std::nullopt;
    return prepaint(bounds, window, app);
  }
  void paint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds, style::Style& style,
             std::optional<T>& prepainted, window::Window& window, app::App& app) {
    PaintCallback paint = std::exchange(paint_, nullptr);
    if (!paint || !prepainted) return;
    style.paint(bounds, window::paint_context(window), [&] { paint(bounds, std::move(*prepainted), window, app); });
  }

 private:
  PrepaintCallback prepaint_;
  PaintCallback paint_;
  style::StyleRefinement style_;
};

template <typename T>
Canvas<T> canvas(typename Canvas<T>::PrepaintCallback prepaint, typename Canvas<T>::PaintCallback paint) {
  return Canvas<T>(std::move(prepaint), std::move(paint));
}

}  // namespace zuda::components
