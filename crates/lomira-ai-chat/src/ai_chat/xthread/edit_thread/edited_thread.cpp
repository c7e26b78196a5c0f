#include "ai_chat/xthread/edit_thread/edited_thread.h"

#include "lomira_ai_chat/xai_chat/settings.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

namespace {

xmodels::TransientThread settings_of(const xmodels::Thread& thread) {
  return xmodels::TransientThread{
      .provider_id = thread.provider_id,
      .model_id = thread.model_id,
      .reasoning_effort = thread.reasoning_effort,
      .message_context_limit = thread.message_context_limit,
      .system_prompt = thread.system_prompt,
      .output_token_limit = thread.output_token_limit,
      .temperature = thread.temperature,
      .presence_penalty = thread.presence_penalty,
      .frequency_penalty = thread.frequency_penalty,
      .top_p = thread.top_p,
      .top_k = thread.top_k,
  };
}

const xmodels::TransientThread& settings_of(const xmodels::TransientThread& thread) { return thread; }

}  // namespace

xmodels::TransientThread EditedThread::settings(const zuda::App& app) const {
  return std::visit([&](const auto& target) -> xmodels::TransientThread { return settings_of(entity_of(target).read(app)); },
                    thread_);
}

void EditedThread::store(zuda::App& app) const {
  const Stored* stored = std::get_if<Stored>(&thread_);
  if (!stored) return;
  xai_chat::update_thread(stored->thread.read(app), stored->write_lanes, app).detach_and_log_err(app);
}

void EditedThread::choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                                         zuda::App& app) const {
  choose(app, [&](auto& settings) {
    settings.provider_id = provider_id;
    settings.model_id = model_id;
  });
  const Stored* stored = std::get_if<Stored>(&thread_);
  if (!stored || !stored->preview) return;
  const std::int64_t conversation_id = stored->preview->update(app, [&](xmodels::ConversationPreview& preview, auto&) {
    preview.provider_id = provider_id;
    return preview.id;
  });
  xai_chat::update_conversation_provider_id(conversation_id, std::move(provider_id), stored->write_lanes, app)
      .detach_and_log_err(app);
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
