/*
 * Lays out the chat window's title bar: the sidebar button, the new-conversation button and the
 * title on the left, the actions on the right. Rendering looks at the open conversation and the
 * content tab to choose the conversation's buttons, and gives each the ids and entity handles it
 * needs. The click handlers keep copies of these and work on the state as it is at the click.
 * `start_new_conversation` serves both the button here and the window's own key action.
 */
#include "lomira_ai_chat/ai_chat/ai_chat_title_bar/ai_chat_title_bar.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "button_roles.h"
#include "geometry/rems.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ai_chat/ai_chat/xconversation/delete_conversation_dialog_content.h"
#include "lomira_ai_chat/ai_chat/xmessage/message_bookmark_drawer_content.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ai_chat/xai_chat/create_conversation.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtitle_bar/xbutton.h"
#include "tabler_icons/icon_element.h"
#include "title_bar/title_bar.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::ai_chat_title_bar {
namespace {

using lomira_ui::components::Button;
using tabler_icons::Icon;
using zuda::App;
using zuda::components::Div;
using zuda::components::div;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

// The number of threads at which the new-thread button is disabled. The limit is applied to the
// button, and the call that creates a thread is not told of it.
constexpr std::size_t kMaxThreads = 3;

geometry::DefiniteLength rems(float value) { return geometry::DefiniteLength(geometry::AbsoluteLength(geometry::Rems(value))); }

// Every button of the bar is a tab stop, in the first place of the order.
Button tab_stop(Button button) {
  zuda::components::Interactivity& interactivity = button.interactivity();
  interactivity.focusable = true;
  interactivity.tab_stop = true;
  interactivity.tab_index = 0;
  return button;
}

// A title-bar button with a text tooltip.
Button bar_button(const char* id, Icon icon, xstd::SharedString tooltip) {
  return tab_stop(lomira_ui::xtitle_bar::xbutton(zuda::element::ElementId(xstd::SharedString::from_static(id)))
                      .child(icon)
                      .tooltip([tooltip = std::move(tooltip)](Window&, App& app) {
                        // The tooltip's entity is made when the callback runs, not along with the
                        // button, so the callback owns its text.
                        return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(tooltip, app));
                      }));
}

Button new_conversation_button(const WindowState& state) {
  return bar_button("NewConversation", Icon::SquareRoundedPlus, xstd::SharedString::from_static("New conversation"))
      .on_click([state](const zuda::mouse::ClickEvent&, Window&, App& app) { start_new_conversation(state, app); });
}

// The first enabled model on offer, in the pickers' order; none without one.
struct ProviderModelIds {
  // Both ids are set or both are empty, since they come from a single entry of the list or from
  // none.
  std::optional<xstd::SharedString> provider_id;
  std::optional<xstd::SharedString> model_id;
};

// Walks the list in its stored order and stops at the first model that is enabled. With a disabled
// first entry and two enabled ones after it, the second entry's ids are returned. Only the model's
// own flag is checked here.
ProviderModelIds first_enabled_model(const chat_app::AppState& app_state, const App& app) {
  for (const ai::provider::ProviderModel& provider_model : *app_state.provider_model_vec_entity.read(app)) {
    if (provider_model.model().is_enabled()) {
      return {provider_model.provider().id(), provider_model.model().id()};
    }
  }
  return {};
}

// The model is chosen while the bar is rendered and captured with the click handler. A change in
// the enabled models therefore reaches this button at the next render, not at the click.
Button create_thread_button(std::int64_t conversation_id, std::size_t thread_count, const WindowState& state,
                            const chat_app::AppState& app_state, const App& app) {
  Button button =
      bar_button("CreateThread", Icon::MessagePlus, xstd::SharedString::from_static("New thread"))
          .on_click([conversation_id, ids = first_enabled_model(app_state, app), state](const zuda::mouse::ClickEvent&,
                                                                                        Window&, App& app) {
            // Keeps the click from going on to the handlers of the elements around the button.
            app.stop_propagation();
            xai_chat::create_thread(state, conversation_id, ids.provider_id, ids.model_id, app).detach_and_log_err(app);
          });
  // `render` makes this button only for an id other than 0, so there the thread count decides: 2
  // threads leave it enabled, 3 disable it.
  button.state_mut().disabled = conversation_id == 0 || thread_count >= kMaxThreads;
  return button;
}

// The counterpart of `create_thread_button` for the new-conversation page. It looks the same, but
// there is no conversation yet to add a thread to, so it takes no id and has no thread limit.
Button create_conversation_and_threads_button(const WindowState& state) {
  return bar_button("CreateConversationAndThreads", Icon::MessagePlus, xstd::SharedString::from_static("New thread"))
      .on_click([state](const zuda::mouse::ClickEvent&, Window&, App& app) {
        app.stop_propagation();
        xai_chat::create_conversation_and_threads_button_click(state, app).detach_and_log_err(app);
      });
}

// The button deletes nothing itself. It is the trigger of a dialog whose content is built for the
// id captured here, which is the conversation open at the time of the render.
zuda::element::AnyElement delete_conversation_button(std::int64_t conversation_id, const WindowState& state) {
  Button trigger = bar_button("DeleteConversation", Icon::Trash, xstd::SharedString::from_static("Delete conversation"))
                       .set_color_variant(kDanger)
                       .on_style([](zuda::style::StyleRefinement& style) { style.margin.right = rems(0.5f); });
  return zuda::element::into_any_element(
      lomira_ui::components::dialog_root("DeleteConversation")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([conversation_id, state](Window&, App& app) {
            return std::optional(xconversation::delete_conversation_dialog_content_entity(conversation_id, state, app));
          }));
}

