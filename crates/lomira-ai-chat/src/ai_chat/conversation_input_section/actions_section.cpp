/*
 * Builds the controls around the conversation input: a top row with the temporary toggle and
 * attachments, and an actions row with the model select, thread editing, reasoning, prompts and
 * web search. Each builder reads the open conversation or thread from its entity and bakes what it
 * finds into a button, while the click handler keeps the handles it needs to act later. Controls
 * tied to one thread are drawn only when the open conversation has exactly one. Changes go out
 * through xai_chat operations, which receive the window state or its write lanes.
 */
#include "lomira_ai_chat/ai_chat/conversation_input_section/actions_section.h"

#include <optional>
#include <utility>
#include <vector>

#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/quick_prompt_button.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_thread_drawer_content.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ai_chat/xai_chat/settings.h"
#include "lomira_ui/components/send_button.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

namespace {
using lomira_ui::components::Button;
using tabler_icons::Icon;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;
namespace input = xconversation_input;

// The open conversation's only thread; none with two or three, or none open.
std::optional<zuda::Entity<xmodels::Thread>> single_thread(const xmodels::Conversation& conversation,
                                                           const zuda::App& app) {
  // An id of 0 means no conversation is open, whatever the thread list holds.
  if (conversation.id == 0) return std::nullopt;
  std::vector<zuda::Entity<xmodels::Thread>> threads = conversation.thread_vec_entity.entities(app);
  // Also guards front() below, which is undefined on an empty vector.
  if (threads.size() != 1) return std::nullopt;
  // The vector is local, so its one handle can be moved out instead of copied.
  return std::move(threads.front());
}
}  // namespace

// Changes the record in memory first and then passes the changed record on to be written. The
// order matters: update_thread is given whatever thread.read returns at that moment, so calling it
// first would write the old effort.
void cycle_thread_reasoning_effort(const zuda::Entity<xmodels::Thread>& thread, const WindowState& window_state,
                                   zuda::App& app) {
  thread.update(app, [](xmodels::Thread& record, zuda::Context<xmodels::Thread>& cx) {
    record.settings.reasoning_effort = input::next_reasoning_effort(record.settings.reasoning_effort);
    // Tells observers of the thread that its effort changed; the assignment alone does not
    // announce itself.
    cx.notify();
  });
  // The click does not wait for the write. If it fails, the error is logged and the new effort
  // stays in memory, as nothing here rolls it back.
  xai_chat::update_thread(thread.read(app), window_state.read(app).write_lanes, app).detach_and_log_err(app);
}

// The handler keeps the id and the state as drawn, and asks for the opposite: a button drawn with
// search on sends false. It acts on the conversation it was drawn for, even if another has been
// opened before the click.
Button web_search_button(const WindowState& window_state, const zuda::App& app) {
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  const bool enabled = conversation.is_web_search_enabled;
  Button button = input::xbutton("WebSearch").child(Icon::WorldSearch).on_click(
      [window_state, id = conversation.id, enabled](const zuda::mouse::ClickEvent&, zuda::window::Window&,
                                                    zuda::App& app) {
        xai_chat::update_conversation_is_web_search_enabled(id, !enabled, window_state, app);
      });
  // The icon is the same in both states, so this flag is what shows that search is on.
  button.state_mut().selected = enabled;
  // Must come before the return, which moves the button into the tooltip wrapper.
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button), xstd::SharedString::from_static("Web search"));
}

// Works like the web search toggle, but shows its state by icon and tooltip instead of the
// selected flag. A temporary conversation gets the filled ghost and "Disable temporary
// conversation", and a click sends false.
Button temporary_conversation_button(const WindowState& window_state, const zuda::App& app) {
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  const bool is_temporary = conversation.is_temporary;
  Button button = input::xbutton("TemporaryConversationButton")
                      .child(is_temporary ? Icon::GhostFilled : Icon::Ghost)
                      .on_click([window_state, id = conversation.id, is_temporary](
                                    const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
                        xai_chat::update_conversation_is_temporary(id, !is_temporary, window_state, app);
                      });
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button),
                                  xstd::SharedString::from_static(is_temporary ? "Disable temporary conversation"
                                                                               : "Enable temporary conversation"));
}

