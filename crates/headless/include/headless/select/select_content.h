#pragma once

// SelectContent<T>: the floating list of a select control, the drop-down
// from which the user picks one value, over items of type T (SelectItem, or
// a skin's item with the same operations).
//
// Its state (SelectContentState<T>) is shared between the entity, the
// application kit's wrapper and the skins: the entries, the highlighted
// index (`focused_ix`), the chosen one (`selected_ix`), the styles the
// skins store, the focus handle, the anchor and the dismissed flag.
//
// Rows (SelectRows<T>, set with set_rows_) stand in place of the entries
// for a long list of items alone: the list asks for the count and which
// rows are enabled, and makes an item only for a row it draws or chooses,
// so thousands of rows cost a frame, a keystroke or a step what a few do.
//
// Navigation: "up" and "down" ("select::SelectPrevious", "select::SelectNext"
// in "SelectContent") move the highlight over the enabled items
// (popper/floating_list.h); "select::SelectFirst" and "select::SelectLast"
// exist without keys; the pointer over any item highlights it. A list opened
// from the keyboard starts with the current choice highlighted; one opened
// by the pointer with nothing.
//
// Choosing and closing: a click on an enabled item runs its command, then
// set_selected_ix: the choice is written, DismissEvent is emitted and the
// list is redrawn. "enter" ("select::Confirm") does the same for the
// highlighted item when it is enabled, and nothing otherwise. "escape" ("select::Cancel") and a click on the backdrop
// emit DismissEvent without choosing. The list marks itself dismissed (for
// good); its next render draws nothing and emits DismissCompletedEvent, on
// which the popper root gives the focus back and removes it.
//
// The render borrows the state exclusively for its whole run, while it
// calls the style, top-section and free-element callbacks and renders the
// items: none of them may borrow the list's state.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/definite_length.h"
#include "headless/popper/dismissable_content.h"
#include "headless/popper/floating_list.h"
#include "headless/popper/list_content_like.h"
#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/select/select_item.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "zuda/action/action.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/uniform_list.h"
#include "xstd/range.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/empty.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::select {

namespace xaction {
ZUDA_ACTIONS(select, SelectFirst, SelectLast, SelectPrevious, SelectNext, Confirm, Cancel)
}

inline constexpr std::string_view kSelectContentKeyContext = "SelectContent";

template <typename T>
struct SelectContentState;
template <typename T>
using SharedSelectContentState = zuda::util::SharedCell<SelectContentState<T>>;
// An item, a free element (`build(const SelectContentState<T>&, Window&,
// App&)`, the picker's empty-list placeholder) or a separator.
template <typename T>
using SelectEntry = popper::ListEntry<T, SelectContentState<T>>;

// The items of a list made on demand, row `ix` for 0 <= ix < count().
template <typename T>
class SelectRows {
 public:
  virtual ~SelectRows() = default;
  virtual std::size_t count() const = 0;
  virtual bool is_enabled(std::size_t ix) const = 0;
  // Row `ix` as it stands in the list, before the list numbers it and writes
  // its look and choice into it.
  virtual T make(std::size_t ix, const zuda::app::App& app) const = 0;
};

// The fields every floating list has (popper/floating_list.h), the choice
// and the rows.
template <typename T>
struct SelectContentState : popper::ListContentState<T, SelectContentState<T>, SelectSize, SelectVariant> {
  using popper::ListContentState<T, SelectContentState<T>, SelectSize, SelectVariant>::ListContentState;

  std::optional<std::size_t> selected_ix;     // the choice: the application writes the current one
  std::shared_ptr<const SelectRows<T>> rows;  // set: the list's items, and `entries` is empty

  // The entries, or the rows in their place, as the keyboard steps and
  // "enter" see them.
  std::size_t entry_count() const { return rows ? rows->count() : this->entries.size(); }
  bool is_entry_enabled(std::size_t ix) const { return rows ? rows->is_enabled(ix) : this->entries[ix].is_enabled(); }
  // Entry `ix`'s command, `ix` an enabled item.
  SelectItemCallback entry_command(std::size_t ix, const zuda::app::App& app) const {
    if (rows) return rows->make(ix, app).state().on_perform;
    return this->entries[ix].as_item()->state().on_perform;
  }