// Disabled and alone without bookmarks; otherwise it opens the bookmarks
// drawer.
zuda::element::AnyElement message_bookmark_button(const WindowState& state, const App& app) {
  const std::size_t count = state.read(app).bookmarked_message_vec_entity.entity().read(app).entities.size();
  Button button = bar_button("MessageBookmarkButton", Icon::Bookmark, xstd::SharedString(bookmark_tooltip_text(count)));
  if (count == 0) {
    button.state_mut().disabled = true;
    return zuda::element::into_any_element(std::move(button));
  }
  // The drawer takes the button as its trigger, so the button has no click handler of its own. The
  // content entity is made in the callback, not at each render of the bar.
  return zuda::element::into_any_element(
      lomira_ui::components::drawer_root("MessageBookmarkButtonDrawerRoot")
          .set_popper_trigger(std::move(button))
          .on_popper_content([state](Window&, App& app) {
            return std::optional(xmessage::message_bookmark_drawer_content_entity(state, app));
          }));
}

Button settings_button(const zuda::Entity<chat_app::AppState>& app_state) {
  return bar_button("Settings", Icon::Settings, xstd::SharedString::from_static("Settings"))
      .on_click([app_state](const zuda::mouse::ClickEvent&, Window&, App& app) {
        settings::new_settings_window(app_state, app);
      });
}

Div group() {
  Div row = div().stack_h();
  row.style().gap.width = row.style().gap.height = rems(0.5f);
  return row;
}

Div title() {
  Div box = div();
  box.style().padding.left = box.style().padding.right = rems(1.0f);
  // The text style is optional and not yet set on a new box; `emplace` creates it and returns the
  // reference that the settings below write to.
  zuda::style::TextStyleRefinement& text = box.style().text.emplace();
  text.font_size = geometry::AbsoluteLength(geometry::Rems(1.125f));
  text.font_weight = zuda::font::FontWeight{500.0f};
  // Keeps the title on one line when the window gets narrow.
  text.white_space = zuda::style::WhiteSpace::Nowrap;
  return std::move(box).child("Lomira AI Chat");
}

}  // namespace

void start_new_conversation(const WindowState& state, App& app) {
  // The deletion comes before the state is read, so `window` shows what the deletion left. The
  // animator and the tab handle are then copied, because the calls after them take the app
  // mutably.
  xai_chat::delete_temporary_conversations(state, app);
  const xai_chat::AIChatWindowState& window = state.read(app);
  const xai_chat::ConversationInputAnimator animator = window.conversation_input_animator;
  const auto content_tab = window.content_tab;
  animator.reset(app);
  // A new conversation has no threads to wait for, so the tab switches at once, unlike in
  // `open_conversation` of the sidebar.
  xai_chat::show_section(content_tab, xai_chat::AIChatContentTab::NewConversation, app);
}

// Zero and one have their own wording; from two on the number is filled in, so 4 gives "4
// bookmarked messages".
std::string bookmark_tooltip_text(std::size_t count) {
  if (count == 0) return "No bookmarked messages";
  if (count == 1) return "1 bookmarked message";
  return fmt::format("{} bookmarked messages", count);
}

zuda::element::AnyElement AIChatTitleBar::render(Window&, zuda::Context<AIChatTitleBar>& cx) {
  App& app = cx.app();
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
  const xai_chat::AIChatWindowState& window = state.read(app);
  const chat_app::AppState& shared = app_state.read(app);
  const xmodels::Conversation& open = window.conversation_entity.read(app);
  // Read whichever conversation is open: showing the new-conversation page
  // closes the open one without notifying it, so the tab's notification is
  // what renders the bar again.
  const std::uint8_t tab = window.content_tab.read(app).value;

  Div left = group()
                 .child(tab_stop(lomira_ui::xtitle_bar::sidebar_button(window.sidebar_animator)))
                 .child(new_conversation_button(state))
                 .child(title());
  Div right = group();
  // An open conversation takes precedence over the tab: with id 7 the bar offers a new thread and
  // the deletion, whatever the tab says. With id 0 the new-conversation page gets the button that
  // creates both, and any other tab gets neither.
  if (open.id != 0) {
    const std::size_t threads = open.thread_vec_entity.entity().read(app).entities.size();
    right = std::move(right)
                .child(create_thread_button(open.id, threads, state, shared, app))
                .child(delete_conversation_button(open.id, state));
  } else if (tab == xai_chat::AIChatContentTab::NewConversation) {
    right = std::move(right).child(create_conversation_and_threads_button(state));
  }
  // These come after the conversation's own buttons and are there in each of the cases above.
  right = std::move(right)
              .child(message_bookmark_button(state, app))
              .child(tab_stop(lomira_ui::xtitle_bar::binary_theme_mode_button(shared.theme_state_entity, app)))
              .child(settings_button(app_state));

  Div row = div().stack_h().w_full();
  // With two children, this pushes the left group to one end and the right group to the other. It
  // needs the row's full width, or there would be no spare room to put between them.
  row.style().justify_content = xlayout::AlignContent::SpaceBetween;
  row.style().padding.left = row.style().padding.right = rems(1.0f);
  row = std::move(row).child(std::move(left)).child(std::move(right));

  title_bar::TitleBar bar = title_bar::title_bar().bg(theme.title_bar_bg()).shadow_xs();
  zuda::style::StyleRefinement& style = bar.style();
  // `AIChatWindow::render` gives the same height to the box that holds the cached bar, so both
  // must keep reading it from the window state.
  style.size.height = geometry::Length(window.title_bar_height);
  style.border_widths.bottom = geometry::AbsoluteLength(geometry::px(1.0f));
  style.border_color = theme.border_color();
  return zuda::element::into_any_element(std::move(bar).child(std::move(row)));
}

}  // namespace lomira_ai_chat::ai_chat::ai_chat_title_bar
