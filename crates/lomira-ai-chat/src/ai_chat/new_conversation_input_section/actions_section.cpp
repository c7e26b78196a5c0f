/*
 * Builds the controls for composing a conversation that has not started yet: toggles, reasoning
 * effort, the drawer for editing the thread, and send. The buttons keep no state of their own. A
 * click changes the transient conversation or transient thread entity and notifies, and the next
 * time a button is built it reads the new value back. Handlers run long after the builder has
 * returned, so they hold entity handles of their own and not the builder's references.
 */
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section.h"

#include <optional>
#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_transient_thread_drawer_content.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ui/components/send_button.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section {

namespace {
using lomira_ui::components::Button;
using tabler_icons::Icon;
using xai_chat::TransientConversation;
namespace input = xconversation_input;

// Makes the change first and notifies within the same update, so observers find the new value. A
// change without the notification would leave the buttons showing the old one.
template <typename T, typename F>
void change_and_notify(const zuda::Entity<T>& entity, zuda::App& app, F change) {
  entity.update(app, [&](T& value, zuda::Context<T>& cx) {
    change(value);
    cx.notify();
  });
}
}  // namespace

// Inside the lambda, input is the conversation and hides the namespace alias of the same name.
void toggle_web_search(const zuda::Entity<TransientConversation>& transient, zuda::App& app) {
  change_and_notify(transient, app, [](TransientConversation& input) {
    input.is_web_search_enabled = !input.is_web_search_enabled;
  });
}

void toggle_temporary(const zuda::Entity<TransientConversation>& transient, zuda::App& app) {
  change_and_notify(transient, app, [](TransientConversation& input) { input.is_temporary = !input.is_temporary; });
}

// Acts on the thread entity, unlike the two toggles, which change the conversation. The next value
// comes from the one stored at the moment of the click, so repeated clicks step onwards.
void cycle_reasoning_effort(const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app) {
  change_and_notify(transient_thread, app, [](xmodels::TransientThread& thread) {
    thread.reasoning_effort = input::next_reasoning_effort(thread.reasoning_effort);
  });
}

Button web_search_button(const zuda::Entity<TransientConversation>& transient, const zuda::App& app) {
  // The handler copies the entity handle because the parameter is a reference. Its own app
  // parameter, which can be changed, hides the const one used for building.
  Button button = input::xbutton("WebSearch").child(Icon::WorldSearch).on_click(
      [transient](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
        toggle_web_search(transient, app);
      });
  // A snapshot taken while building: the click handler does not touch the button, so the highlight
  // changes when the button is built again.
  button.state_mut().selected = transient.read(app).is_web_search_enabled;
  // Done before the tooltip is added, since that step moves the button away.
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button), xstd::SharedString::from_static("Web search"));
}

Button temporary_conversation_button(const zuda::Entity<TransientConversation>& transient, const zuda::App& app) {
  // One read decides both icon and tooltip, so they agree. When true, the icon is the filled ghost
  // for the present state, while the tooltip says "Disable temporary conversation", which is what
  // a click will do.
  const bool is_temporary = transient.read(app).is_temporary;
  Button button = input::xbutton("TemporaryConversationButton")
                      .child(is_temporary ? Icon::GhostFilled : Icon::Ghost)
                      .on_click([transient](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
                        toggle_temporary(transient, app);
                      });
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button),
                                  xstd::SharedString::from_static(is_temporary ? "Disable temporary conversation"
                                                                               : "Enable temporary conversation"));
}

Button reasoning_button(const zuda::Entity<xmodels::TransientThread>& transient_thread,
                        const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  // This reference is used only while building. The handler captures the entity instead and looks
  // the thread up again at the click.
  const xmodels::TransientThread& thread = transient_thread.read(app);
  Button button =
      input::xreasoning_button(thread.provider_id, thread.model_id, thread.reasoning_effort, app_state, app)
          .on_click([transient_thread](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
            cycle_reasoning_effort(transient_thread, app);
          });
  input::as_tab_stop(button.interactivity());
  return button;
}

// Takes the handles by value so that they can be moved into the closure, which makes the drawer's
// content when the popper asks for it and needs them then.
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_button(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state) {
  return input::edit_thread_drawer_root([window_state = std::move(window_state), app_state = std::move(app_state)](
                                            zuda::window::Window& window, zuda::App& app) {
    return std::optional(
        xthread::edit_thread::edit_transient_thread_drawer_content_entity(window_state, app_state, window, app));
  });
}

// The click passes both states on without looking at the composed message here; what is sent is up
// to start_conversation.
Button send_button(zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state) {
  Button button = lomira_ui::components::xsend_button().on_click(
      [window_state = std::move(window_state), app_state = std::move(app_state)](
          const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
        xai_chat::start_conversation(window_state, app_state, app);
      });
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button), xstd::SharedString::from_static("Send"));
}

zuda::components::Div top_actions_section(const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                          zuda::App& app) {
  zuda::components::Div row = zuda::components::div().w_full();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  // The temporary toggle comes first in the row. It is given just the conversation entity, while
  // the attachment section gets the whole window state.
  return std::move(row)
      .child(temporary_conversation_button(window_state.read(app).transient_conversation_entity, app))
      .child(input::attachment_section(input::kInputTabIndex, window_state, app));
}

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section
