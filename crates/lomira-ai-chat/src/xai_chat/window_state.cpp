#include "lomira_ai_chat/xai_chat/window_state.h"

#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

using xmodels::Conversation;
using xmodels::Thread;

AIChatWindowState AIChatWindowState::create(zuda::App& app) {
  zuda::entity::VecEntity<Thread> threads(app);
  return AIChatWindowState{
      .conversation_preview_vec_entity = zuda::entity::VecEntity<xmodels::ConversationPreview>(app),
      .conversation_entity = app.new_entity<Conversation>([&](zuda::Context<Conversation>&) {
        return Conversation{.thread_vec_entity = std::move(threads)};
      }),
      .bookmarked_message_vec_entity = zuda::entity::VecEntity<xmodels::Message>(app),
      .threads_resizable_group =
          app.new_entity<ResizableGroupState>([](zuda::Context<ResizableGroupState>&) { return ResizableGroupState{}; }),
      .transient_thread_entity = app.new_entity<xmodels::TransientThread>(
          [](zuda::Context<xmodels::TransientThread>&) { return xmodels::TransientThread{}; }),
      .write_lanes = xdb::WriteLanes(app.global<xruntime::Runtime>().handle()),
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
