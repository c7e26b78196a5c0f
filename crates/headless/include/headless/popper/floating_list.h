#pragma once

// What the select list and the menu share: a floating panel over a list of
// entries (items, free elements, separators) with one highlighted index.
//
// ListEntry<T, State>: one entry. Only an item can take the highlight, and
// only while its state says it is not disabled; free elements and
// separators are skipped by every step.
//
// The keyboard steps (plan_list_step, a pure function):
//   First     the first enabled entry; none found unsets the highlight;
//             always reported as a move, so whoever shows the list redraws.
//   Last      the last enabled entry; none found changes nothing.
//   Next      from nothing highlighted: First. Else the first enabled entry
//             after the highlight; none changes nothing.
//   Previous  from nothing highlighted: Last. Else the last enabled entry
//             before the highlight (a highlight past the end, left by a list
//             that shrank, counts from the end); none changes nothing.
// Nothing wraps around at either end.
//
// run_list_step and focus_list_entry apply a step or a pointer move to a
// shared state (its field `focused_ix`, and `entry_count()` and
// `is_entry_enabled(ix)` over its entries) and notify the list's entity: a
// step when it moved, a pointer move always. The scan holds a shared borrow, the write an
// exclusive one, never both; the notification comes after both end.
//
// ListContentState holds the fields both lists' states have; each list's
// state extends it.
//
// list_panel builds the panel both lists draw, and list_top_section their
// optional header; floating_list_panel puts them together with the six
// actions (ListActions) and the top section, and render_floating_list draws
// the whole list, backdrop and anchor included. The list decides its ids,
// key context, entry column and what a choice does.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "xstd/unique_function.h"
#include "zuda/components/div.h"
#include "zuda/app/app.h"
#include "zuda/element/any_element.h"
#include "zuda/element/empty.h"
#include "zuda/entity/context.h"
#include "zuda/event/dismiss.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::popper {

// ---- Entries ----------------------------------------------------------------

template <typename T, typename State>
class ListEntry {
 public:
  // Draws a free element: `build(const State&, Window&, App&)`.
  using Element = xstd::UniqueFunction<zuda::element::AnyElement(const State&, zuda::window::Window&, zuda::app::App&)>;
  struct Separator {};

  static ListEntry item(T item) { return ListEntry(std::move(item)); }
  static ListEntry element(Element build) { return ListEntry(std::move(build)); }
  static ListEntry separator() { return ListEntry(Separator{}); }

  const T* as_item() const { return std::get_if<T>(&value_); }
  T* as_item() { return std::get_if<T>(&value_); }
  Element* as_element() { return std::get_if<Element>(&value_); }
  bool is_separator() const { return std::holds_alternative<Separator>(value_); }

  // An item that is not disabled. Reading a taken item's state stops the
  // program ("deref, backtrace=").
  bool is_enabled() const {
    const T* entry = as_item();
    return entry != nullptr && !entry->state().disabled;
  }

 private:
  template <typename V>
  explicit ListEntry(V value) : value_(std::move(value)) {}

  std::variant<T, Element, Separator> value_;
};

// ---- The state -----------------------------------------------------------------

// `build(Window&, App&)` -> the list's header.
using TopSection = std::function<zuda::components::Div(zuda::window::Window&, zuda::app::App&)>;

// The fields both lists' states have, over entries of items of type T;
// State is the list's own state (which derives from this one), Size and
// Variant its look's.
template <typename T, typename State, typename Size, typename Variant>
struct ListContentState {
  explicit ListContentState(zuda::app::App& app)
      : focus_handle(app.new_focus_handle()), popper_anchor(zuda::util::make_shared_cell<PopperAnchor>()) {}

  std::optional<std::size_t> focused_ix;  // the highlight, an index into the entries
  zuda::style::StyleRefinement style;
  zuda::style::StyleRefinement separator_style;
  std::optional<zuda::style::StyleRefinement> top_section_style;
  std::vector<ListEntry<T, State>> entries;
  zuda::focus::FocusHandle focus_handle;
  SharedPopperAnchor popper_anchor;
  std::shared_ptr<const TopSection> on_top_section;
  zuda::style::StyleCallback on_style;  // refines a copy of `style` each frame
  bool dismissed = false;
  Size size{};
  Variant variant{};
  std::uint8_t color_variant = 2;  // the skins' colour role: 2 is the theme's gray
  std::uint8_t color = 26;         // a palette colour 0..25; 26: none
};

