/*
 * Draws one conversation in the preview list as a button with a context menu for starring,
 * renaming and deleting. Pin and temporary marks come from the live list entry, while the name
 * comes from the preview passed in. The menu is built when the popper asks for it, and its items
 * act by conversation id. Each item dismisses the menu before it starts its operation or returns
 * its drawer or dialog.
 */
#include "lomira_ai_chat/ai_chat/conversation_preview_button.h"

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "button_roles.h"
#include "geometry/rems.h"
#include "headless/menu/menu_item.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ai_chat/ai_chat/xconversation/delete_conversation_dialog_content.h"
#include "lomira_ai_chat/ai_chat/xconversation/edit_conversation_drawer_content.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/menu.h"
#include "lomira_ui/components/popper_root.h"
#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/event/dismiss.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using headless::menu::MenuItemState;
using lomira_ui::components::Button;
using xmodels::ConversationPreview;
using zuda::App;
using zuda::window::Window;
using ContextMenu = lomira_ui::components::MenuContent<headless::menu::MenuItem>;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::string_view kConversationPreviewButtonLogTarget = "lomira_ai_chat::ai_chat::conversation_preview_button";

// Asks for closing by emitting a dismiss event, leaving the actual removal to whoever listens. The
// result is dropped because a menu that is already gone needs no closing.
void close_menu(const zuda::WeakEntity<ContextMenu>& menu, App& app) {
  (void)menu.update(app, [](ContextMenu&, zuda::Context<ContextMenu>& cx) { cx.emit(zuda::event::DismissEvent{}); });
}

// The kit's look for a behaviour-only item: the item as it stands this
// frame, drawn by the kit (which must not call back here).
lomira_ui::components::MenuItem kit_item(const MenuItemState& state) {
  MenuItemState copy = state;
  // The items below draw themselves through on_render, which calls this function. Left in the
  // copy, the callback would be run again by the kit's item and recurse without end.
  copy.on_render = nullptr;
  return lomira_ui::components::menu_item_from_state(std::move(copy));
}

// Keeps the bare pointer and wraps it as static text, so label must outlive the item; pass string
// literals.
headless::menu::MenuItem labelled_item(const char* label) {
  return headless::menu::menu_item().on_children([label](const MenuItemState&, Window&, App&) {
    std::vector<zuda::element::AnyElement> children;
    children.push_back(zuda::element::into_any_element(xstd::SharedString::from_static(label)));
    return children;
  });
}

// The label tells which way the change will go, but the handler passes only the id, not the wanted
// value. The menu is dismissed first, so it does not stay open with the old label.
headless::menu::MenuItem star_item(const zuda::WeakEntity<ContextMenu>& menu, std::int64_t id, bool is_pinned,
                                   const WindowState& state) {
  return labelled_item(is_pinned ? "Unstar" : "Star")
      .on_perform([menu, id, state](Window&, App& app) {
        close_menu(menu, app);
        xai_chat::change_conversation_is_pinned(id, state, app);
      })
      .on_render([](const MenuItemState& item, Window&, App&) { return kit_item(item); });
}

// Has no on_perform: the drawn item is itself the trigger of a drawer. Opening the drawer builds
// its content, and that is the moment the menu is dismissed.
headless::menu::MenuItem rename_item(const zuda::WeakEntity<ContextMenu>& menu, std::int64_t id,
                                     const WindowState& state) {
  return labelled_item("Rename").on_render([menu, id, state](const MenuItemState& item, Window&, App&) {
    return lomira_ui::components::drawer_root("EditConversationDrawerRoot")
        .set_popper_trigger(kit_item(item))
        .on_popper_content([menu, id, state](Window& window, App& app) {
          close_menu(menu, app);
          return std::optional(xconversation::edit_conversation_drawer_content_entity(id, state, window, app));
        });
  });
}

headless::menu::MenuItem delete_item(const zuda::WeakEntity<ContextMenu>& menu, std::int64_t id,
                                     const WindowState& state) {
  headless::menu::MenuItem item = labelled_item("Delete");
  // Set on the item's own state before the move, so it is part of what kit_item copies when the
  // item is drawn.
  item.state_mut().color_variant = kDanger;
  // Follows the rename item's pattern with a dialog in place of the drawer. Choosing the item only
  // opens the dialog; nothing is deleted here.
  return std::move(item).on_render([menu, id, state](const MenuItemState& item, Window&, App&) {
    return lomira_ui::components::dialog_root("DeleteConversationDialogRoot")
        .set_popper_trigger(kit_item(item))
        .on_popper_content([menu, id, state](Window&, App& app) {
          XLOG_DEBUG_T(kConversationPreviewButtonLogTarget, "conversation_id={}", id);
          close_menu(menu, app);
          return std::optional(xconversation::delete_conversation_dialog_content_entity(id, state, app));
        });
  });
}

