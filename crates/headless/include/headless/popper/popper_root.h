#pragma once

// PopperRoot<C>: the element that hosts a trigger and opens floating content
// of the entity type C (a select, a menu, a dialog, a drawer) from it.
//
//   PopperRoot<DialogContent>("delete-prompt")
//       .set_popper_trigger(button)
//       .on_popper_content([](Window&, App& app) { return std::optional(dialog_content_entity(app)); })
//
// Each frame the root lays out, prepaints and paints only its trigger, and
// measures the trigger's bounds into its live anchor: a SharedPopperAnchor
// kept as the root's element state, so it lives while the root is drawn in
// consecutive frames. At each layout the configured anchor's type and
// corner are copied into it (PopperAnchor::set_). A root without a content
// builder draws nothing at all.
//
// Opening (a mouse-down on the trigger, any button, bubble phase, while the
// trigger is hovered and the root is not disabled): see
// on_popper_trigger_mouse_down_event below. From the keyboard, with the
// focus on the trigger: Enter, Space or Down, or for a context menu (a
// position anchor) the Menu key or shift-F10, which opens it at the
// trigger's bottom-left corner. The content gets the live
// anchor, goes into the window root's popper layer under the root's unique
// id, and takes the keyboard focus once the current update has flushed, so
// after any focus change the same press makes further up.
//
// Closing: the content emits DismissCompletedEvent on its own entity when it
// has closed; the root's completion subscription then gives the focus back
// to the element focused before the opening (or to none), removes the
// content from the popper layer and ends: a content entity that the builder
// hands out again gets one completion per opening. The focus goes back only
// while it is still inside the content, or nowhere: a popper opened from
// this one meanwhile (a drawer chosen in a menu) keeps it, and takes over
// what this one would have given it back to.
//
// The content renders before the root prepaints, so it is placed by the
// bounds measured in the previous frame: it follows a moving trigger one
// frame later.
//
// Laying out a root without an id stops the program with "element id should
// be set for popper root"; opening or closing in a window whose root view is
// not a WindowRoot stops it with "root should be window root".

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/corner.h"
#include "geometry/pixels.h"
#include "headless/popper/popper_anchor.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/window_seam.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/layout/layout_id.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/required_element_state.h"
#include "zuda/window/window.h"
#include "zuda/window/window_event.h"

