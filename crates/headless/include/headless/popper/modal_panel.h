#pragma once

// What the dialog and the drawer share: a modal panel over a dimming
// backdrop, closed in two steps. They differ in where the panel sits (what
// each writes into its anchor), in how it moves while it fades, and in the
// sizes of their skins' geometry.
//
//   - The state (ModalPanelState, which each one's state extends) and the
//     builders and Cancel every such content has (ModalContentLike).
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
#include <vector>

#include "color/hsla.h"
#include "headless/popper/popper_anchor.h"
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
#include "zuda/keymap/key_binding.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::popper {

// `build(Window&, App&)` -> the panel's content.
using PanelChild = std::function<zuda::element::AnyElement(zuda::window::Window&, zuda::app::App&)>;

// The fields every modal panel's state has.
struct ModalPanelState {
  explicit ModalPanelState(zuda::app::App& app);

  zuda::style::StyleRefinement style;
  zuda::focus::FocusHandle focus_handle;
  SharedPopperAnchor popper_anchor;
  std::shared_ptr<const PanelChild> on_child;
  zuda::style::StyleCallback on_style;  // refines a copy of `style` each frame
  bool dismissed = false;
  bool dismiss_completed = false;  // DismissCompletedEvent went out
};

// The builders and the Cancel every modal content has, over
// Self::state_ref_mut(); Log::target names the target of its "cancel" line.
template <typename Self, typename Log>
class ModalContentLike {
 public:
  // `build(Window&, App&)` -> anything that is an element.
  template <typename F>
  Self& on_child_(F build) {
    self().state_ref_mut()->on_child = std::make_shared<const PanelChild>(
        [build = std::move(build)](zuda::window::Window& window, zuda::app::App& app) mutable {
          return zuda::element::into_any_element(build(window, app));
        });
    return self();
  }
  // Asks the content to close.
  void cancel(zuda::entity::Context<Self>& cx) const {
    XLOG_DEBUG_T(Log::target, "cancel");
    cx.emit(zuda::event::DismissEvent{});
    cx.notify();
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }
};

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

// What tells one modal panel from another in its render: literals.
struct ModalPanelKind {
  std::string_view key_context;   // also the panel box's element id
  std::string_view animation_id;  // its animation's element id, numbered by the phase
  std::string_view log_target;
  std::string_view exit_message;  // logged when DismissCompletedEvent goes out
};

// `panel` animated over 150 ms, opening or (once `dismissed`) closing:
// `frame(style, p)` sets the panel's look at linear progress `p`, and every
// time the animation completes, `completed(window, app)` runs.
zuda::element::AnyElement animate_modal_panel(
    zuda::components::Div panel, std::string_view animation_id, bool dismissed,
    std::function<void(zuda::style::StyleRefinement&, float)> frame,
    std::function<void(zuda::window::Window&, zuda::app::App&)> completed);

// The animated panel box of a Content with the Cancel action A, over its
// shared State (a ModalPanelState), borrowed exclusively while the child
// builder and the style callback run; `frame(style, dismissed, p)` sets the
// look of each step.
template <typename A, typename Content, typename State, typename Frame>
zuda::element::AnyElement render_modal_panel(const zuda::util::SharedCell<State>& state, const ModalPanelKind& kind,
                                             Frame frame, zuda::window::Window& window,
                                             zuda::entity::Context<Content>& cx) {
  auto borrowed = state->borrow_mut();
  const bool dismissed = borrowed->dismissed;
  zuda::components::Div panel = modal_panel<A>(
      borrowed->style, borrowed->on_style, borrowed->on_child, borrowed->focus_handle, kind.key_context,
      kind.key_context, cx, [](Content& content, zuda::entity::Context<Content>& cx) { content.cancel(cx); }, window);
  return animate_modal_panel(
      std::move(panel), kind.animation_id, dismissed,
      [dismissed, frame = std::move(frame)](zuda::style::StyleRefinement& style, float p) {
        frame(style, dismissed, p);
      },
      [dismissed, state, kind, content = cx.entity_id()](zuda::window::Window& window, zuda::app::App& app) {
        complete_modal_exit(dismissed, state->borrow_mut()->dismiss_completed, content, kind.log_target,
                            kind.exit_message, window, app);
      });
}

// The backdrop, then `panel` (the content's render_modal_panel) as
// modal_panel_input leaves it, placed by the content's anchor once
// `place(anchor, state)` has written the content's placement into it.
template <typename State, typename Place>
zuda::element::AnyElement render_modal_content(const zuda::util::SharedCell<State>& state,
                                               zuda::element::AnyElement panel, Place place,
                                               zuda::entity::EntityId content, zuda::window::Window& window,
                                               zuda::app::App& app) {
  const bool dismissed = state->borrow()->dismissed;
  const zuda::focus::FocusHandle focus = state->borrow()->focus_handle;
  PopperBackdrop backdrop = modal_backdrop(content, dismissed);
  zuda::element::AnyElement input = modal_panel_input(std::move(panel), dismissed, focus, window, app);
  SharedPopperAnchor anchor;
  {
    const auto current = state->borrow();
    anchor = current->popper_anchor;
    place(*anchor->borrow_mut(), *current);
  }
  const PopperAnchor placed = *anchor->borrow();
  return placed.render(zuda::element::into_any_element(std::move(backdrop)), std::move(input), window);
}

// "escape", the content's Cancel action A, in `key_context`.
template <typename A>
std::vector<zuda::keymap::KeyBinding> modal_key_bindings(std::string_view key_context) {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("escape", A{}, key_context);
  return bindings;
}

}  // namespace headless::popper
