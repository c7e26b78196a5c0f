#pragma once

// Interactivity: the behaviour record of an interactive element (the box,
// the uniform list, images, vector images and icons, the virtual list), and
// ElementState, what such an element keeps from one frame to the next.
//
// Life cycle. Element trees are rebuilt for every frame, and so is the
// record: render code fills it through the builders (zuda/components/
// interactive.h), the element's three phases run it once each, in order:
//
//   request_layout  element state, drag cancels the pending press, the
//                   focus handle of a focusable element, the scroll offset
//                   cell, the style; the element's layout callback
//   prepaint        focus registration, pressed state and tooltip, text
//                   style and overflow mask, the hitbox, scroll clamping;
//                   the element's prepaint callback
//   paint           hover flag, style, the box around the content, tab
//                   stop and group, cursor, listeners (moved out of the
//                   record into the window); the element's content callback
//
// and the record goes with the frame. What must outlast the frame (pressed,
// hovered, pending click, scroll offset, tooltip, an owned focus handle)
// lives in ElementState, which the window keeps under the element's global
// id. Its cells are created on first use and then shared with that frame's
// listeners: a listener running between two frames changes what the next
// frame reads. Elements without an id keep no state.
//
// Styles are refinements, resolved into a Style in each phase, in this
// precedence (lowest first): base, in-focus, focus, focus-visible, group
// hover, hover, group drag-over, drag-over, hover from the element state,
// group active, active. Hover merges its text refinement into the text
// built so far; every other step replaces it as a whole.
//
// Copies: a copy has its own styles and list storage but shares every
// listener callback, the dragged value, the tooltip builder, the scroll
// handle, anchor and offset cell and the group name; copying the focus
// handle counts one more holder of its focus id.
//
// Main thread only. The record's listener lists are consumed by paint.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xstd/function_ref.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "xstd/unique_function.h"
#include "zuda/action/action.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/any_view.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keymap/key_context.h"
#include "zuda/layout/layout_id.h"
#include "zuda/mouse/click_event.h"
#include "zuda/mouse/drag_move_event.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/tooltip/active_tooltip.h"
#include "zuda/tooltip/tooltip.h"
#include "zuda/util/shared_cell.h"
#include "zuda/windowing/window_control_area.h"

namespace zuda::components {

//-----------------------------------------------------------------------------
// Stored listeners and styles
//-----------------------------------------------------------------------------

// A listener shared by every copy of the record that holds it; dispatch
// calls it by reference, any number of times.
template <typename Signature>
using SharedListener = std::shared_ptr<xstd::UniqueFunction<Signature>>;

template <typename Signature, typename F>
SharedListener<Signature> share_listener(F&& listener) {
  return std::make_shared<xstd::UniqueFunction<Signature>>(std::forward<F>(listener));
}

template <typename Event>
using MouseListener = SharedListener<void(const Event& event, dispatch::DispatchPhase phase,
                                          const hitbox::Hitbox& hitbox, window::Window& window, app::App& app)>;
template <typename Event>
using KeyListener =
    SharedListener<void(const Event& event, dispatch::DispatchPhase phase, window::Window& window, app::App& app)>;
using ModifiersChangedListener =
    SharedListener<void(const keyboard::ModifiersChangedEvent& event, window::Window& window, app::App& app)>;
using ClickListener = SharedListener<void(const mouse::ClickEvent& event, window::Window& window, app::App& app)>;
using HoverListener = SharedListener<void(bool hovered, window::Window& window, app::App& app)>;

struct ActionListener {
  xstd::TypeId action_type;
  SharedListener<void(const action::Action& action, dispatch::DispatchPhase phase, window::Window& window,
                      app::App& app)>
      listener;
};

// What is dragged: a shared value of any type (app::Drag::value).
using DraggedValue = std::shared_ptr<const void>;

struct DropListener {
  xstd::TypeId value_type;
  SharedListener<void(const DraggedValue& value, window::Window& window, app::App& app)> listener;
};

using CanDropPredicate = SharedListener<bool(const DraggedValue& value, window::Window& window, app::App& app)>;

// The drag source: the value and what builds the view shown under the
// pointer (given the value and the pointer's offset into the element).
struct DragSource {
  DraggedValue value;
  xstd::TypeId value_type;
  SharedListener<element::AnyView(const DraggedValue& value, geometry::Point<geometry::Pixels> cursor_offset,
                                 window::Window& window, app::App& app)>
      build_view;
};

struct TooltipBuilder {
  SharedListener<element::AnyView(window::Window& window, app::App& app)> build;
  bool hoverable = false;
};

// An optional style refinement on the heap, copied deeply, so that an
// element without a state style pays one pointer for it.
class StyleBox {
 public:
  StyleBox() = default;
  explicit StyleBox(style::StyleRefinement style) : style_(std::make_unique<style::StyleRefinement>(std::move(style))) {}
  StyleBox(const StyleBox& other) : style_(other.style_ ? std::make_unique<style::StyleRefinement>(*other.style_) : nullptr) {}
  StyleBox& operator=(const StyleBox& other) {
    if (this != &other) style_ = other.style_ ? std::make_unique<style::StyleRefinement>(*other.style_) : nullptr;
    return *this;
  }
  StyleBox(StyleBox&&) noexcept = default;
  StyleBox& operator=(StyleBox&&) noexcept = default;
  ~StyleBox() = default;