namespace headless::popper {

inline constexpr std::string_view kPopperRootLogTarget = "headless::components::popper::popper_root::popper_root";
inline constexpr std::string_view kPopperEventLogTarget = "headless::components::popper::popper_root::xevent";

// The entity type of floating content: it takes the live anchor, names the
// focus handle that gets the focus on opening, and reports the end of its
// dismissal with DismissCompletedEvent.
template <typename C>
concept PopperContentLike =
    requires(C& content, const C& shared, SharedPopperAnchor anchor) {
      content.set_popper_anchor_(anchor);
      { shared.focus_handle() } -> std::convertible_to<zuda::focus::FocusHandle>;
    } && zuda::event::EmitsEvent<C, zuda::event::DismissEvent> &&
    zuda::event::EmitsEvent<C, zuda::event::DismissCompletedEvent>;

// Content whose highlight starts elsewhere when the keyboard opened it (a
// select: on its current choice), so that the arrows go on from there; a
// pointer opening leaves the highlight to the pointer.
template <typename C>
concept KeyboardOpenedContent = requires(C& content) { content.opened_from_keyboard_(); };

enum class PopperOpening { Pointer, Keyboard };

// What a root is configured with: copied into the live anchor at each layout.
struct PopperRootState {
  PopperAnchor popper_anchor;
  bool is_disabled = false;
};
using SharedPopperRootState = zuda::util::SharedCell<PopperRootState>;

// `build(Window&, App&)` -> the content to open, or none to open nothing.
template <typename C>
using PopperContentBuilder = std::function<std::optional<zuda::entity::Entity<C>>(zuda::window::Window&, zuda::app::App&)>;

namespace detail {

// Where one opening gives the focus back (popper_root.cpp).
struct FocusReturn;

// Records an opening whose content takes `content_focus`, and the element
// focused before it, while the content is open.
std::shared_ptr<FocusReturn> remember_focus_return(zuda::focus::FocusId content_focus,
                                                   std::optional<zuda::focus::FocusHandle> previous_focus,
                                                   const zuda::window::Window& window, zuda::app::App& app);

// The end of one opening: the focus back, the content out of the layer.
void complete_popper_dismissal(const zuda::element::UniqueElementId& id, const std::shared_ptr<FocusReturn>& focus_return,
                               zuda::window::Window& window, zuda::app::App& app);

// Adds the content to the window root's popper layer under `id`.
void add_popper_content(const zuda::element::UniqueElementId& id, zuda::element::AnyView content,
                        zuda::window::Window& window, zuda::app::App& app);

// After the current update: the focus onto the content.
void focus_popper_content_later(std::optional<zuda::focus::FocusHandle> previous_focus,
                                zuda::focus::FocusHandle content_focus, zuda::window::Window& window,
                                zuda::app::App& app);

}  // namespace detail

// Whether `keystroke` on a focused trigger opens the content of a root whose
// anchor is of `type`.
bool opens_from_keyboard(const zuda::keyboard::Keystroke& keystroke, PopperAnchorType type);

// Opens the content of a root (the trigger's mouse-down, or its keys):
//   1. notes whether the right button was pressed;
//   2. a position anchor opens on the right button only;
//   3. builds the content; none opens nothing;
//   4. a right press (or the keys) records its point in the live anchor;
//   5. hands the content the live anchor, and tells content that cares
//      that the keyboard opened it;
//   6. remembers the focused element and the content's focus handle;
//   7. subscribes, bound to this window, to the content's
//      DismissCompletedEvent for one run: the completion (see Closing);
//   8. adds the content to the window root's popper layer under `id`;
//   9. moves the focus onto the content once the current update flushed;
//  10. redraws the window.
template <PopperContentLike C>
void open_popper_content(PopperOpening opening, std::optional<geometry::Point<geometry::Pixels>> position_point,
                         const SharedPopperAnchor& live_anchor, const zuda::element::UniqueElementId& id,
                         zuda::window::Window& window, zuda::app::App& app,
                         const PopperContentBuilder<C>& build_content) {
  std::optional<zuda::entity::Entity<C>> content = build_content(window, app);
  if (!content) return;
  if (position_point) live_anchor->borrow_mut()->set_position_point_(position_point->x, position_point->y);

  zuda::focus::FocusHandle content_focus =
      content->update(app, [&](C& state, zuda::entity::Context<C>&) {
        XLOG_DEBUG_T(kPopperEventLogTarget, "popper_anchor={:?}", *live_anchor->borrow());
        state.set_popper_anchor_(live_anchor);
        if constexpr (KeyboardOpenedContent<C>) {
          if (opening == PopperOpening::Keyboard) state.opened_from_keyboard_();
        }
        return zuda::focus::FocusHandle(state.focus_handle());
      });
  std::optional<zuda::focus::FocusHandle> previous_focus;
  if (const std::optional<zuda::focus::FocusId> focused = window.focused()) {
    previous_focus = zuda::app::focus_handle_for_id(app, *focused);
  }

  std::shared_ptr<detail::FocusReturn> focus_return =
      detail::remember_focus_return(content_focus.focus_id(), previous_focus, window, app);
  std::move(zuda::window::on_window_notify_entity_event<zuda::event::DismissCompletedEvent>(
                app, *content, window,
                [id, focus_return = std::move(focus_return)](C&, const zuda::event::DismissCompletedEvent&,
                                                             zuda::window::Window& window,
                                                             zuda::entity::Context<C>& cx) {
                  detail::complete_popper_dismissal(id, focus_return, window, cx.app());
                  return false;  // one completion per opening
                }))
      .detach();
  detail::add_popper_content(id, zuda::element::AnyView(*content), window, app);
  detail::focus_popper_content_later(std::move(previous_focus), std::move(content_focus), window, app);
  window.refresh();
}

template <PopperContentLike C>
void on_popper_trigger_mouse_down_event(const zuda::mouse::MouseDownEvent& event, const SharedPopperAnchor& live_anchor,
                                        const zuda::element::UniqueElementId& id, zuda::window::Window& window,
                                        zuda::app::App& app, const PopperContentBuilder<C>& build_content) {
  const bool is_button_right = event.button == zuda::mouse::MouseButton::Right;
  XLOG_DEBUG_T(kPopperEventLogTarget, "is_button_right={}", is_button_right);
  if (live_anchor->borrow()->type_ == PopperAnchorType::Position && !is_button_right) return;
  open_popper_content<C>(PopperOpening::Pointer, is_button_right ? std::optional(event.position) : std::nullopt,
                         live_anchor, id, window, app, build_content);
}

// The keys of a focused trigger: a key that opens the content opens it, and
// the listeners after this one do not see it (the trigger's keyboard click
// stays unpressed). Key bindings were matched before any listener.
template <PopperContentLike C>
void on_popper_trigger_key_down_event(const zuda::keyboard::KeyDownEvent& event, const SharedPopperAnchor& live_anchor,
                                      const zuda::element::UniqueElementId& id, zuda::window::Window& window,
                                      zuda::app::App& app, const PopperContentBuilder<C>& build_content) {
  const PopperAnchor anchor = *live_anchor->borrow();
  if (!opens_from_keyboard(event.keystroke, anchor.type_)) return;
  window.prevent_default();
  app.stop_propagation();
  std::optional<geometry::Point<geometry::Pixels>> point;
  if (anchor.type_ == PopperAnchorType::Position) {
    point = geometry::Point<geometry::Pixels>{anchor.trigger_bounds.origin.x,
                                              anchor.trigger_bounds.origin.y + anchor.trigger_bounds.size.height};
  }
  open_popper_content<C>(PopperOpening::Keyboard, point, live_anchor, id, window, app, build_content);
}

template <PopperContentLike C>
class PopperRoot {
 public:
  static constexpr std::string_view missing_id_message = "element id should be set for popper root";

