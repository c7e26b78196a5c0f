#pragma once

// The box a text field or a text area renders each frame around its
// TextInputElement: focusable with the input's focus handle, styled from
// the input's state, and, while the input is enabled, carrying the key
// context "TextInput" with the editing handlers. The field and the area
// add their own handlers and then the element, as the box's last child.
//
// compute_text_style_from_window: the input takes its font family and
// colour from where it is placed: the text part of its style becomes
// exactly those two of the window's current text style.
//
// render_text_input(state, cx), for the view V rendering (a TextField or a
// TextArea, each a TextInputLike<V>):
//   1. focusable with the state's focus handle; the computed style
//      (compute_style), then the masked style once more when masked;
//      overflow hidden;
//   2. a multi-line input: a ScrollableElement over the whole box, with
//      the input's scroll handle and V's entity id, around one empty box of
//      the content size, so its scrollbar spans the whole text; the wheel
//      listener sits on that box (below);
//   3. enabled: render_on_actions; disabled: the disabled style with the
//      not-allowed cursor, and the disabled focused style as the focus
//      style; enabled: the focused style as the focus style.
//
// render_on_actions(box, cx), in this order: the key context; the handlers
// of Left, Right, AltLeft, AltRight, Home, End, SelectLeft, SelectRight,
// SelectAltLeft, SelectAltRight, SelectAll, SelectToHome, SelectToEnd,
// TextStart, TextEnd, SelectToTextStart, SelectToTextEnd,
// Backspace, Delete, Copy, Cut, Undo, Redo, DeleteToPreviousWordStart,
// DeleteToNextWordEnd, DeleteToLineStart, DeleteToLineEnd; the key-down
// listener holding the caret solid; ShowCharacterPalette; left press and
// release over the box; the middle press (pastes the primary selection); the wheel (on the scroll child's content when
// multi-line, so it runs before the scroll box's own); the I-beam cursor.
//
// Every handler holds V weakly (util::weak_handler): once the view is
// released, what the last frame registered does nothing. All act in the
// bubble phase.

#include <utility>

#include "geometry/length.h"
#include "geometry/pixels.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/text_input/text_input_layout.h"
#include "headless/text_input/text_input_state.h"
#include "headless/util/handlers.h"
#include "zuda/components/div.h"
#include "zuda/components/interactive.h"
#include "zuda/components/scrollable_element.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::text_input {

void compute_text_style_from_window(TextInputState& state, const zuda::window::Window& window);

namespace detail {

// Registers a handler of action A that runs `operation(window, cx)` on the
// view, held weakly.
template <typename A, typename V, typename Operation>
void on_view_action(zuda::components::Div& box, const zuda::entity::WeakEntity<V>& view, Operation operation) {
  box.interactivity().on_action<A>(util::weak_handler(
      view, [operation](V& input, const A&, zuda::window::Window& window, zuda::entity::Context<V>& cx) {
        (input.*operation)(window, cx);
      }));
}

// `operation(event, window, cx)` on the view, held weakly.
template <typename V, typename Event, typename Operation>
auto view_listener(const zuda::entity::WeakEntity<V>& view, Operation operation) {
  return util::weak_handler(view, [operation](V& input, const Event& event, zuda::window::Window& window,
                                              zuda::entity::Context<V>& cx) { (input.*operation)(event, window, cx); });
}

}  // namespace detail

