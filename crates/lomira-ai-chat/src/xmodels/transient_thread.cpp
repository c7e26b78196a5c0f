#include "lomira_ai_chat/xmodels/transient_thread.h"

#include "xmodels/debug_form.h"

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::TransientThread>::format(
    const lomira_ai_chat::xmodels::TransientThread& thread, fmt::format_context& ctx) const {
  using lomira_ai_chat::xmodels::detail::shown;
  return fmt::format_to(ctx.out(),
                        "TransientThread {{ provider_id: {}, model_id: {}, reasoning_effort: {}, "
                        "message_context_limit: {}, system_prompt: {}, output_token_limit: {}, temperature: {}, "
                        "presence_penalty: {}, frequency_penalty: {}, top_p: {}, top_k: {} }}",
                        shown(thread.provider_id), shown(thread.model_id), shown(thread.reasoning_effort),
                        shown(thread.message_context_limit), shown(thread.system_prompt),
                        shown(thread.output_token_limit), shown(thread.temperature), shown(thread.presence_penalty),
                        shown(thread.frequency_penalty), shown(thread.top_p), shown(thread.top_k));
}
