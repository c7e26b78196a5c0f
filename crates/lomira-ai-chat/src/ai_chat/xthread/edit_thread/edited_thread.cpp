/*
 * Resolves the variant for reading and storing, and starts each database write as a detached task,
 * so callers don't wait for it and a failure reaches the log, not them.
 */
#include "ai_chat/xthread/edit_thread/edited_thread.h"

#include "lomira_ai_chat/xai_chat/settings.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

xmodels::TransientThread EditedThread::settings(const zuda::App& app) const {
  return std::visit([&](const auto& target) { return settings_in(entity_of(target).read(app)); }, thread_);
}

void EditedThread::store(zuda::App& app) const {
  const Stored* stored = std::get_if<Stored>(&thread_);
  if (!stored) return;
  xai_chat::update_thread(stored->thread.read(app), stored->write_lanes, app).detach_and_log_err(app);
}

void EditedThread::choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                                         zuda::App& app) const {
  // The strings are copied into the record, since provider_id is needed again below.
  choose(app, [&](auto& settings) {
    settings.provider_id = provider_id;
    settings.model_id = model_id;
  });
  const Stored* stored = std::get_if<Stored>(&thread_);
  if (!stored || !stored->preview) return;
  // The entry's id is also its conversation's, so returning it from the update makes the row
  // written next match the entry just changed.
  const std::int64_t conversation_id = stored->preview->update(app, [&](xmodels::ConversationPreview& preview, auto&) {
    preview.provider_id = provider_id;
    return preview.id;
  });
  xai_chat::update_conversation_provider_id(conversation_id, std::move(provider_id), stored->write_lanes, app)
      .detach_and_log_err(app);
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