// The record is read only to draw the button. The handler keeps the thread entity and looks up the
// effort when clicked, so two quick clicks advance two steps even if no redraw happens between
// them.
Button reasoning_button(const zuda::Entity<xmodels::Thread>& thread, const WindowState& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  const xmodels::Thread& record = thread.read(app);
  Button button =
      input::xreasoning_button(record.settings.provider_id, record.settings.model_id,
                               record.settings.reasoning_effort, app_state, app)
          .on_click([thread, window_state](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
            cycle_thread_reasoning_effort(thread, window_state, app);
          });
  input::as_tab_stop(button.interactivity());
  return button;
}

// Captures the text area's handle, not its text, so what is sent does not depend on what was typed
// when the button was built.
Button send_button(zuda::Entity<headless::text_area::TextArea> text_area, WindowState window_state,
                   zuda::Entity<chat_app::AppState> app_state) {
  Button button = lomira_ui::components::xsend_button().on_click(
      [text_area = std::move(text_area), window_state = std::move(window_state), app_state = std::move(app_state)](
          const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
        xai_chat::send_conversation_message(text_area, window_state, app_state, app);
      });
  input::as_tab_stop(button.interactivity());
  return input::with_text_tooltip(std::move(button), xstd::SharedString::from_static("Send"));
}

// Needs a mutable app, unlike the single buttons, because the attachment section is built with it.
zuda::components::Div top_actions_section(const WindowState& window_state, zuda::App& app) {
  zuda::components::Div row = zuda::components::div().w_full();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  return std::move(row)
      .child(temporary_conversation_button(window_state, app))
      .child(input::attachment_section(input::kInputTabIndex, window_state, app));
}

// Keeps the thread's id and not its entity; the content is built when the drawer asks for it. The
// handles are passed on as copies, so the same callback can serve another opening.
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_button(
    std::int64_t thread_id, WindowState window_state, zuda::Entity<chat_app::AppState> app_state) {
  return input::edit_thread_drawer_root([thread_id, window_state = std::move(window_state),
                                         app_state = std::move(app_state)](zuda::window::Window& window,
                                                                            zuda::App& app) {
    return xthread::edit_thread::open_conversation_thread_drawer_content_entity(thread_id, window_state, app_state,
                                                                               window, app);
  });
}

// Lays out the thread controls first, then the prompt and web search buttons, which are present
// with any number of threads. A conversation with two threads therefore gets just the last two,
// since there is no single thread for the others to act on.
zuda::components::Div actions_section(const zuda::Entity<ProviderModelSelect>& provider_model_select,
                                      const zuda::Entity<headless::text_area::TextArea>& text_area,
                                      const WindowState& window_state,
                                      const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  zuda::components::Div row = zuda::components::div().stack_h();
  row.style().gap.width = row.style().gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  if (const auto thread = single_thread(conversation, app)) {
    const std::int64_t thread_id = thread->read(app).id;
    // The select is an entity that outlives this row, so it may still hold the id of an earlier
    // thread. It has to be given the current one before it renders, because its render looks the
    // thread up by this id.
    provider_model_select.update(app, [&](ProviderModelSelect& select, zuda::Context<ProviderModelSelect>&) {
      select.thread_id = thread_id;
    });
    row.child_(provider_model_select);
    row.child_(edit_thread_button(thread_id, window_state, app_state));
    row.child_(reasoning_button(*thread, window_state, app_state, app));
  }
  return std::move(row)
      .child(input::quick_prompt_button(app_state.read(app).prompt_vec_entity, text_area))
      .child(web_search_button(window_state, app));
}

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
