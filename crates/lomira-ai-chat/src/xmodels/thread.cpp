#include "lomira_ai_chat/xmodels/thread.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lomira_ai_chat/xdb/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xmodels/debug_form.h"
#include "zuda/app/app.h"

namespace lomira_ai_chat::xmodels {

using xdb::Threads;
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

xstd::Result<Thread> thread_from_row(::xdb::Row row, zuda::App& app) {
  const auto id = XTRY(get_iden<std::int64_t>(row, Threads::Id));
  const auto conversation_id = XTRY(get_iden<std::int64_t>(row, Threads::ConversationId));
  Thread thread{
      .id = id, .conversation_id = conversation_id, .message_vec_entity = zuda::entity::VecEntity<Message>(app)};
  thread.provider_id = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::ProviderId)));
  thread.model_id = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::ModelId)));
  thread.system_prompt = shared(XTRY(get_iden<std::optional<std::string>>(row, Threads::SystemPrompt)));
  // A NULL reads as "", which no level accepts.
  const auto effort = XTRY(xsql::get_iden_from_str<ai::api::ReasoningEffort>(row, Threads::ReasoningEffort));
  if (effort) thread.reasoning_effort = *effort;
  thread.message_context_limit = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::MessageContextLimit));
  thread.output_token_limit = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::OutputTokenLimit));
  thread.top_k = XTRY(get_iden<std::optional<std::int64_t>>(row, Threads::TopK));
  thread.temperature = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::Temperature)), 0.0, 1.0);
  thread.presence_penalty = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::PresencePenalty)), -1.0, 1.0);
  thread.frequency_penalty = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::FrequencyPenalty)), -1.0, 1.0);
  thread.top_p = clamped(XTRY(get_iden<std::optional<double>>(row, Threads::TopP)), 0.0, 1.0);
  return thread;
}

}  // namespace lomira_ai_chat::xmodels

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::Thread>::format(
    const lomira_ai_chat::xmodels::Thread& thread, fmt::format_context& ctx) const {
  using lomira_ai_chat::xmodels::detail::shown;
  return fmt::format_to(ctx.out(),
                        "Thread {{ id: {}, conversation_id: {}, message_vec_entity: {}, provider_id: {}, model_id: {}, "
                        "reasoning_effort: {}, message_context_limit: {}, system_prompt: {}, output_token_limit: {}, "
                        "temperature: {}, presence_penalty: {}, frequency_penalty: {}, top_p: {}, top_k: {} }}",
                        thread.id, thread.conversation_id, thread.message_vec_entity.debug_string(),
                        shown(thread.provider_id), shown(thread.model_id), shown(thread.reasoning_effort),
                        shown(thread.message_context_limit), shown(thread.system_prompt),
                        shown(thread.output_token_limit), shown(thread.temperature), shown(thread.presence_penalty),
                        shown(thread.frequency_penalty), shown(thread.top_p), shown(thread.top_k));
}