  // The trigger's node and element, and the live anchor, from layout on.
  struct RequestLayoutState {
    std::optional<zuda::layout::LayoutId> trigger_layout_id;
    std::optional<zuda::element::AnyElement> trigger;
    SharedPopperAnchor live_anchor;
  };
  using PrepaintState = std::optional<zuda::hitbox::HitboxId>;

  using SharedContentBuilder = std::shared_ptr<const PopperContentBuilder<C>>;
  // (the root's unique id, the live anchor, the content builder) -> the trigger.
  using TriggerBuilder = std::move_only_function<zuda::element::AnyElement(
      const zuda::element::UniqueElementId&, SharedPopperAnchor, SharedContentBuilder)>;

  explicit PopperRoot(xstd::SharedString id)
      : id_(zuda::element::ElementId(std::move(id))), state_(zuda::util::make_shared_cell<PopperRootState>()) {}

  // The trigger: any element with an Interactivity. Replaces an earlier one.
  template <typename T>
    requires requires(T& trigger) { trigger.interactivity(); }
  PopperRoot set_popper_trigger(T trigger) && {
    trigger_ = [trigger = std::move(trigger), state = state_](
                   const zuda::element::UniqueElementId& id, SharedPopperAnchor live_anchor,
                   SharedContentBuilder build_content) mutable {
      trigger.interactivity().on_any_mouse_down(
          [state, live_anchor, id, build_content](const zuda::mouse::MouseDownEvent& event,
                                                  zuda::window::Window& window, zuda::app::App& app) {
            const bool is_disabled = state->borrow()->is_disabled;
            XLOG_DEBUG_T(kPopperRootLogTarget, "is_disabled={}", is_disabled);
            if (is_disabled) return;
            on_popper_trigger_mouse_down_event<C>(event, live_anchor, id, window, app, *build_content);
          });
      trigger.interactivity().on_key_down(
          [state, live_anchor = std::move(live_anchor), id, build_content = std::move(build_content)](
              const zuda::keyboard::KeyDownEvent& event, zuda::window::Window& window, zuda::app::App& app) {
            if (state->borrow()->is_disabled) return;
            on_popper_trigger_key_down_event<C>(event, live_anchor, id, window, app, *build_content);
          });
      return zuda::element::into_any_element(std::move(trigger));
    };
    return std::move(*this);
  }

