#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"

#include <string_view>
#include <utility>

#include "lomira_ai_chat/xai_chat/settings.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

namespace {
constexpr std::string_view kTarget = "lomira_ai_chat::ai_chat::conversation_input_section::provider_model_select";
}  // namespace

void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id, std::int64_t thread_id,
                           const zuda::Entity<xai_chat::AIChatWindowState>& window_state, zuda::App& app) {
  const xai_chat::AIChatWindowState& window = window_state.read(app);
  const auto conversation = window.conversation_entity;
  const std::int64_t conversation_id = conversation.read(app).id;

  const auto& previews = window.conversation_preview_vec_entity;
  if (const auto preview = previews.entity(app, [&](const auto& entry) { return entry.id == conversation_id; })) {
    preview->update(app, [&](xmodels::ConversationPreview& entry, auto&) { entry.provider_id = provider_id; });
    app.notify_entity(previews.entity().entity_id());
  }
  xai_chat::update_conversation_provider_id(conversation_id, provider_id, window.write_lanes, app)
      .detach_and_log_err(app);

  conversation.update(app, [&](xmodels::Conversation& open, auto&) { open.provider_id = provider_id; });
  const auto thread = conversation.read(app).thread_vec_entity.entity(
      app, [&](const xmodels::Thread& candidate) { return candidate.id == thread_id; });
  if (!thread) return;
  XLOG_DEBUG_T(kTarget, "thread_id={}, model_id={}, provider_id={}", thread_id, model_id, provider_id);
  thread->update(app, [&](xmodels::Thread& chosen, auto&) {
    chosen.provider_id = provider_id;
    chosen.model_id = model_id;
  });
  app.notify_entity(thread->entity_id());
  xai_chat::update_thread_provider_id_model_id(thread_id, std::move(provider_id), std::move(model_id),
                                               window.write_lanes, app)
      .detach_and_log_err(app);
}

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
