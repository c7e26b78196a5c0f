#pragma once

// ListContentLike<Self, T, State, Log>: the builders and operations the
// select list and the menu share, over Self::state() (a SharedCell<State>,
// State holding the fields both lists' states have: the entries of items
// of type T, the highlight, the styles, the top section and the focus
// handle). The list's own base (SelectContentLike, MenuContentLike) adds
// what only it has.
//
// The builders change the state in place and notify no one; the
// operations run in an update of the list's entity (or of a wrapper linked
// to it) and notify it.
//
// Log names the list's debug lines: `Log::target`, the target of its own
// lines ("cancel"), and `Log::steps`, whether and where its keyboard steps
// write theirs (ListLog, floating_list.h).

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "headless/popper/floating_list.h"
#include "xlog/xlog.h"
#include "zuda/entity/context.h"
#include "zuda/event/dismiss.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"

namespace headless::popper {

template <typename Self, typename T, typename State, typename Log>
class ListContentLike {
 public:
  Self& set_style_(zuda::style::StyleRefinement style) {
    state()->borrow_mut()->style = std::move(style);
    return self();
  }
  template <typename F>  // `f(StyleRefinement&)`
  Self& on_style_(F f) {
    state()->borrow_mut()->on_style = std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
        std::move(f));
    return self();
  }
  Self& set_separator_style_(zuda::style::StyleRefinement style) {
    state()->borrow_mut()->separator_style = std::move(style);
    return self();
  }
  Self& set_top_section_style_(std::optional<zuda::style::StyleRefinement> style) {
    state()->borrow_mut()->top_section_style = std::move(style);
    return self();
  }
  template <typename F>  // `build(Window&, App&)` -> Div
  Self& on_top_section_(F build) {
    state()->borrow_mut()->on_top_section = std::make_shared<const TopSection>(std::move(build));
    return self();
  }
  // Drops every entry and the highlight; anything else stays.
  Self& reset_entries_() {
    auto list = state()->borrow_mut();
    list->entries.clear();
    list->focused_ix = std::nullopt;
    return self();
  }
  Self& set_focus_handle_(zuda::focus::FocusHandle handle) {
    state()->borrow_mut()->focus_handle = std::move(handle);
    return self();
  }

  // ---- Navigation ----
  void select_first(zuda::entity::Context<Self>& cx) const { step(ListStep::First, cx); }
  void select_last(zuda::entity::Context<Self>& cx) const { step(ListStep::Last, cx); }
  void select_next(zuda::entity::Context<Self>& cx) const { step(ListStep::Next, cx); }
  void select_previous(zuda::entity::Context<Self>& cx) const { step(ListStep::Previous, cx); }

  // Asks the list to close without choosing; the redraw it asks for lets
  // the close complete at once.
  void cancel(zuda::entity::Context<Self>& cx) const {
    XLOG_DEBUG_T(Log::target, "cancel");
    cx.emit(zuda::event::DismissEvent{});
    cx.notify();
  }

 protected:
  // Appends `item`, its element id its position among all the entries.
  Self& add_item_(T item) {
    auto list = state()->borrow_mut();
    item = std::move(item).set_element_id(list->entries.size());
    list->entries.push_back(ListEntry<T, State>::item(std::move(item)));
    return self();
  }

  zuda::util::SharedCell<State> state() const { return static_cast<const Self&>(*this).state(); }
  Self& self() { return static_cast<Self&>(*this); }

 private:
  void step(ListStep list_step, zuda::entity::Context<Self>& cx) const {
    run_list_step(state(), list_step, Log::steps, cx);
  }
};

}  // namespace headless::popper
