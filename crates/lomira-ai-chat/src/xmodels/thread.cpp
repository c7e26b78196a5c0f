/*
 * Loads Thread records from database rows, formats them for debug output, and finds and extends
 * the messages a thread holds. thread_from_row reads the two ids, builds the thread around a new
 * message list, then fills in the settings column by column. Messages live in entities, so
 * add_message_content_ looks one up through message_entity and changes it in place, which is why
 * it can be const on the thread.
 */
#include "lomira_ai_chat/xmodels/thread.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xlog/xlog.h"
#include "xmodels/debug_form.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xmodels {

using xsql::Threads;
using xsql::get_iden;

namespace {

std::optional<xstd::SharedString> shared(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return xstd::SharedString(std::move(*text));
}

// Into [low, high]; a NaN stays NaN (every comparison with it is false).
std::optional<double> clamped(std::optional<double> value, double low, double high) {
  if (!value) return std::nullopt;
  if (*value < low) return low;
  if (*value > high) return high;
  return value;
}

}  // namespace

// XTRY returns at the first failed read, so the caller gets either a thread with all its settings
// read or an error, never a half-filled thread.
xstd::Result<Thread> thread_from_row(xdb::Row row, zuda::App& app) {
  const auto id = XTRY(get_iden<std::int64_t>(row, Threads::Id));
  const auto conversation_id = XTRY(get_iden<std::int64_t>(row, Threads::ConversationId));
  Thread thread{
      .id = id, .conversation_id = conversation_id, .message_vec_entity = zuda::model::VecEntity<Message>(app)};
  auto& settings = thread.settings;
  settings.provider_id = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::ProviderId)));
  settings.model_id = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::ModelId)));
  settings.system_prompt = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::SystemPrompt)));
  // A NULL reads as "", which no level accepts.
  const auto effort = XTRY(xsql::get_iden_from_str<ai::api::ReasoningEffort>(row, Threads::ReasoningEffort));
  // Without a level the field keeps the default it was constructed with.
  if (effort) settings.reasoning_effort = *effort;
  settings.message_context_limit = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::MessageContextLimit));
  settings.output_token_limit = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::OutputTokenLimit));
  settings.top_k = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::TopK));
  // A stored 1.7 becomes 1.0 and -0.2 becomes 0.0, while a NULL stays unset instead of turning
  // into a bound.
  settings.temperature = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::Temperature)), 0.0, 1.0);
  settings.presence_penalty = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::PresencePenalty)), -1.0, 1.0);
  settings.frequency_penalty =
      clamped(XTRY(get_iden<std::optional<double>>(row, Threads::FrequencyPenalty)), -1.0, 1.0);
  settings.top_p = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::TopP)), 0.0, 1.0);
  return thread;
}

}  // namespace lomira_ai_chat::xmodels

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::Thread>::format(
    const lomira_ai_chat::xmodels::Thread& thread, fmt::format_context& ctx) const {
  // The returned iterator can be dropped because fmt's context iterator appends to the buffer, so
  // the next ctx.out() continues after this text.
  fmt::format_to(ctx.out(), "Thread {{ id: {}, conversation_id: {}, message_vec_entity: {}, ", thread.id,
                 thread.conversation_id, thread.message_vec_entity.debug_string());
  lomira_ai_chat::xmodels::detail::format_settings_fields(thread.settings, ctx);
  return fmt::format_to(ctx.out(), " }}");
}

namespace lomira_ai_chat::xmodels {

std::optional<zuda::entity::Entity<Message>> Thread::message_entity(std::int64_t message_id,
                                                                     const zuda::App& app) const {
  return message_vec_entity.entity(app, [&](const Message& message) { return message.id == message_id; });
}

void Thread::add_message_content_(std::int64_t message_id, std::optional<xstd::SharedString> provider_message_id,
                                  std::vector<ai::api::Content> contents, zuda::App& app) const {
  const auto entity = message_entity(message_id, app);
  // An id that matches no message in the list is ignored without an error.
  if (!entity) return;
  entity->update(app, [&](Message& message, zuda::Context<Message>&) {
    // Logged before the changes, so the trace shows the message as it was and provider_message_id
    // has not been moved from yet.
    XLOG_TRACE_T("lomira_ai_chat::xmodels::thread::thread", "provider_message_id={}, message={:?}",
                 detail::shown(provider_message_id), message);
    message.add_contents_(std::move(contents));
    // A call without a provider id keeps the one the message already has.
    if (provider_message_id) message.provider_message_id = std::move(provider_message_id);
  });
}

// Consumes the thread and hands it back with its settings replaced as a whole: a field unset in
// `transient` ends up unset here too, not merged with the old value. The ids and the message list
// are kept.
Thread Thread::set_from_transient_thread(const TransientThread& transient) && {
  settings = transient;
  return std::move(*this);
}

}  // namespace lomira_ai_chat::xmodels