  static SharedSelectContentState<T> new_(zuda::app::App& app) {
    return zuda::util::make_shared_cell<SelectContentState>(app);
  }
};

using SelectActions = popper::ListActions<xaction::SelectFirst, xaction::SelectLast, xaction::SelectNext,
                                          xaction::SelectPrevious, xaction::Cancel, xaction::Confirm>;

// The select list's debug lines, every one under one target.
struct SelectListLog {
  static constexpr std::string_view target = "headless::components::select::select_content::select_content_like";
  static constexpr popper::ListLog steps{target};
};

// The list's builders and operations over Self::state(): those every
// floating list has (popper/list_content_like.h), adding the items, the
// pointer's highlight and the choice.
template <typename Self, typename T>
class SelectContentLike : public popper::ListContentLike<Self, T, SelectContentState<T>, SelectListLog> {
 public:
  // Appends `item`, its element id its position among all the entries.
  Self& add_select_item_(T item) { return this->add_item_(std::move(item)); }
  // `rows` in place of every entry; the highlight stays.
  Self& set_rows_(std::shared_ptr<const SelectRows<T>> rows) {
    auto list = this->state()->borrow_mut();
    list->entries.clear();
    list->rows = std::move(rows);
    return this->self();
  }
  // Drops every entry or the rows, and the highlight; anything else stays.
  Self& reset_entries_() {
    this->state()->borrow_mut()->rows = nullptr;
    return popper::ListContentLike<Self, T, SelectContentState<T>, SelectListLog>::reset_entries_();
  }

  // The pointer over entry `ix`, whatever it is.
  void set_focused_ix(std::size_t ix, zuda::entity::Context<Self>& cx) const {
    popper::focus_list_entry(this->state(), ix, SelectListLog::steps, cx);
  }
  // Opened from the keyboard: the highlight starts on the current choice
  // when it is an enabled item and nothing is highlighted yet.
  void opened_from_keyboard_() const {
    auto list = this->state()->borrow_mut();
    const std::optional<std::size_t> chosen = list->selected_ix;
    if (list->focused_ix || !chosen || *chosen >= list->entry_count()) return;
    if (list->is_entry_enabled(*chosen)) list->focused_ix = chosen;
  }
  // Chooses entry `ix` and asks the list to close.
  void set_selected_ix(std::size_t ix, zuda::entity::Context<Self>& cx) const {
    XLOG_DEBUG_T(SelectListLog::target, "selected_ix={}", ix);
    this->state()->borrow_mut()->selected_ix = ix;
    cx.emit(zuda::event::DismissEvent{});
    cx.notify();
  }
};

template <typename T>
class SelectContent;

// The panel: its settings, its id and key context "SelectContent", the
// five action handlers, the top section, and the "SelectEntries" list: with
// rows or items alone, a uniform list that builds only the rows in view,
// each made (or copied) and configured for this frame; with separators or
// free elements too, a column of every entry.
template <typename T>
zuda::components::Div render_select_content(SelectContentState<T>& state, zuda::window::Window& window,
                                            zuda::entity::Context<SelectContent<T>>& cx);

template <typename T>
class SelectContent : public SelectContentLike<SelectContent<T>, T>,
                      public popper::DismissableContent<SelectContentState<T>> {
 public:
  static constexpr std::string_view type_name = "headless::components::select::select_content::SelectContent";
  static constexpr std::string_view kLogTarget = "headless::components::select::select_content::select_content";

  using popper::DismissableContent<SelectContentState<T>>::DismissableContent;
  using popper::DismissableContent<SelectContentState<T>>::state;

  // Dismissed: DismissCompletedEvent and nothing drawn. Else the backdrop
  // and the panel, placed by the anchor.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<SelectContent>& cx) {
    return popper::render_floating_list(state(), kLogTarget, window, cx, [&](SelectContentState<T>& current) {
      return render_select_content(current, window, cx);
    });
  }
};

// A list over `state`, subscribed to its own DismissEvent.
template <typename T>
zuda::entity::Entity<SelectContent<T>> select_content_entity(zuda::app::App& app, SharedSelectContentState<T> state) {
  return popper::dismissable_content_entity<SelectContent<T>>(app, std::move(state));
}