// The items are stored in the menu, so they get a weak handle to it. With a strong one, menu and
// items would keep each other alive after closing.
zuda::Entity<ContextMenu> context_menu(std::int64_t id, bool is_pinned, const WindowState& state, App& app) {
  zuda::Entity<ContextMenu> menu = lomira_ui::components::menu_content_entity<headless::menu::MenuItem>(app);
  const zuda::WeakEntity<ContextMenu> weak = menu.downgrade();
  menu.update(app, [&](ContextMenu& content, zuda::Context<ContextMenu>&) {
    {
      // The inner block ends this mutable borrow before the calls that follow work on the same
      // content.
      auto shared = content.state()->borrow_mut();
      shared->variant.value = 1;
      shared->color_variant = 0;
    }
    // Through the callback: the skin replaces the stored style at every render.
    content.on_style_([](zuda::style::StyleRefinement& style) {
      style.min_size.width = geometry::Length(geometry::Rems(8.0f));
    });
    // Items appear in the order they are added.
    content.add_menu_item_(star_item(weak, id, is_pinned, state));
    content.add_menu_item_(rename_item(weak, id, state));
    content.add_menu_item_(delete_item(weak, id, state));
  });
  return menu;
}

}  // namespace

// Takes the click action from the caller and adds the right-hand marks, tooltip and menu around
// it.
zuda::element::AnyElement conversation_preview_button(const ConversationPreview& preview,
                                                      zuda::components::Icon provider_icon, const WindowState& state,
                                                      ConversationPreviewClick on_click, App& app) {
  const xai_chat::AIChatWindowState& window = state.read(app);
  // The preview passed in may be older than the list, so the flags are read from the entry with
  // the same id. If there is none, or a flag is unset, it counts as false.
  const ConversationPreview* live = window.conversation_preview_vec_entity.entity_object(
      app, [&](const ConversationPreview& entry) { return entry.id == preview.id; });
  const bool is_pinned = live && live->is_pinned.value_or(false);
  const bool is_temporary = live && live->is_temporary.value_or(false);
  const xmodels::Conversation& open = window.conversation_entity.read(app);
  XLOG_DEBUG_T(kConversationPreviewButtonLogTarget, "conversation_id={}, conversation={:?}", preview.id, open);

  Button button = lomira_ui::components::button_stateful(zuda::element::ElementId(static_cast<std::size_t>(preview.id)))
                      .set_button_variant(headless::button::ButtonVariant::Bare)
                      .on_click(std::move(on_click));
  // Shows the full name, which the label may cut off. An unnamed conversation reads "Untitled" and
  // gets no tooltip.
  if (preview.name) {
    button = std::move(button).tooltip([name = *preview.name](Window&, App& app) {
      return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(name, app));
    });
  }
  zuda::style::StyleRefinement& style = button.state_mut().style;
  style.justify_content = xlayout::AlignContent::FlexStart;
  style.overflow.x = style.overflow.y = zuda::style::Overflow::Hidden;
  // The check against 0 keeps an entry from looking selected when no conversation is open.
  button.state_mut().selected = open.id != 0 && open.id == preview.id;

  zuda::components::Div label = zuda::components::div().truncate();
  // The label takes the free width, which keeps the provider icon at the start and pushes the mark
  // to the end.
  label.style().flex_grow = 1.0f;
  label = std::move(label).child(preview.name.value_or(xstd::SharedString::from_static("Untitled")));
  button = std::move(button).child(std::move(provider_icon)).child(std::move(label));
  // At most one mark is shown: a conversation that is both temporary and pinned gets the ghost,
  // not the star.
  if (is_temporary) {
    button = std::move(button).child(tabler_icons::Icon::GhostFilled);
  } else if (is_pinned) {
    button = std::move(button).child(tabler_icons::Icon::StarFilled);
  }

  return zuda::element::into_any_element(
      // One root per entry: siblings sharing an id would share its anchor.
      lomira_ui::components::context_menu_root(fmt::format("ConversationPreviewButton-{}", preview.id))
          .set_popper_trigger(std::move(button))
          .on_popper_content([id = preview.id, is_pinned, state](Window&, App& app) {
            // Runs when the menu is opened, but with the pin state of the last draw, so its label
            // agrees with the star on the button.
            return std::optional(context_menu(id, is_pinned, state, app));
          }));
}

}  // namespace lomira_ai_chat::ai_chat