  explicit operator bool() const noexcept { return style_ != nullptr; }
  const style::StyleRefinement* get() const noexcept { return style_.get(); }
  style::StyleRefinement& operator*() noexcept { return *style_; }
  const style::StyleRefinement& operator*() const noexcept { return *style_; }
  const style::StyleRefinement* operator->() const noexcept { return style_.get(); }

 private:
  std::unique_ptr<style::StyleRefinement> style_;
};

// A style that applies while the named group is hovered, pressed or
// dragged over.
struct GroupStyle {
  xstd::SharedString group;
  StyleBox style;
};

// A style built from the dragged value while a value of that type is
// dragged over the element.
struct DragOverStyle {
  xstd::TypeId value_type;
  SharedListener<style::StyleRefinement(const DraggedValue& value, window::Window& window, app::App& app)> style;
};

struct GroupDragOverStyle {
  xstd::TypeId value_type;
  GroupStyle style;
};

// A scroll handle, and where the element that carries it was laid out
// (its origin less the element offset it was prepainted under).
struct ScrollAnchor {
  ScrollHandle handle;
  util::SharedCell<geometry::Point<geometry::Pixels>> last_origin =
      util::make_shared_cell<geometry::Point<geometry::Pixels>>();
};

//-----------------------------------------------------------------------------
// ElementState
//-----------------------------------------------------------------------------

// Whether the element's group, or the element itself, is pressed.
struct ClickedState {
  bool group = false;
  bool element = false;

  friend bool operator==(const ClickedState&, const ClickedState&) = default;
};

// What an interactive element with an id keeps between frames. Every field
// starts absent; each cell is made by its first user.
struct ElementState {
  static constexpr std::string_view type_name = "zuda::components::interactive::interactivity::ElementState";

  // Owned by a focusable element without a tracked handle.
  std::optional<focus::FocusHandle> focus_handle;
  util::SharedCell<ClickedState> clicked_state;
  util::SharedCell<bool> hover_state;
  util::SharedCell<std::optional<mouse::MouseDownEvent>> pending_mouse_down;
  // The Enter or Space pressed on the focused element that its release
  // would click.
  util::SharedCell<std::optional<mouse::KeyboardButton>> pending_keyboard_click;
  OffsetCell scroll_offset;
  tooltip::SharedActiveTooltip active_tooltip;
};

//-----------------------------------------------------------------------------
// Interactivity
//-----------------------------------------------------------------------------

struct Interactivity {
  // Defined out of line: every interactive element holds a record, and its
  // copies and destruction are compiled once rather than in each of them.
  Interactivity();
  ~Interactivity();
  Interactivity(const Interactivity&);
  Interactivity(Interactivity&&) noexcept;
  Interactivity& operator=(const Interactivity&);
  Interactivity& operator=(Interactivity&&) noexcept;