template <typename T>
zuda::components::Div render_select_content(SelectContentState<T>& state, zuda::window::Window& window,
                                            zuda::entity::Context<SelectContent<T>>& cx) {
  using Content = SelectContent<T>;
  using Cx = zuda::entity::Context<Content>;
  zuda::components::Div panel = popper::floating_list_panel(
      SelectActions{}, state, kSelectContentKeyContext, window, cx,
      [](Content& content, std::size_t ix, Cx& cx) { content.set_selected_ix(ix, cx); });
  const zuda::entity::WeakEntity<Content> weak = cx.weak_entity();

  // Entry `i`, an item, as this frame shows it: the list's look and choice
  // written into it, its clicks and the pointer reaching the list.
  const auto configured_item = [weak, look = popper::list_item_look(state),
                                selected_ix = state.selected_ix](T item, std::size_t i) {
    item.state_mut().selected_ix = selected_ix;
    return popper::list_item_for_frame(std::move(item), i, look, weak, SelectListLog::steps,
                                       [](Content& content, std::size_t ix, Cx& cx) { content.set_selected_ix(ix, cx); });
  };

  // Rows, or items alone, share one height: only the rows in view are
  // built, so a long list costs a frame what a short one does.
  if (state.rows || std::ranges::all_of(state.entries, [](const SelectEntry<T>& entry) {
        return entry.as_item() != nullptr;
      })) {
    zuda::components::UniformList rows =
        zuda::components::uniform_list(
            "SelectEntries", state.entry_count(),
            [weak, configured_item](xstd::Range range, zuda::window::Window&, zuda::app::App& app) {
              std::vector<T> built;
              const std::optional<zuda::entity::Entity<Content>> content = weak.upgrade();
              if (!content) return built;
              const SharedSelectContentState<T> shared = content->read(app).state();
              const std::shared_ptr<const SelectRows<T>> made = shared->borrow()->rows;
              if (!made) {
                const auto now = shared->borrow();
                for (std::size_t i = range.start; i < std::min(range.end, now->entries.size()); ++i) {
                  built.push_back(configured_item(*now->entries[i].as_item(), i));
                }
                return built;
              }
              // Made outside the list's borrow: the application's rows may read anything.
              for (std::size_t i = range.start; i < std::min(range.end, made->count()); ++i) {
                built.push_back(configured_item(made->make(i, app).set_element_id(i), i));
              }
              return built;
            })
            .with_sizing_behavior(zuda::components::UniformListSizingBehavior::Infer);
    rows.style().size.width = geometry::Length(geometry::relative(1.0f));
    panel.child_(std::move(rows));
    return panel;
  }

  zuda::components::Div column = zuda::components::div();
  column.interactivity().element_id = zuda::element::ElementId("SelectEntries");
  column.style().size.width = geometry::Length(geometry::relative(1.0f));
  column.style().size.height = geometry::Length(geometry::relative(1.0f));
  column.style().overflow.y = zuda::style::Overflow::Scroll;
  popper::append_list_entries(column, state, configured_item, window, cx.app());
  panel.child_(std::move(column));
  return panel;
}

// ---- For the skins ------------------------------------------------------------
// A skin's look of the panel and of the separators, as the menu's
// (menu_content.h): operations of a skin type S over the list's size.
template <typename S, typename Theme>
concept SelectContentGeometry = requires(const S& skin, zuda::style::StyleRefinement style, SelectSize size,
                                         const Theme& theme) {
  { skin.refine_select_content_geometry(std::move(style), size, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept SelectContentPolychromy = requires(const S& skin, zuda::style::StyleRefinement style, SelectSize size,
                                           const Theme& theme) {
  {
    skin.refine_select_content_polychromy(std::move(style), size, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept SelectSeparatorGeometry = requires(const S& skin, zuda::style::StyleRefinement style, SelectSize size,
                                           const Theme& theme) {
  {
    skin.refine_select_separator_geometry(std::move(style), size, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept SelectSeparatorPolychromy = requires(const S& skin, zuda::style::StyleRefinement style, SelectSize size,
                                             const Theme& theme) {
  {
    skin.refine_select_separator_polychromy(std::move(style), size, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

// "up", "down", "escape" and "enter" in "SelectContent".
std::vector<zuda::keymap::KeyBinding> key_bindings();
// Pushes key_bindings() into the keymap and refreshes every window.
void init(zuda::app::App& app);

}  // namespace headless::select