// ---- Keyboard steps -----------------------------------------------------------

enum class ListStep { First, Last, Next, Previous };

struct ListMove {
  ListStep ran;                             // the step taken: Next and Previous fall back from nothing highlighted
  std::optional<std::size_t> from;          // the highlight before the step
  std::optional<std::size_t> found;         // the enabled entry the scan found
  bool moves = false;                       // false: nothing changes and no one is told
  std::optional<std::size_t> focused_ix;    // the highlight after the step, when it moves
};

template <std::predicate<std::size_t> Enabled>
ListMove plan_list_step(ListStep step, std::optional<std::size_t> focused_ix, std::size_t count, Enabled enabled) {
  auto scan_up = [&](std::size_t start) -> std::optional<std::size_t> {
    for (std::size_t i = start; i < count; ++i)
      if (enabled(i)) return i;
    return std::nullopt;
  };
  auto scan_down = [&](std::size_t end) -> std::optional<std::size_t> {  // end exclusive
    for (std::size_t i = end; i > 0; --i)
      if (enabled(i - 1)) return i - 1;
    return std::nullopt;
  };
  if (!focused_ix && step == ListStep::Next) step = ListStep::First;
  if (!focused_ix && step == ListStep::Previous) step = ListStep::Last;

  ListMove move{.ran = step, .from = focused_ix, .found = std::nullopt, .moves = false, .focused_ix = std::nullopt};
  switch (step) {
    case ListStep::First:
      move.found = scan_up(0);
      move.moves = true;  // also when the list has nothing to highlight
      break;
    case ListStep::Last:
      move.found = scan_down(count);
      break;
    case ListStep::Next:
      move.found = *focused_ix < count ? scan_up(*focused_ix + 1) : std::nullopt;
      break;
    case ListStep::Previous:
      move.found = scan_down(std::min(*focused_ix, count));
      break;
  }
  if (move.found) move.moves = true;
  if (move.moves) move.focused_ix = move.found;
  return move;
}

// The debug form of an optional index in the lists' log lines.
std::string debug_list_ix(std::optional<std::size_t> ix);

// Whether a list writes the navigation debug lines, and under which target:
//   Next and Previous   "focused_ix=<before>", then "next_focused_ix=<found>"
//   First               "select_first focused_ix=<found>"
//   a pointer move      "focused_ix=<index>"
struct ListLog {
  std::optional<std::string_view> target;  // none: silent
};

// One keyboard step on `state`, notifying `cx`'s entity when it moved.
template <typename State, typename Owner>
void run_list_step(const zuda::util::SharedCell<State>& state, ListStep step, ListLog log,
                   zuda::entity::Context<Owner>& cx) {
  ListMove move;
  {
    auto list = state->borrow();
    move = plan_list_step(step, list->focused_ix, list->entry_count(),
                          [&](std::size_t i) { return list->is_entry_enabled(i); });
  }
  if (log.target) {
    if (step == ListStep::Next || step == ListStep::Previous)
      XLOG_DEBUG_T(*log.target, "focused_ix={}", debug_list_ix(move.from));
    if (move.ran == ListStep::First) XLOG_DEBUG_T(*log.target, "select_first focused_ix={}", debug_list_ix(move.found));
    if (move.ran == ListStep::Next || move.ran == ListStep::Previous)
      XLOG_DEBUG_T(*log.target, "next_focused_ix={}", debug_list_ix(move.found));
  }
  if (!move.moves) return;
  state->borrow_mut()->focused_ix = move.focused_ix;
  cx.notify();
}

// The pointer over entry `ix`: it takes the highlight, whatever it is.
template <typename State, typename Owner>
void focus_list_entry(const zuda::util::SharedCell<State>& state, std::size_t ix, ListLog log,
                      zuda::entity::Context<Owner>& cx) {
  if (log.target) XLOG_DEBUG_T(*log.target, "focused_ix={}", ix);
  state->borrow_mut()->focused_ix = ix;
  cx.notify();
}

// ---- The panel ----------------------------------------------------------------

