#pragma once

// MenuContent<T>: the floating list of a drop-down or context menu (a
// conversation's context menu, the quick-prompt menu), over items of type
// T (MenuItem, or a skin's item with the same operations).
//
// Its state (MenuContentState<T>) is shared between the entity, the
// application kit and the skins: the entries, the highlighted index
// (`focused_ix`), the styles the skins store, the focus handle, the anchor
// and the dismissed flag.
//
// Navigation: "up" and "down" ("menu::SelectPrevious", "menu::SelectNext"
// in "MenuContent") move the highlight over the enabled items
// (popper/floating_list.h); "menu::SelectFirst" and "menu::SelectLast"
// exist without keys; the pointer over any item highlights it. Items are
// focusable (tab index 0).
//
// Closing: a click on an enabled item runs its command (on_perform), then
// emits DismissEvent; "enter" ("menu::Confirm") does the same for the
// highlighted item when it is enabled; "escape" ("menu::Cancel") and a
// click on the backdrop emit it too. The menu marks itself dismissed (for good); its next render
// draws nothing and emits DismissCompletedEvent, on which the popper root
// gives the focus back and removes it.
//
// The render borrows the state exclusively for its whole run, while it
// calls the style, top-section and free-element callbacks and renders the
// items: none of them may borrow the menu's state.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/absolute_length.h"
#include "headless/menu/menu_item.h"
#include "headless/popper/dismissable_content.h"
#include "headless/popper/floating_list.h"
#include "headless/popper/list_content_like.h"
#include "headless/popper/popper_anchor.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/util/handlers.h"
#include "xlog/xlog.h"
#include "zuda/action/action.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/scroll_handle.h"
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

namespace headless::menu {

namespace xaction {
ZUDA_ACTIONS(menu, SelectFirst, SelectLast, SelectPrevious, SelectNext, Confirm, Cancel)
}

inline constexpr std::string_view kMenuContentKeyContext = "MenuContent";

template <typename T>
struct MenuContentState;
template <typename T>
using SharedMenuContentState = zuda::util::SharedCell<MenuContentState<T>>;
// An item, a free element (`build(const MenuContentState<T>&, Window&,
// App&)`) or a separator.
template <typename T>
using MenuEntry = popper::ListEntry<T, MenuContentState<T>>;

// The fields every floating list has (popper/floating_list.h), and a scroll
// handle.
template <typename T>
struct MenuContentState : popper::ListContentState<T, MenuContentState<T>, MenuSize, MenuVariant> {
  using popper::ListContentState<T, MenuContentState<T>, MenuSize, MenuVariant>::ListContentState;

  zuda::components::ScrollHandle scroll_handle;  // not attached to the entries by the menu itself

  // The entries as the keyboard steps and "enter" see them.
  std::size_t entry_count() const { return this->entries.size(); }
  bool is_entry_enabled(std::size_t ix) const { return this->entries[ix].is_enabled(); }
  // Entry `ix`'s command, `ix` an enabled item.
  MenuItemCallback entry_command(std::size_t ix, const zuda::app::App&) const {
    return this->entries[ix].as_item()->state().on_perform;
  }

  static SharedMenuContentState<T> new_(zuda::app::App& app) {
    return zuda::util::make_shared_cell<MenuContentState>(app);
  }
};

using MenuActions = popper::ListActions<xaction::SelectFirst, xaction::SelectLast, xaction::SelectNext,
                                        xaction::SelectPrevious, xaction::Cancel, xaction::Confirm>;

// The menu's debug lines: its own under one target; its keyboard steps
// write none.
struct MenuListLog {
  static constexpr std::string_view target = "headless::components::menu::menu_content::menu_content_like";
  static constexpr popper::ListLog steps{};
};

// The menu's builders and operations over Self::state(): those every
// floating list has (popper/list_content_like.h), adding the items.
template <typename Self, typename T>
class MenuContentLike : public popper::ListContentLike<Self, T, MenuContentState<T>, MenuListLog> {
 public:
  // Appends `item`, its element id its position among all the entries.
  Self& add_menu_item_(T item) { return this->add_item_(std::move(item)); }
};

template <typename T>
class MenuContent;

// The panel: its settings, its id and key context "MenuContent", the five
// action handlers, the top section, and the "MenuEntries" column with every
// entry, each item a copy configured for this frame.
template <typename T>
zuda::components::Div render_menu_content(MenuContentState<T>& state, zuda::window::Window& window,
                                          zuda::entity::Context<MenuContent<T>>& cx);

template <typename T>
class MenuContent : public MenuContentLike<MenuContent<T>, T>,
                    public popper::DismissableContent<MenuContentState<T>> {
 public:
  static constexpr std::string_view type_name = "headless::components::menu::menu_content::MenuContent";
  static constexpr std::string_view kLogTarget = "headless::components::menu::menu_content::menu_content";

  using popper::DismissableContent<MenuContentState<T>>::DismissableContent;
  using popper::DismissableContent<MenuContentState<T>>::state;

  // Dismissed: DismissCompletedEvent and nothing drawn. Else the backdrop
  // and the panel, placed by the anchor.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<MenuContent>& cx) {
    return popper::render_floating_list(state(), kLogTarget, window, cx, [&](MenuContentState<T>& current) {
      return render_menu_content(current, window, cx);
    });
  }
};