  // The callbacks of the element's own work in each phase.
  using LayoutCallback = xstd::FunctionRef<layout::LayoutId(const style::Style& style, window::Window& window,
                                                             app::App& app)>;
  using PrepaintCallback =
      xstd::FunctionRef<void(const style::Style& style, geometry::Point<geometry::Pixels> scroll_offset,
                             const std::optional<hitbox::Hitbox>& hitbox, window::Window& window, app::App& app)>;
  using ContentCallback = xstd::FunctionRef<void(const style::Style& style, window::Window& window, app::App& app)>;

  // ---- The record, in declaration order ----
  std::optional<element::ElementId> element_id;
  // Pressed, as the element state said at the last prepaint.
  std::optional<bool> active;
  // Whether the hitbox was hovered at the last paint; absent without one.
  std::optional<bool> hovered;
  std::optional<tooltip::TooltipId> tooltip_id;
  geometry::Size<geometry::Pixels> content_size{};
  std::optional<keymap::KeyContext> key_context;
  std::optional<std::int64_t> tab_index;
  bool focusable = false;
  bool tab_group = false;
  bool tab_stop = false;
  std::optional<focus::FocusHandle> focus_handle;
  std::optional<ScrollHandle> scroll_handle;
  std::optional<ScrollAnchor> scroll_anchor;
  OffsetCell scroll_offset;
  std::optional<xstd::SharedString> group;
  StyleBox base_style{style::StyleRefinement{}};
  StyleBox focus_style;
  StyleBox in_focus_style;
  StyleBox focus_visible_style;
  StyleBox hover_style;
  std::optional<GroupStyle> group_hover_style;
  StyleBox active_style;
  std::optional<GroupStyle> group_active_style;
  std::vector<DragOverStyle> drag_over_styles;
  std::vector<GroupDragOverStyle> group_drag_over_styles;
  std::vector<MouseListener<mouse::MouseDownEvent>> mouse_down_listeners;
  std::vector<MouseListener<mouse::MouseUpEvent>> mouse_up_listeners;
  std::vector<MouseListener<mouse::MouseMoveEvent>> mouse_move_listeners;
  std::vector<MouseListener<mouse::ScrollWheelEvent>> scroll_wheel_listeners;
  std::vector<KeyListener<keyboard::KeyDownEvent>> key_down_listeners;
  std::vector<KeyListener<keyboard::KeyUpEvent>> key_up_listeners;
  std::vector<ModifiersChangedListener> modifiers_changed_listeners;
  std::vector<ActionListener> action_listeners;
  std::vector<DropListener> drop_listeners;
  CanDropPredicate can_drop_predicate;
  std::vector<ClickListener> click_listeners;
  std::optional<DragSource> drag_listener;
  HoverListener hover_listener;
  std::optional<TooltipBuilder> tooltip_builder;
  // The hitbox hides the elements below it from the pointer.
  bool occludes_mouse = false;
  // The element is part of the window's frame (title bar, buttons).
  std::optional<windowing::WindowControlArea> window_control_area_kind;

  // ---- Accessors ----
  // The base refinement, for the Styled builders.
  style::StyleRefinement& style() { return *base_style; }
  // The id, or the integer id 0.
  element::ElementId element_id_or_default() const { return element_id.value_or(element::ElementId()); }
  bool is_focusable() const { return focusable; }
  std::optional<ScrollHandle>& scroll_handle_mut() { return scroll_handle; }
  void window_control_area(windowing::WindowControlArea area) { window_control_area_kind = area; }
  void occlude_mouse() { occludes_mouse = true; }

  // ---- In-place resets: one slot emptied, its callbacks released at once ----
  Interactivity& on_boxed_action_reset_();
  Interactivity& capture_key_down_reset_();
  Interactivity& capture_key_up_reset_();
  Interactivity& on_modifiers_change_reset_();
  Interactivity& on_drop_reset_();
  Interactivity& on_click_reset_();
  Interactivity& on_drag_reset_();
  Interactivity& on_hover_reset_();

  // ---- Listener registration ----
  // Each operation wraps the handler in a shared listener whose wrapper
  // decides whether it runs (phase first, then button, then hover) and
  // appends it: a handler registered twice runs twice, in order. "Hovered"
  // is the element's hitbox in the hovered part of the hit test. Handlers
  // that change a component hold its entity weakly
  // (Context::new_action_callback), so they do nothing once it is gone.
  template <typename Event>
  using Handler = xstd::UniqueFunction<void(const Event& event, window::Window& window, app::App& app)>;

