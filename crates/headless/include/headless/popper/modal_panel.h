#pragma once

// What the dialog and the drawer share: a modal panel over a dimming
// backdrop, closed in two steps.
//
//   - The panel box: the content's style, refined by its style callback on
//     a copy made for this frame (a callback that adds, a margin grown by a
//     pixel, adds once, not once per frame), occluding the mouse, focusable
//     through the content's focus handle, in the content's key context, its
//     Cancel action run in an update of the content, Tab kept inside it
//     (tab_trap.h), scrolling vertically, and the child the content's
//     builder makes.
//   - The exit: a DismissEvent marks the content dismissed; the panel and
//     backdrop animations restart under new ids and, when the panel's exit
//     ends, DismissCompletedEvent is emitted once. A finished animation
//     completes again at every later layout, so the emission is guarded.
//     While they fade out, nothing in the panel takes input: the backdrop
//     goes on keeping the pointer from the window (until the exit ends, as
//     while open), nothing in the panel is hovered or pressed, and a focus
//     inside the panel is released (the popper root gives it back once the
//     exit has ended), so a second click of a double click, or a second
//     Space, on a confirm button repeats nothing.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "color/hsla.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/popper/tab_trap.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::popper {

// `build(Window&, App&)` -> the panel's content.
using PanelChild = std::function<zuda::element::AnyElement(zuda::window::Window&, zuda::app::App&)>;

// A backdrop that dismisses `content` when clicked: black at 0.3, fading in
// while the panel opens and out once it is dismissed.
PopperBackdrop modal_backdrop(zuda::entity::EntityId content, bool dismissed);

// The panel box of a content of type T with the Cancel action A (see above).
template <typename A, typename T, typename Cancel>
zuda::components::Div modal_panel(const zuda::style::StyleRefinement& style, const zuda::style::StyleCallback& on_style,
                                  const std::shared_ptr<const PanelChild>& on_child,
                                  const zuda::focus::FocusHandle& focus_handle, std::string_view key_context,
                                  std::string_view element_id, zuda::entity::Context<T>& cx, Cancel cancel,
                                  zuda::window::Window& window) {
  zuda::style::StyleRefinement frame_style = style;
  frame_style.on_style_(on_style);
  zuda::components::Div panel = zuda::components::div();
  panel.style().refine_style_(frame_style);
  panel.interactivity().occlude_mouse();
  panel = std::move(panel).focusable(focus_handle).key_context(key_context);
  keep_tab_focus_inside(panel.interactivity(), focus_handle.focus_id());
  panel.interactivity().on_action<A>(
      util::weak_handler(cx.weak_entity(), [cancel = std::move(cancel)](T& content, const A&, zuda::window::Window&,
                                                                        zuda::entity::Context<T>& cx) {
        cancel(content, cx);
      }));
  panel.interactivity().element_id = zuda::element::ElementId(xstd::SharedString(std::string(element_id)));
  panel.style().overflow.y = zuda::style::Overflow::Scroll;
  if (on_child) panel.child_((*on_child)(window, cx.app()));
  return panel;
}

// `panel` (whose box tracks `focus`) as it is while the content is open;
// once `dismissed`, taking no input (see above).
zuda::element::AnyElement modal_panel_input(zuda::element::AnyElement panel, bool dismissed,
                                            const zuda::focus::FocusHandle& focus, zuda::window::Window& window,
                                            zuda::app::App& app);

// At the end of the panel's animation: when `dismissed`, emits
// DismissCompletedEvent on `content` unless `emitted` says it already did.
void complete_modal_exit(bool dismissed, bool& emitted, zuda::entity::EntityId content, std::string_view log_target,
                         std::string_view message, zuda::window::Window& window, zuda::app::App& app);

}  // namespace headless::popper
