/*
 * Lays out the window buttons in two nested rows: minimise and maximise or restore in the inner
 * one, close beside it in the outer one. The choice between maximise and restore is read from the
 * window on each render, so a changed window state shows only after the next one.
 */
#include "title_bar/window_controls.h"

#include <utility>

#include "geometry/length.h"
#include "title_bar/window_button.h"
#include "zuda/element/stateful_element.h"
#include "zuda/window/window.h"

namespace title_bar {

zuda::element::StatefulElement<zuda::components::Div> WindowControls::render(zuda::window::Window& window,
                                                                             zuda::app::App&) && {
  using Kind = WindowIcon::Kind;
  zuda::components::Div resize_buttons;
  zuda::style::StyleRefinement& inner = resize_buttons.style();
  inner.display = zuda::style::Display::Flex;
  inner.flex_direction = zuda::style::FlexDirection::Row;
  inner.justify_content = zuda::style::AlignContent::Center;
  inner.align_content = zuda::style::AlignContent::Stretch;
  // Both rows take their parent's full height, which passes the strip's height down to the cells,
  // themselves sized at 100 %.
  inner.size.height = geometry::Length(geometry::relative(1.0f));

  zuda::components::Div controls;
  zuda::style::StyleRefinement& outer = controls.style();
  outer.display = zuda::style::Display::Flex;
  outer.flex_direction = zuda::style::FlexDirection::Row;
  outer.justify_content = zuda::style::AlignContent::Center;
  outer.align_items = zuda::style::AlignItems::Center;
  // Holds the buttons at 3 × 35 = 105 px when the content is too wide, so the drag region gives
  // way instead.
  outer.flex_shrink = 0.0f;
  outer.size.height = geometry::Length(geometry::relative(1.0f));

  return std::move(controls)
      .child(std::move(resize_buttons)
                 .child(WindowIcon(Kind::Minimize))
                 .child(WindowIcon(window.is_maximized() ? Kind::Restore : Kind::Maximize)))
      .child(WindowIcon(Kind::Close))
      .stateful("WindowControls");
}

}  // namespace title_bar
