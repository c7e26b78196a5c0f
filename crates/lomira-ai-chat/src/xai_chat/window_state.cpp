#include "lomira_ai_chat/xai_chat/window_state.h"

#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

using xmodels::Conversation;
using xmodels::Thread;

namespace {

template <typename T>
zuda::Entity<T> new_state(zuda::App& app, T state = {}) {
  return app.new_entity<T>([&](zuda::Context<T>&) -> T { return std::move(state); });
}

// The input's text is the transient conversation's message.
zuda::Subscription keep_message_content(zuda::App& app, const zuda::Entity<TextArea>& text_area,
                                        const zuda::Entity<TransientConversation>& conversation) {
  return app.subscribe<TextInputEvent>(
      text_area, [conversation = conversation.downgrade()](const auto&, const TextInputEvent& event, zuda::App& a) {
        const auto& changed = std::get<TextInputEvent::Changed>(event.change);
        conversation.update(a, [&](TransientConversation& transient, zuda::Context<TransientConversation>&) {
          transient.message_content = changed.text;
        });
      });
}

// Switching sections empties the input; a new conversation closes the open one.
zuda::Subscription follow_content_tab(zuda::App& app, const zuda::Entity<AIChatContentTab>& tab,
                                      const zuda::Entity<TextArea>& text_area,
                                      const zuda::Entity<Conversation>& conversation) {
  return app.on_notify_entity(tab, [tab = tab.downgrade(), text_area = text_area.downgrade(),
                                    conversation = conversation.downgrade()](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    text_area.update(a, [](TextArea& area, zuda::Context<TextArea>& cx) {
      area.set_text_(xstd::SharedString());
      cx.emit(TextInputEvent{TextInputEvent::Changed{area.text}});
    });
    const auto shown = tab.upgrade();
    if (!shown || shown->read(a).value != 1) return true;
    conversation.update(a, [&](Conversation& open, zuda::Context<Conversation>&) {
      open.id = 0;
      open.name.reset();
      open.provider_id.reset();
      open.thread_vec_entity.clear(a);
    });
    return true;
  });
}

}  // namespace

ConversationInputAnimator ConversationInputAnimator::create(zuda::App& app) {
  return ConversationInputAnimator{
      .width = new_state<Animator<ConversationInputWidthAnimatorStep>>(app),
      .top = new_state<Animator<ConversationInputSectionTopAnimatorStep>>(app),
      .border = new_state<Animator<ConversationInputSectionBorderAnimatorStep>>(app),
  };
}

AIChatWindowState AIChatWindowState::create(zuda::App& app) {
  zuda::model::VecEntity<Thread> threads(app);
  auto text_area = new_state<TextArea>(app);
  auto transient_conversation = new_state<TransientConversation>(
      app, TransientConversation{.file_path_vec_entity = zuda::model::VecEntity<std::filesystem::path>(app)});
  auto content_tab = new_state<AIChatContentTab>(app);
  auto conversation = app.new_entity<Conversation>(
      [&](zuda::Context<Conversation>&) { return Conversation{.thread_vec_entity = std::move(threads)}; });
  std::vector<zuda::Subscription> subscriptions;
  subscriptions.push_back(keep_message_content(app, text_area, transient_conversation));
  subscriptions.push_back(follow_content_tab(app, content_tab, text_area, conversation));
  return AIChatWindowState{
      .conversation_preview_vec_entity = zuda::model::VecEntity<xmodels::ConversationPreview>(app),
      .conversation_entity = std::move(conversation),
      .bookmarked_message_vec_entity = zuda::model::VecEntity<xmodels::Message>(app),
      .threads_resizable_group =
          app.new_entity<ResizableGroupState>([](zuda::Context<ResizableGroupState>&) { return ResizableGroupState{}; }),
      .transient_thread_entity = app.new_entity<xmodels::TransientThread>(
          [](zuda::Context<xmodels::TransientThread>&) { return xmodels::TransientThread{}; }),
      .transient_conversation_entity = std::move(transient_conversation),
      .toaster = new_state<Toaster>(app),
      .conversation_input_text_area = std::move(text_area),
      .conversation_input_animator = ConversationInputAnimator::create(app),
      .content_tab = std::move(content_tab),
      .message_task_manager = new_state<MessageTaskManager>(app),
      .write_lanes = chat_db::WriteLanes(app.global<xruntime::Runtime>().handle()),
      .link_sources = {},
      .subscriptions = std::move(subscriptions),
  };
}

const Thread* AIChatWindowState::thread(std::int64_t thread_id, const zuda::App& app) const {
  const Conversation& conversation = conversation_entity.read(app);
  if (conversation.id == 0) return nullptr;
  return conversation.thread_vec_entity.entity_object(app, [&](const Thread& thread) { return thread.id == thread_id; });
}

std::optional<zuda::Entity<xmodels::Message>> AIChatWindowState::message_entity(std::int64_t thread_id,
                                                                               std::int64_t message_id,
                                                                               const zuda::App& app) const {
  const Thread* found = thread(thread_id, app);
  if (found == nullptr) return std::nullopt;
  return found->message_entity(message_id, app);
}

zuda::Entity<AIChatWindowState> new_window_state(zuda::App& app) {
  auto state = AIChatWindowState::create(app);
  return app.new_entity<AIChatWindowState>(
      [&](zuda::Context<AIChatWindowState>&) -> AIChatWindowState { return std::move(state); });
}

}  // namespace lomira_ai_chat::xai_chat