  // `button` pressed over the element (bubble phase).
  void on_mouse_down(mouse::MouseButton button, Handler<mouse::MouseDownEvent> handler);
  // Any button pressed over the element (bubble phase).
  void on_any_mouse_down(Handler<mouse::MouseDownEvent> handler);
  // `button` released over the element (bubble phase).
  void on_mouse_up(mouse::MouseButton button, Handler<mouse::MouseUpEvent> handler);
  // `button` released anywhere but over the element, a covering element
  // included (capture phase: before any bubble listener can stop it).
  void on_mouse_up_out(mouse::MouseButton button, Handler<mouse::MouseUpEvent> handler);
  // The pointer moving over the element (bubble phase).
  void on_mouse_move(Handler<mouse::MouseMoveEvent> handler);
  // Every pointer move, wherever it is, while a drag of a T is active
  // (capture phase); the event carries this element's hitbox bounds.
  template <typename T>
  void on_drag_move(Handler<mouse::DragMoveEvent<T>> handler) {
    on_drag_move_of(xstd::TypeId::of<T>(),
                    [handler = std::move(handler)](const mouse::MouseMoveEvent& event,
                                                   const geometry::Bounds<geometry::Pixels>& bounds,
                                                   const DraggedValue& value, window::Window& window,
                                                   app::App& app) mutable {
                      handler(mouse::DragMoveEvent<T>{event, bounds, std::static_pointer_cast<const T>(value)},
                              window, app);
                    });
  }
  // The wheel with the pointer over the element, also where a hitbox that
  // blocks hovering covers it (bubble phase).
  void on_scroll_wheel(Handler<mouse::ScrollWheelEvent> handler);
  // An action of type A on the element's dispatch path (bubble phase).
  template <typename A>
    requires std::derived_from<A, action::Action>
  void on_action(Handler<A> handler) {
    on_action_of(xstd::TypeId::of<A>(),
                 [handler = std::move(handler)](const action::Action& action, window::Window& window,
                                                app::App& app) mutable {
                   handler(static_cast<const A&>(action), window, app);
                 });
  }
  // A key pressed with the focus on or inside the element (bubble phase).
  void on_key_down(Handler<keyboard::KeyDownEvent> handler);
  // A click: a left press and its release over the element, or Enter or
  // Space pressed and released on it while it is focused. Needs an element
  // id to fire.
  void on_click(Handler<mouse::ClickEvent> handler);
  // Replaces the drag source: a press moved more than 2 px starts a drag of
  // `value`, shown under the pointer as the entity
  // `build(const T&, Point<Pixels> cursor_offset, Window&, App&)` returns.
  // Needs an element id to start.
  template <typename T, typename Build>
  void on_drag(T value, Build build) {
    drag_listener = DragSource{
        .value = std::make_shared<const T>(std::move(value)),
        .value_type = xstd::TypeId::of<T>(),
        .build_view = share_listener<element::AnyView(const DraggedValue&, geometry::Point<geometry::Pixels>,
                                                     window::Window&, app::App&)>(
            [build = std::move(build)](const DraggedValue& value, geometry::Point<geometry::Pixels> offset,
                                       window::Window& window, app::App& app) mutable {
              return element::AnyView(build(*static_cast<const T*>(value.get()), offset, window, app));
            }),
    };
  }
  // Replaces the tooltip; not hoverable. Needs an element id to show.
  void tooltip(xstd::UniqueFunction<element::AnyView(window::Window&, app::App&)> build);

  // The untyped cores of the templates above.
  void on_drag_move_of(xstd::TypeId value_type,
                       xstd::UniqueFunction<void(const mouse::MouseMoveEvent& event,
                                                 const geometry::Bounds<geometry::Pixels>& bounds,
                                                 const DraggedValue& value, window::Window& window, app::App& app)>
                           handler);
  // Stops the program when called with an action of another type.
  void on_action_of(xstd::TypeId action_type, Handler<action::Action> handler);

