/*
 * Builds the state behind one chat window and finds threads and messages in it.
 * AIChatWindowState::new_ creates the entities, ties them together with three observers and moves
 * everything into the returned state. From then on control runs through notifications:
 * show_section changes the section and notifies, upon which one observer empties the input and
 * another may close the open conversation, while edits of the input are carried into the transient
 * conversation. A conversation id of 0 means that none is open, and the lookups rely on it.
 */
#include "lomira_ai_chat/xai_chat/window_state.h"

#include <filesystem>
#include <string_view>
#include <utility>
#include <variant>

#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

using xmodels::Conversation;
using xmodels::Thread;

namespace {

using headless::text_input::TextInputEvent;
using TextArea = headless::text_area::TextArea;

constexpr std::string_view kWindowStateLogTarget = "lomira_ai_chat::ai_chat::ai_chat_window::ai_chat_window_state";
// In pixels, used when the configuration holds no sidebar width.
constexpr float kDefaultSidebarWidth = 300.0f;

// Wraps a plain value in an entity. Called without a state, it starts from T's default value.
template <typename T>
zuda::Entity<T> new_state(zuda::App& app, T state = {}) {
  // The builder moves the state out of the parameter, so it can deliver it only once.
  return app.new_entity<T>([&](zuda::Context<T>&) -> T { return std::move(state); });
}

zuda::Entity<headless::resizable::ResizableGroup> new_resizable_group(std::string_view name, zuda::App& app) {
  return app.new_entity<headless::resizable::ResizableGroup>([&](auto& cx) {
    return headless::resizable::ResizableGroup(xstd::SharedString(name), cx);
  });
}

// Observer 1: a section change, to any value, empties the input.
zuda::Subscription clear_input_on_section_change(zuda::App& app, const zuda::Entity<AIChatContentTab>& tab,
                                                 const zuda::Entity<TextArea>& text_area) {
  // The closure holds a weak handle, so the observer does not keep the text area alive.
  return app.on_notify_entity(tab, [text_area = text_area.downgrade()](zuda::AppManager& manager) {
    text_area.update(manager.app(), [](TextArea& area, zuda::Context<TextArea>& cx) {
      area.set_text_notify_(xstd::SharedString(), cx);
    });
    return true;
  });
}

// Observer 2: the input's text is the transient conversation's message.
zuda::Subscription keep_message_content(zuda::App& app, const zuda::Entity<TextArea>& text_area,
                                        const zuda::Entity<TransientConversation>& conversation) {
  return app.subscribe<TextInputEvent>(
      text_area, [conversation = conversation.downgrade()](const auto&, const TextInputEvent& event, zuda::App& a) {
        // The event is a variant; anything other than a text change leaves the stored message as
        // it is.
        const auto* changed = std::get_if<TextInputEvent::Changed>(&event.value);
        if (changed == nullptr) return;
        XLOG_TRACE_T(kWindowStateLogTarget, "text={}", xstd::truncate_text(changed->text, xstd::kLogPreviewLimit));
        conversation.update(a, [&](TransientConversation& transient, zuda::Context<TransientConversation>&) {
          transient.message_content = changed->text;
        });
      });
}

// Observer 3: showing a new conversation closes the open one.
zuda::Subscription close_conversation_on_new(zuda::App& app, const zuda::Entity<AIChatContentTab>& tab,
                                             const zuda::Entity<Conversation>& conversation) {
  return app.on_notify_entity(tab, [tab = tab.downgrade(), conversation = conversation.downgrade()](
                                       zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto shown = tab.upgrade();
    // Nothing is closed when the tab is gone or shows another section: a value of 2 returns here,
    // a value of 1 goes on.
    if (!shown || shown->read(a).value != 1) return true;
    conversation.update(a, [&](Conversation& open, zuda::Context<Conversation>&) {
      // An id of 0 marks the conversation as not open, and thread() then finds nothing. The entity
      // itself stays and is reused, so handles to it remain valid.
      open.id = 0;
      open.name.reset();
      open.provider_id.reset();
      // The threads live in entities of their own, so they are cleared through the app and not by
      // assigning a field.
      open.thread_vec_entity.clear(a);
    });
    return true;
  });
}

}  // namespace