// A column that clips its content, hides what lies below it from the
// pointer, tracks `focus_handle`, keeps Tab inside it (tab_trap.h) and is at
// most three quarters of the window's height; then `style`, refined on a
// copy made for this frame by `on_style` (a callback that adds, a margin
// grown by a pixel, adds once, not once per frame), over all of these.
zuda::components::Div list_panel(const zuda::style::StyleRefinement& style, const zuda::style::StyleCallback& on_style,
                                 const zuda::focus::FocusHandle& focus_handle, std::string_view key_context,
                                 std::string_view element_id, zuda::window::Window& window);

// The header the builder makes, refined by `style` when there is one; none
// without a builder.
std::optional<zuda::components::Div> list_top_section(const std::shared_ptr<const TopSection>& build,
                                                      const std::optional<zuda::style::StyleRefinement>& style,
                                                      zuda::window::Window& window, zuda::app::App& app);

// Runs `operation` in an update of the list's entity when an action A
// reaches the panel (bubble phase); does nothing once the entity is gone.
template <typename A, typename Content>
void on_list_action(zuda::components::Div& panel, const zuda::entity::WeakEntity<Content>& content,
                    std::type_identity_t<void (Content::*)(zuda::entity::Context<Content>&) const> operation) {
  panel.interactivity().on_action<A>(util::weak_handler(
      content, [operation](Content& list, const A&, zuda::window::Window&, zuda::entity::Context<Content>& cx) {
        (list.*operation)(cx);
      }));
}

// "enter" on the list (an action A reaching the panel): the highlighted
// item, when it is enabled, runs its command as a click on it would, then
// `chosen(list, ix, cx)` runs in an update of the list (a select writes its
// choice, a menu closes). Without an enabled highlighted item nothing
// happens. The command runs outside the list's update, as from a click.
template <typename A, typename Content, typename Chosen>
void on_list_confirm(zuda::components::Div& panel, zuda::entity::WeakEntity<Content> content, Chosen chosen) {
  panel.interactivity().on_action<A>(
      [content = std::move(content), chosen = std::move(chosen)](const A&, zuda::window::Window& window,
                                                                 zuda::app::App& app) {
        const std::optional<zuda::entity::Entity<Content>> list = content.upgrade();
        if (!list) return;
        const auto state = list->read(app).state();
        std::optional<std::size_t> ix;
        std::shared_ptr<const std::function<void(zuda::window::Window&, zuda::app::App&)>> perform;
        {
          const auto entries = state->borrow();
          const std::optional<std::size_t> focused = entries->focused_ix;
          if (!focused || *focused >= entries->entry_count() || !entries->is_entry_enabled(*focused)) return;
          ix = focused;
          perform = entries->entry_command(*focused, app);
        }
        if (perform) (*perform)(window, app);
        list->update(app, [&](Content& updated, zuda::entity::Context<Content>& cx) { chosen(updated, *ix, cx); });
      });
}

// A separator row: an empty box of `style`.
zuda::components::Div list_separator(const zuda::style::StyleRefinement& style);

// The list's highlight and look, as every item it draws this frame takes
// them; a copy, so that rows built after the render still see them.
template <typename Size, typename Variant>
struct ListItemLook {
  std::optional<std::size_t> focused_ix;
  Size size;
  Variant variant;
  std::uint8_t color_variant;
};

template <typename State>
auto list_item_look(const State& state) {
  return ListItemLook<decltype(state.size), decltype(state.variant)>{
      .focused_ix = state.focused_ix, .size = state.size, .variant = state.variant, .color_variant = state.color_variant};
}

// Item `ix` as the list shows it this frame: its position and `look` written
// into it, a click on it handed to `clicked(Content&, ix, cx)` (after the
// item's own command), and the pointer over it taking the highlight.
template <typename Content, typename T, typename Size, typename Variant, typename Clicked>
T list_item_for_frame(T item, std::size_t ix, const ListItemLook<Size, Variant>& look,
                      const zuda::entity::WeakEntity<Content>& content, ListLog steps, Clicked clicked) {
  using Cx = zuda::entity::Context<Content>;
  auto& item_state = item.state_mut();
  item_state.ix = ix;
  item_state.focused_ix = look.focused_ix;
  item_state.size = look.size;
  item_state.variant = look.variant;
  item_state.color_variant = look.color_variant;
  item = std::move(item).on_click(util::weak_handler(
      content, [ix, clicked](Content& list, zuda::window::Window&, Cx& cx) { clicked(list, ix, cx); }));
  item.interactivity().on_mouse_move(util::weak_handler(
      content, [ix, steps](Content& list, const zuda::mouse::MouseMoveEvent&, zuda::window::Window&, Cx& cx) {
        focus_list_entry(list.state(), ix, steps, cx);
      }));
  return item;
}