// `wheel_on_box`: false where the wheel listener sits on the scroll child
// instead (multi-line, see render_text_input).
template <typename V>
zuda::components::Div render_on_actions(zuda::components::Div box, zuda::entity::Context<V>& cx,
                                        bool wheel_on_box = true) {
  using namespace xaction;
  using detail::on_view_action;
  const zuda::entity::WeakEntity<V> view = cx.weak_entity();
  box = std::move(box).key_context(kTextInputKeyContext);
  on_view_action<Left>(box, view, &V::left);
  on_view_action<Right>(box, view, &V::right);
  on_view_action<AltLeft>(box, view, &V::alt_left);
  on_view_action<AltRight>(box, view, &V::alt_right);
  on_view_action<Home>(box, view, &V::home);
  on_view_action<End>(box, view, &V::end);
  on_view_action<SelectLeft>(box, view, &V::select_left);
  on_view_action<SelectRight>(box, view, &V::select_right);
  on_view_action<SelectAltLeft>(box, view, &V::select_alt_left);
  on_view_action<SelectAltRight>(box, view, &V::select_alt_right);
  on_view_action<SelectAll>(box, view, &V::select_all);
  on_view_action<SelectToHome>(box, view, &V::select_to_home);
  on_view_action<SelectToEnd>(box, view, &V::select_to_end);
  on_view_action<TextStart>(box, view, &V::text_start);
  on_view_action<TextEnd>(box, view, &V::text_end);
  on_view_action<SelectToTextStart>(box, view, &V::select_to_text_start);
  on_view_action<SelectToTextEnd>(box, view, &V::select_to_text_end);
  on_view_action<Backspace>(box, view, &V::backspace);
  on_view_action<Delete>(box, view, &V::delete_forward);
  on_view_action<Copy>(box, view, &V::copy);
  on_view_action<Cut>(box, view, &V::cut);
  on_view_action<Undo>(box, view, &V::undo);
  on_view_action<Redo>(box, view, &V::redo);
  on_view_action<DeleteToPreviousWordStart>(box, view, &V::delete_to_previous_word_start);
  on_view_action<DeleteToNextWordEnd>(box, view, &V::delete_to_next_word_end);
  on_view_action<DeleteToLineStart>(box, view, &V::delete_to_line_start);
  on_view_action<DeleteToLineEnd>(box, view, &V::delete_to_line_end);
  box.interactivity().on_key_down(
      detail::view_listener<V, zuda::keyboard::KeyDownEvent>(view, &V::on_key_down_for_cursor));
  on_view_action<ShowCharacterPalette>(box, view, &V::show_character_palette);
  box.interactivity().on_mouse_down(zuda::mouse::MouseButton::Left,
                                    detail::view_listener<V, zuda::mouse::MouseDownEvent>(view, &V::on_mouse_down));
  box.interactivity().on_mouse_up(zuda::mouse::MouseButton::Left,
                                  detail::view_listener<V, zuda::mouse::MouseUpEvent>(view, &V::on_mouse_up));
  box.interactivity().on_mouse_down(zuda::mouse::MouseButton::Middle,
                                    detail::view_listener<V, zuda::mouse::MouseDownEvent>(view, &V::on_middle_mouse_down));
  if (wheel_on_box) {
    box.interactivity().on_scroll_wheel(
        detail::view_listener<V, zuda::mouse::ScrollWheelEvent>(view, &V::on_scroll_wheel));
  }
  box.style().mouse_cursor = zuda::style::CursorStyle::IBeam;
  return box;
}

template <typename V>
zuda::components::Div render_text_input(const TextInputState& state, zuda::entity::Context<V>& cx) {
  zuda::components::Div box = zuda::components::div().focusable(state.focus_handle);
  box.style().refine(compute_style(state));
  if (state.masked && state.masked_style) box.style().refine(*state.masked_style);
  box.style().overflow.x = zuda::style::Overflow::Hidden;
  box.style().overflow.y = zuda::style::Overflow::Hidden;
  if (state.multi_line) {
    zuda::components::Div content = zuda::components::div();
    content.style().size.width = geometry::Length(state.content_size.width);
    content.style().size.height = geometry::Length(state.content_size.height);
    // The scroll box scrolls the shared handle by itself, unclamped and
    // without stopping the event; the text's own listener, on the content
    // inside it, runs first, so it alone moves the text and decides whether
    // the wheel goes on.
    if (!state.disabled) {
      content.interactivity().on_scroll_wheel(
          detail::view_listener<V, zuda::mouse::ScrollWheelEvent>(cx.weak_entity(), &V::on_scroll_wheel));
    }
    auto scrollable =
        zuda::components::scrollable_element(cx.entity_id(), state.scroll_handle, zuda::components::div().child(std::move(content)));
    // Over the whole box, beside the text the element paints.
    scrollable.style().position = zuda::style::Position::Absolute;
    scrollable.style().inset_0_();
    box = std::move(box).child(std::move(scrollable));
  }
  if (!state.disabled) {
    box = render_on_actions(std::move(box), cx, !state.multi_line);
    if (state.focused_style) box.interactivity().focus_style = zuda::components::StyleBox(*state.focused_style);
    return box;
  }
  if (state.disabled_style) {
    box.style().mouse_cursor = zuda::style::CursorStyle::OperationNotAllowed;
    box.style().refine(*state.disabled_style);
  }
  if (state.disabled_focused_style) {
    box.interactivity().focus_style = zuda::components::StyleBox(*state.disabled_focused_style);
  }
  return box;
}

}  // namespace headless::text_input