// The entities are made as locals first, because several of them are handed to one another or to
// the observers before they are moved into the state.
AIChatWindowState AIChatWindowState::new_(const zuda::Entity<chat_app::AppConfigState>& config,
                                          zuda::Window& window, zuda::Context<AIChatWindowState>& cx) {
  zuda::App& app = cx.app();
  // Read once, when the window's state is built: a configured width of 240 gives 240 px, none
  // gives 300 px.
  const geometry::Pixels width =
      geometry::px(config.read(app).ai_chat_sidebar_width.value_or(kDefaultSidebarWidth));

  auto message_task_manager = new_state<MessageTaskManager>(app);
  zuda::model::VecEntity<std::filesystem::path> attachments(app);
  auto transient_conversation =
      new_state<TransientConversation>(app, TransientConversation{.file_path_vec_entity = std::move(attachments)});
  zuda::model::VecEntity<xmodels::ConversationPreview> previews(app);
  zuda::model::VecEntity<xmodels::Message> bookmarks(app);
  auto text_area = headless::text_area::text_area_entity(window, app);
  zuda::model::VecEntity<Thread> threads(app);
  auto conversation = new_state<Conversation>(app, Conversation{.thread_vec_entity = std::move(threads)});
  // The state will own the animator, so the animator gets only a weak handle back; a strong one
  // would make a cycle that keeps both alive. The state is still being built here.
  auto animator = ConversationInputAnimator::new_(cx.weak_entity(), app);
  auto content_tab = new_state<AIChatContentTab>(app);
  auto transient_thread = new_state<xmodels::TransientThread>(app);
  auto sidebar_width = new_state<geometry::Pixels>(app, width);
  // The animator works on the same width entity that the state keeps, so both see one value.
  auto sidebar_animator = lomira_ui::xsidebar::sidebar_animator_entity(sidebar_width, app);
  auto app_window_group = new_resizable_group("AppWindowResizableGroup", app);
  auto threads_group = new_resizable_group("ThreadsSectionResizableGroup", app);
  // One value serves both the toaster and the state's own field, so the two cannot differ.
  const geometry::Pixels title_bar_height = geometry::px(48.0f);
  auto toaster = lomira_ui::components::toaster_entity(app, title_bar_height);

  // The subscriptions are stored in the state and so share its lifetime. They have to be made
  // before the return below, which moves the entities out of these locals.
  std::vector<zuda::Subscription> subscriptions;
  subscriptions.push_back(clear_input_on_section_change(app, content_tab, text_area));
  subscriptions.push_back(keep_message_content(app, text_area, transient_conversation));
  subscriptions.push_back(close_conversation_on_new(app, content_tab, conversation));

  // The write lanes take their handle from the global Runtime, so that global has to be set before
  // a window state is built.
  return AIChatWindowState{
      .conversation_preview_vec_entity = std::move(previews),
      .conversation_entity = std::move(conversation),
      .bookmarked_message_vec_entity = std::move(bookmarks),
      .app_window_resizable_group = std::move(app_window_group),
      .threads_resizable_group = std::move(threads_group),
      .sidebar_width = std::move(sidebar_width),
      .sidebar_animator = std::move(sidebar_animator),
      .transient_thread_entity = std::move(transient_thread),
      .transient_conversation_entity = std::move(transient_conversation),
      .toaster = std::move(toaster),
      .conversation_input_text_area = std::move(text_area),
      .conversation_input_animator = std::move(animator),
      .content_tab = std::move(content_tab),
      .message_task_manager = std::move(message_task_manager),
      .write_lanes = chat_db::WriteLanes(app.global<xruntime::Runtime>().handle()),
      .link_sources = {},
      .title_bar_height = title_bar_height,
      .subscriptions = std::move(subscriptions),
  };
}

// Gives null when no conversation is open or no thread has the id. The pointer is borrowed from
// the app's data, so use it at once and do not keep it across updates.
const Thread* AIChatWindowState::thread(std::int64_t thread_id, const zuda::App& app) const {
  const Conversation& conversation = conversation_entity.read(app);
  if (conversation.id == 0) return nullptr;
  return conversation.thread_vec_entity.entity_object(app, [&](const Thread& thread) { return thread.id == thread_id; });
}

// Searches the given thread only: a message id that belongs to another thread gives null, as does
// an unknown thread.
const xmodels::Message* AIChatWindowState::message(std::int64_t thread_id, std::int64_t message_id,
                                                   const zuda::App& app) const {
  const Thread* found = thread(thread_id, app);
  if (found == nullptr) return nullptr;
  return found->message_vec_entity.entity_object(
      app, [&](const xmodels::Message& message) { return message.id == message_id; });
}

// The same search as message(), but it gives a handle, which can be kept and updated where the
// borrowed pointer cannot.
std::optional<zuda::Entity<xmodels::Message>> AIChatWindowState::message_entity(std::int64_t thread_id,
                                                                               std::int64_t message_id,
                                                                               const zuda::App& app) const {
  const Thread* found = thread(thread_id, app);
  if (found == nullptr) return std::nullopt;
  return found->message_entity(message_id, app);
}

// Both lists are emptied together, so that no size is left behind for a panel that is no longer
// recorded.
void clear_panel_records(headless::resizable::ResizableGroup& group) {
  group.state_mut().panels.clear();
  group.state_mut().sizes.clear();
}

// The state is built inside the entity's builder because new_ needs the entity's own context to
// obtain a weak handle to it.
zuda::Entity<AIChatWindowState> new_window_state(const zuda::Entity<chat_app::AppConfigState>& config,
                                                 zuda::Window& window, zuda::App& app) {
  return app.new_entity<AIChatWindowState>(
      [&](zuda::Context<AIChatWindowState>& cx) { return AIChatWindowState::new_(config, window, cx); });
}

// Sections must be changed through here, since the observers run on the notification and not on
// the assignment. With conversation 7 open, a value of 1 empties the input and sets the
// conversation's id to 0. Showing the section already shown notifies as well.
void show_section(const zuda::Entity<AIChatContentTab>& tab, std::uint8_t value, zuda::App& app) {
  tab.update(app, [value](AIChatContentTab& shown, zuda::Context<AIChatContentTab>& cx) {
    shown.value = value;
    cx.notify();
  });
}

}  // namespace lomira_ai_chat::xai_chat