  // ---- Hitbox rule ----
  // Whether the element needs a hitbox this frame: a focus handle, mouse
  // occlusion, a window-control area, a cursor, a group, a scroll offset, a
  // hover or group-hover style, a hover listener, a pointer or click
  // listener, a drag source, a drop listener or a tooltip. Key, modifier and
  // action listeners, and the focus, active and drag-over styles, need none.
  bool should_insert_hitbox(const style::Style& style) const;

  // ---- Style resolution ----
  // The style in the element's situation: focus, the hitbox (none during
  // layout and prepaint), a drag in progress and the element state. May
  // make the state's hover and clicked cells; takes the application's drag
  // out while drag-over styles are built.
  style::Style compute_style_internal(const hitbox::Hitbox* hitbox, ElementState* state, window::Window& window,
                                      app::App& app);
  // The same inside the element state of `id` (none without an id).
  style::Style compute_style(const element::UniqueElementId* id, const hitbox::Hitbox* hitbox,
                             window::Window& window, app::App& app);

  // ---- Phases ----
  // Returns the layout callback's node.
  layout::LayoutId request_layout(const element::UniqueElementId* id, window::Window& window, app::App& app,
                                  LayoutCallback layout);
  // Runs `prepaint(style, scroll_offset, hitbox, window, app)` and returns
  // what it returns.
  template <typename F>
  auto prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                geometry::Size<geometry::Pixels> content_size, window::Window& window, app::App& app, F&& prepaint) {
    using R = std::invoke_result_t<F&, const style::Style&, geometry::Point<geometry::Pixels>,
                                   const std::optional<hitbox::Hitbox>&, window::Window&, app::App&>;
    if constexpr (std::is_void_v<R>) {
      prepaint_with(id, bounds, content_size, window, app, prepaint);
    } else {
      std::optional<R> result;
      prepaint_with(id, bounds, content_size, window, app,
                    [&](const style::Style& style, geometry::Point<geometry::Pixels> offset,
                        const std::optional<hitbox::Hitbox>& hitbox, window::Window& window, app::App& app) {
                      result.emplace(std::invoke(prepaint, style, offset, hitbox, window, app));
                    });
      return std::move(*result);
    }
  }
  void prepaint_with(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                     geometry::Size<geometry::Pixels> content_size, window::Window& window, app::App& app,
                     PrepaintCallback prepaint);
  // Clamps the shared offset into [-max, 0] per axis (the one-shot scroll
  // to bottom first), writes the tracked handle's bounds, maximum and
  // overflow, and returns the offset; (0, 0) without an offset cell.
  geometry::Point<geometry::Pixels> clamp_scroll_position(const geometry::Bounds<geometry::Pixels>& bounds,
                                                          const style::Style& style, window::Window& window);
  // Paints the element's box around `content` and registers its listeners
  // (which leave the record).
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             const std::optional<hitbox::Hitbox>& hitbox, window::Window& window, app::App& app,
             ContentCallback content);

  // ---- Parts of paint ----
  // The key context, key, modifier and action listeners on the element's
  // dispatch node; with or without a hitbox.
  void paint_keyboard_listeners(window::Window& window, app::App& app);
  // Redraws the current view when the group of the group-hover style
  // changes its hover state.
  void paint_hover_group_handler(window::Window& window, app::App& app);
  // The pointer listeners of the element's hitbox, in this order: focus on
  // press, the element's own mouse and wheel listeners, hover redraw, drop;
  // then, with an element state only: press record, drag start, keyboard
  // click, click, hover listener, tooltip, and the pressed state's press or
  // release. Without a state the click listeners and drag source are
  // released unused.
  void paint_mouse_listeners(const hitbox::Hitbox& hitbox, ElementState* state, window::Window& window,
                             app::App& app);
  // Wheel scrolling of the element's scroll offset (with an offset cell
  // only), after the mouse listeners. It never stops the event, so
  // enclosing scroll containers scroll too; the next prepaint clamps.
  void paint_scroll_listener(const hitbox::Hitbox& hitbox, const style::Style& style, window::Window& window,
                             app::App& app);
};

}  // namespace zuda::components