// A menu over `state`, subscribed to its own DismissEvent.
template <typename T>
zuda::entity::Entity<MenuContent<T>> menu_content_entity(zuda::app::App& app, SharedMenuContentState<T> state) {
  return popper::dismissable_content_entity<MenuContent<T>>(app, std::move(state));
}

template <typename T>
zuda::components::Div render_menu_content(MenuContentState<T>& state, zuda::window::Window& window,
                                          zuda::entity::Context<MenuContent<T>>& cx) {
  using Content = MenuContent<T>;
  using Cx = zuda::entity::Context<Content>;
  const auto dismiss = [](Content&, std::size_t, Cx& cx) {
    cx.emit(zuda::event::DismissEvent{});
    cx.notify();
  };
  zuda::components::Div panel =
      popper::floating_list_panel(MenuActions{}, state, kMenuContentKeyContext, window, cx, dismiss);
  const zuda::entity::WeakEntity<Content> weak = cx.weak_entity();

  zuda::components::Div column = zuda::components::div();
  column.interactivity().element_id = zuda::element::ElementId("MenuEntries");
  column.style().flex_grow = 1.0f;
  column.style().overflow.y = zuda::style::Overflow::Scroll;
  popper::append_list_entries(
      column, state,
      [look = popper::list_item_look(state), weak, dismiss](T item, std::size_t i) {
        zuda::components::Interactivity& interactivity = item.interactivity();
        interactivity.focusable = true;
        interactivity.tab_index = 0;
        return popper::list_item_for_frame(std::move(item), i, look, weak, MenuListLog::steps, dismiss);
      },
      window, cx.app());
  panel.child_(std::move(column));
  return panel;
}

// ---- For the skins ------------------------------------------------------------

// Padding s0 and corner radius r2 for size 0; padding s1 and radius r3 for
// the others.
zuda::style::StyleRefinement refine_menu_content_geometry(zuda::style::StyleRefinement style, MenuSize size,
                                                          const std::array<geometry::AbsoluteLength, 2>& spacing,
                                                          const std::array<geometry::AbsoluteLength, 4>& radii);
// The top section spans the panel's horizontal padding and keeps a gap s
// below it (padding and margin): s is s0 for size 0, s1 for the others.
zuda::style::StyleRefinement refine_menu_content_top_section_geometry(
    zuda::style::StyleRefinement style, MenuSize size, const std::array<geometry::AbsoluteLength, 2>& spacing);

// A skin's look of the panel and of the separators: operations of a skin
// type S for its theme, each taking a refinement by value with the menu's
// size (all a skin reads of the menu, whatever its item type) and
// returning it refined.
template <typename S, typename Theme>
concept MenuContentGeometry = requires(const S& skin, zuda::style::StyleRefinement style, MenuSize size,
                                       const Theme& theme) {
  { skin.refine_menu_content_geometry(std::move(style), size, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept MenuContentPolychromy = requires(const S& skin, zuda::style::StyleRefinement style, MenuSize size,
                                         const Theme& theme) {
  { skin.refine_menu_content_polychromy(std::move(style), size, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept MenuSeparatorGeometry = requires(const S& skin, zuda::style::StyleRefinement style, MenuSize size,
                                         const Theme& theme) {
  { skin.refine_menu_separator_geometry(std::move(style), size, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename S, typename Theme>
concept MenuSeparatorPolychromy = requires(const S& skin, zuda::style::StyleRefinement style, MenuSize size,
                                           const Theme& theme) {
  {
    skin.refine_menu_separator_polychromy(std::move(style), size, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

// "up", "down", "escape" and "enter" in "MenuContent".
std::vector<zuda::keymap::KeyBinding> key_bindings();
// Pushes key_bindings() into the keymap and refreshes every window.
void init(zuda::app::App& app);

}  // namespace headless::menu
