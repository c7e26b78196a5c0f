/*
 * Builds the title bar as a flex row: first the drag region with the caller's content, then
 * whatever buttons and overlay the platform style calls for. TitleBar::render sets the strip's own
 * style, lets refine_pl choose the left padding, adds click and drag handlers for SystemButtons
 * alone, and merges the caller's style last so that it wins. During a drag, the handler that
 * begins it and the one that follows its moves share a single Start record.
 */
#include "title_bar/title_bar.h"

#include <fmt/format.h>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/rems.h"
#include "title_bar/title_bar_element.h"
#include "title_bar/window_controls.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/empty.h"
#include "zuda/element/into_element.h"
#include "zuda/mouse/click_event.h"
#include "zuda/mouse/drag_move_event.h"
#include "zuda/window/window.h"
#include "zuda/windowing/platform_style.h"

namespace title_bar {
namespace {

using geometry::Pixels;
using geometry::Point;
using zuda::components::Div;
using zuda::style::StyleRefinement;
using zuda::windowing::PlatformStyle;

constexpr std::string_view kTarget = "title_bar::title_bar";

std::string debug_text(const TitleBarDrag& drag) {
  return fmt::format("TitleBarDrag {{ mouse_position: {:?}, window_origin: {:?} }}", drag.start->mouse_position,
                     drag.start->window_origin);
}

// A double click does what the system says a title bar's does; a drag moves
// the window with the pointer. Only where the platform does neither itself.
Div with_move_and_zoom(Div bar) {
  zuda::components::Interactivity& interactivity = bar.interactivity();
  interactivity.on_click([](const zuda::mouse::ClickEvent& event, zuda::window::Window& window, zuda::app::App&) {
    // Tests for exactly 2, so a third quick click, counted as 3, does not trigger the action
    // again.
    if (event.click_count() == 2) window.titlebar_double_click();
  });
  // The handlers receive the drag value as const, but its Start lies behind a shared pointer. This
  // one can therefore still record the two positions that the move handler below reads.
  interactivity.on_drag(TitleBarDrag{}, [](const TitleBarDrag& drag, Point<Pixels>, zuda::window::Window& window,
                                           zuda::app::App& app) {
    *drag.start = {.mouse_position = app.mouse_position(), .window_origin = window.origin()};
    XLOG_DEBUG_T(kTarget, "on_drag, title_bar_drag={}", debug_text(drag));
    return app.new_entity<zuda::element::Empty>([](auto&) { return zuda::element::Empty{}; });
  });
  interactivity.on_drag_move<TitleBarDrag>([](const zuda::mouse::DragMoveEvent<TitleBarDrag>& event,
                                              zuda::window::Window& window, zuda::app::App& app) {
    const TitleBarDrag::Start& start = *event.dragged().start;
    const Point<Pixels> mouse = app.mouse_position();
    // Measured from the start of the drag and not from the previous move, so skipped moves cost
    // nothing and errors don't add up. If the drag began with the pointer at (500, 300) and the
    // window at (100, 50), a pointer at (530, 290) gives a delta of (30, -10) and a new origin of
    // (130, 40).
    const Point<Pixels> delta{mouse.x - start.mouse_position.x, mouse.y - start.mouse_position.y};
    XLOG_DEBUG_T(kTarget, "on_drag_move, delta={:?}", delta);
    window.set_origin({start.window_origin.x + delta.x, start.window_origin.y + delta.y});
  });
  return bar;
}

}  // namespace

Div refine_pl(Div bar, const zuda::window::Window& window) {
  const bool clear_of_system_buttons =
      window.platform_style() == PlatformStyle::SystemButtons && !window.is_fullscreen();
  bar.style().padding.left = clear_of_system_buttons ? geometry::DefiniteLength(kSystemButtonsInset)
                                                     : geometry::DefiniteLength(geometry::Rems(0.5f));
  return bar;
}

Div render_window_controls(Div bar, const zuda::window::Window& window) {
  switch (window.platform_style()) {
    case PlatformStyle::SystemButtons:
      return bar;
    case PlatformStyle::OwnControls:
      return std::move(bar).child(WindowControls{});
    case PlatformStyle::OwnControlsAndMenu: {
      // The overlay is positioned absolutely, so it takes no width from the drag region or the
      // buttons, and the element inside it can fill the whole strip.
      Div overlay;
      StyleRefinement& style = overlay.style();
      style.position = zuda::style::Position::Absolute;
      style.inset.top = style.inset.left = geometry::Length(geometry::px(0));
      style.size.width = style.size.height = geometry::Length(geometry::relative(1.0f));
      return std::move(bar).child(WindowControls{}).child(std::move(overlay).child(TitleBarElement{}));
    }
  }
  // Each case above returns, so only a value outside the enumerators gets here; the bar then goes
  // back unchanged.
  return bar;
}

zuda::element::AnyElement TitleBar::render(zuda::window::Window& window, zuda::app::App&) && {
  Div bar;
  StyleRefinement& style = bar.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.align_items = zuda::style::AlignItems::Center;
  style.justify_content = zuda::style::AlignContent::SpaceBetween;
  // Keeps the strip at its full height when a flex parent runs short of room.
  style.flex_shrink = 0.0f;
  style.size.height = geometry::Length(kTitleBarHeight);
  bar = refine_pl(std::move(bar), window);
  if (window.platform_style() == PlatformStyle::SystemButtons) bar = with_move_and_zoom(std::move(bar));
  // Has to follow the defaults and refine_pl: merged any earlier, a caller's height or left
  // padding would be overwritten by the strip's own.
  bar.refine_style_(style_);

  Div drag_region;
  drag_region.interactivity().window_control_area(zuda::windowing::WindowControlArea::Drag);
  StyleRefinement& region = drag_region.style();
  region.display = zuda::style::Display::Flex;
  region.flex_direction = zuda::style::FlexDirection::Row;
  region.align_items = zuda::style::AlignItems::Center;
  region.justify_content = zuda::style::AlignContent::SpaceBetween;
  region.size.height = geometry::Length(geometry::relative(1.0f));
  // Growing from a zero basis gives the region all the width the buttons leave, however wide its
  // content is. In an 800 px OwnControls strip with a 16 px rem, that is 800 - 8 - 3 × 35 = 687
  // px.
  region.flex_grow = region.flex_shrink = 1.0f;
  region.flex_basis = geometry::Length(geometry::relative(0.0f));
  // Moves the children out, which is why render can only be called on an expiring TitleBar.
  drag_region.extend(std::move(children_));

  // The drag region goes in before the controls, since the order of the children puts the buttons
  // at the right end.
  bar = render_window_controls(std::move(bar).child(std::move(drag_region)), window);
  return zuda::element::into_any_element(std::move(bar).stateful("TitleBar"));
}

}  // namespace title_bar
