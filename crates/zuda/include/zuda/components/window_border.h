#pragma once

// WindowBorder: the box that fills the window around the whole tree. Where
// the window system draws the decorations it is a transparent box that only
// keeps pointer moves from reaching anything behind it. Where the window
// draws its own (client-side decorations) it adds the frame: a canvas over
// the window that shows a resize cursor near an edge it can pull, a press of
// the left button there that starts the resize, 1 px borders and square
// corners on the sides not tiled against a screen edge, and a shadow when
// no side is. Either way it sets the window's client inset to 0, which
// floating content keeps from the edges.
//
// An edge can be pulled within kResizeMargin of the window's edge, on the
// sides that are not tiled; a tiled side only from outside the window.

#include <optional>
#include <string_view>
#include <utility>

#include "geometry/edges.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "zuda/components/div.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/parental.h"
#include "zuda/style/styled.h"
#include "zuda/util/fluent_builder.h"
#include "zuda/windowing/window_options.h"

namespace zuda::components {

// How far inside the window an untiled edge can be pulled.
inline constexpr geometry::Pixels kResizeMargin{5.0f};

// The edge or corner a resize from `position` pulls, first match wins: the
// top corners, the top, the bottom corners, the bottom, the left, the right;
// none inside. A side is hit past `insets` from it (strict comparisons, so
// NaN hits nothing); inset 0 hits only outside the window.
std::optional<windowing::ResizeEdge> compute_resize_edge(geometry::Point<geometry::Pixels> position,
                                                      geometry::Pixels inset,
                                                      geometry::Size<geometry::Pixels> window_size);
std::optional<windowing::ResizeEdge> compute_resize_edge(geometry::Point<geometry::Pixels> position,
                                                      const geometry::Edges<geometry::Pixels>& insets,
                                                      geometry::Size<geometry::Pixels> window_size);

// kResizeMargin on the sides `tiling` leaves free, 0 on the tiled ones.
geometry::Edges<geometry::Pixels> resize_insets(const windowing::Tiling& tiling);

class WindowBorder : public element::Parental<WindowBorder>,
                     public style::Styled<WindowBorder>,
                     public util::FluentBuilder<WindowBorder>,
                     public Interactive<WindowBorder> {
 public:
  static constexpr std::string_view type_name = "zuda::components::window::window_border::WindowBorder";

  Interactivity& interactivity() { return interactivity_; }
  style::StyleRefinement& style() { return interactivity_.style(); }

  template <typename Children>
  void extend(Children&& children) {
    element::append_children(children_, std::forward<Children>(children));
  }

  Div render(window::Window& window, app::App& app) &&;

 private:
  Interactivity interactivity_;
  element::ChildList children_;
};

inline WindowBorder window_border() { return {}; }

}  // namespace zuda::components
