/*
 * Builds a single window button, deriving its id, control area, icon and hover colour from its
 * Kind. No click handler is installed; render tags the cell with a control area and leaves the
 * action to the platform. The hover and pressed backgrounds are style refinements, applied through
 * callbacks while the button is in that state.
 */
#include "title_bar/window_button.h"

#include <utility>

#include "color/hsla.h"
#include "color/rgba.h"
#include "geometry/absolute_length.h"
#include "geometry/length.h"
#include "tabler_icons/icon.h"
#include "tabler_icons/icon_element.h"
#include "zuda/style/cursor_style.h"

namespace title_bar {
namespace {

using Kind = WindowIcon::Kind;
using zuda::windowing::WindowControlArea;

tabler_icons::Icon icon_of(Kind kind) {
  switch (kind) {
    case Kind::Minimize:
      return tabler_icons::Icon::Minus;
    case Kind::Restore:
      return tabler_icons::Icon::Copy;
    case Kind::Maximize:
      return tabler_icons::Icon::Square;
    case Kind::Close:
      return tabler_icons::Icon::X;
  }
  // Reached only by a value outside the enumerators. It falls back to close, as element_id and
  // control_area do, so the three stay in agreement.
  return tabler_icons::Icon::X;
}

}  // namespace

// Each result is a string literal and so lives as long as the program, which render counts on when
// it hands the view to SharedString::from_static.
std::string_view WindowIcon::element_id() const {
  switch (kind_) {
    case Kind::Minimize:
      return "Minimize";
    case Kind::Restore:
      return "Restore";
    case Kind::Maximize:
      return "Maximize";
    case Kind::Close:
      return "Close";
  }
  return "Close";
}

WindowControlArea WindowIcon::control_area() const {
  switch (kind_) {
    case Kind::Minimize:
      return WindowControlArea::Min;
    // Restore shares the area of Maximize; the id and the icon are what tell the two apart.
    case Kind::Restore:
    case Kind::Maximize:
      return WindowControlArea::Max;
    case Kind::Close:
      return WindowControlArea::Close;
  }
  return WindowControlArea::Close;
}

zuda::style::StyleRefinement refine_hover(zuda::style::StyleRefinement style, Kind kind) {
  const color::Rgba wash = kind == Kind::Close ? color::rgb(232, 17, 32) : color::rgba_hex(0x20100010);
  return std::move(style).bg(color::Hsla::from(wash));
}

// Takes no kind because a pressed close button also gives up its red: this background replaces the
// hovered one and is not laid over it.
zuda::style::StyleRefinement refine_active(zuda::style::StyleRefinement style) {
  return std::move(style).bg(color::Hsla::from(color::rgba_hex(0x1F150019)));
}

zuda::element::StatefulElement<zuda::components::Div> WindowIcon::render(zuda::window::Window&, zuda::app::App&) && {
  zuda::components::Div cell;
  cell.interactivity().window_control_area(control_area());
  zuda::style::StyleRefinement& style = cell.style();
  style.display = zuda::style::Display::Flex;
  style.size.width = geometry::Length(kWindowButtonWidth);
  style.size.height = geometry::Length(geometry::relative(1.0f));
  style.align_content = zuda::style::AlignContent::Center;
  style.justify_content = zuda::style::AlignContent::Center;
  style.align_items = zuda::style::AlignItems::Center;
  style.mouse_cursor = zuda::style::CursorStyle::PointingHand;
  // Sets the size of the icon, which has none of its own and so follows the font size. The text
  // refinement is optional and still empty here, so emplace creates it without discarding
  // anything.
  style.text.emplace().font_size = geometry::AbsoluteLength(geometry::px(10));
  // Copied for the hover callback, which can run after this expiring button is gone; capturing
  // this would leave it dangling.
  const Kind kind = kind_;
  return std::move(cell)
      .hover([kind](zuda::style::StyleRefinement hovered) { return refine_hover(std::move(hovered), kind); })
      .child(icon_of(kind))
      .stateful(xstd::SharedString::from_static(element_id()))
      .active([](zuda::style::StyleRefinement pressed) { return refine_active(std::move(pressed)); });
}

}  // namespace title_bar