// Appends each of `state`'s entries to `column`: an item as `row(item, ix)`
// makes it (a configured copy), a free element as it builds itself, a
// separator as list_separator draws it.
template <typename State, typename Row>
void append_list_entries(zuda::components::Div& column, State& state, Row row, zuda::window::Window& window,
                         zuda::app::App& app) {
  for (std::size_t i = 0; i < state.entries.size(); ++i) {
    auto& entry = state.entries[i];
    if (const auto* item = entry.as_item()) {
      column.child_(row(*item, i));
    } else if (auto* build = entry.as_element()) {
      column.child_((*build)(state, window, app));
    } else {
      column.child_(list_separator(state.separator_style));
    }
  }
}

// ---- The list as a whole ------------------------------------------------------------

// A list's six actions, each its own type: a tag that the two functions
// below take.
template <typename First, typename Last, typename Next, typename Previous, typename Cancel, typename Confirm>
struct ListActions {};

// "up", "down", "escape" and "enter" in `key_context`.
template <typename First, typename Last, typename Next, typename Previous, typename Cancel, typename Confirm>
std::vector<zuda::keymap::KeyBinding> list_key_bindings(ListActions<First, Last, Next, Previous, Cancel, Confirm>,
                                                        std::string_view key_context) {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("up", Previous{}, key_context);
  bindings.emplace_back("down", Next{}, key_context);
  bindings.emplace_back("escape", Cancel{}, key_context);
  bindings.emplace_back("enter", Confirm{}, key_context);
  return bindings;
}

// The panel (list_panel, its id its key context) with the six actions of a
// Content (its keyboard steps, its cancel, and on "enter" `chosen`, see
// on_list_confirm) and the top section; the entries are the caller's.
template <typename First, typename Last, typename Next, typename Previous, typename Cancel, typename Confirm,
          typename Content, typename State, typename Chosen>
zuda::components::Div floating_list_panel(ListActions<First, Last, Next, Previous, Cancel, Confirm>, State& state,
                                          std::string_view key_context, zuda::window::Window& window,
                                          zuda::entity::Context<Content>& cx, Chosen chosen) {
  zuda::components::Div panel =
      list_panel(state.style, state.on_style, state.focus_handle, key_context, key_context, window);
  const zuda::entity::WeakEntity<Content> weak = cx.weak_entity();
  on_list_confirm<Confirm>(panel, weak, std::move(chosen));
  on_list_action<First>(panel, weak, &Content::select_first);
  on_list_action<Last>(panel, weak, &Content::select_last);
  on_list_action<Next>(panel, weak, &Content::select_next);
  on_list_action<Previous>(panel, weak, &Content::select_previous);
  on_list_action<Cancel>(panel, weak, &Content::cancel);
  if (std::optional<zuda::components::Div> top =
          list_top_section(state.on_top_section, state.top_section_style, window, cx.app())) {
    panel.child_(std::move(*top));
  }
  return panel;
}

// Dismissed: DismissCompletedEvent (logged under `log_target`) and nothing
// drawn. Else the backdrop and the panel `render_panel(State&)` makes,
// placed by the anchor. The state stays borrowed exclusively throughout.
template <typename State, typename Content, typename RenderPanel>
zuda::element::AnyElement render_floating_list(const zuda::util::SharedCell<State>& shared,
                                               std::string_view log_target, zuda::window::Window& window,
                                               zuda::entity::Context<Content>& cx, RenderPanel render_panel) {
  auto state = shared->borrow_mut();
  if (state->dismissed) {
    XLOG_DEBUG_T(log_target, "notify dismiss completed event");
    cx.emit(zuda::event::DismissCompletedEvent{});
    return zuda::element::into_any_element(zuda::element::Empty());
  }
  PopperBackdrop backdrop = popper_backdrop(cx.entity_id());
  zuda::components::Div panel = render_panel(*state);
  const PopperAnchor placed = *state->popper_anchor->borrow();
  return placed.render(zuda::element::into_any_element(std::move(backdrop)),
                       zuda::element::into_any_element(std::move(panel)), window);
}

}  // namespace headless::popper