  // `build(Window&, App&) -> std::optional<Entity<C>>`, run at every opening.
  template <typename F>
  PopperRoot on_popper_content(F build) && {
    content_ = std::make_shared<const PopperContentBuilder<C>>(std::move(build));
    return std::move(*this);
  }

  // Both corners of the configured anchor.
  PopperRoot set_popper_anchor_corner(geometry::Corner corner) && {
    {
      auto state = state_mut();
      state->popper_anchor.trigger_corner = corner;
      state->popper_anchor.position_corner = corner;
    }
    return std::move(*this);
  }
  PopperRoot set_popper_anchor(PopperAnchor anchor) && {
    state_mut()->popper_anchor = anchor;
    return std::move(*this);
  }
  PopperRoot set_disabled(bool disabled) && {
    state_mut()->is_disabled = disabled;
    return std::move(*this);
  }

  auto state_mut() { return state_->borrow_mut(); }

  // ---- Element ----
  std::optional<zuda::element::ElementId> element_id() const { return id_; }

  zuda::element::LayoutRequest<RequestLayoutState> request_layout(const zuda::element::UniqueElementId* id,
                                                                  zuda::window::Window& window, zuda::app::App& app) {
    return zuda::window::with_required_element_state<SharedPopperAnchor, PopperRoot>(
        id, window, [&](std::optional<SharedPopperAnchor> stored, zuda::window::Window& window) {
          SharedPopperAnchor live_anchor =
              stored ? std::move(*stored) : zuda::util::make_shared_cell<PopperAnchor>();
          {
            const PopperAnchor configured = state_->borrow()->popper_anchor;
            live_anchor->borrow_mut()->set_(configured);
          }
          RequestLayoutState layout{.trigger_layout_id = std::nullopt, .trigger = std::nullopt,
                                    .live_anchor = live_anchor};
          TriggerBuilder trigger = std::move(trigger_);
          if (content_ && trigger) {
            zuda::element::AnyElement element = trigger(*id, live_anchor, content_);
            layout.trigger_layout_id = element.request_layout(window, app);
            layout.trigger = std::move(element);
          }
          const zuda::layout::LayoutId layout_id =
              window.request_layout(zuda::style::Style(), layout.trigger_layout_id, app);
          return std::pair(zuda::element::LayoutRequest<RequestLayoutState>{layout_id, std::move(layout)},
                           std::move(live_anchor));
        });
  }

  PrepaintState prepaint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>&,
                         RequestLayoutState& layout, zuda::window::Window& window, zuda::app::App& app) {
    if (layout.trigger) (void)layout.trigger->prepaint(window, app);
    if (!layout.trigger_layout_id) return std::nullopt;
    if (id == nullptr) xlog::fatal(missing_id_message);
    const geometry::Bounds<geometry::Pixels> bounds = window.layout_bounds(*layout.trigger_layout_id);
    XLOG_DEBUG_T(kPopperRootLogTarget, "prepaint, popper_trigger_bounds={:?}", bounds);
    layout.live_anchor->borrow_mut()->set_trigger_bounds_(bounds);
    return window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::Normal).id;
  }

  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
             RequestLayoutState& layout, PrepaintState&, zuda::window::Window& window, zuda::app::App& app) {
    if (layout.trigger) layout.trigger->paint(window, app);
  }

 private:
  std::optional<zuda::element::ElementId> id_;
  SharedPopperRootState state_;
  TriggerBuilder trigger_;
  SharedContentBuilder content_;
};

}  // namespace headless::popper
