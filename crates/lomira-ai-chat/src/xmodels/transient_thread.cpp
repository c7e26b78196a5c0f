/*
 * Formats chat settings for debug output. The field list is kept in one function, which the
 * formatters of both TransientThread and Thread call, so the two print the same settings in the
 * same order.
 */
#include "lomira_ai_chat/xmodels/transient_thread.h"

#include "xmodels/debug_form.h"

namespace lomira_ai_chat::xmodels::detail {

// Writes the bare fields, with no type name, braces or trailing separator, so that a caller can
// set them inside its own text; Thread puts its ids in front of them.
fmt::format_context::iterator format_settings_fields(const TransientThread& settings, fmt::format_context& ctx) {
  return fmt::format_to(ctx.out(),
                        "provider_id: {}, model_id: {}, reasoning_effort: {}, message_context_limit: {}, "
                        "system_prompt: {}, output_token_limit: {}, temperature: {}, presence_penalty: {}, "
                        "frequency_penalty: {}, top_p: {}, top_k: {}",
                        shown(settings.provider_id), shown(settings.model_id), shown(settings.reasoning_effort),
                        shown(settings.message_context_limit), shown(settings.system_prompt),
                        shown(settings.output_token_limit), shown(settings.temperature),
                        shown(settings.presence_penalty), shown(settings.frequency_penalty), shown(settings.top_p),
                        shown(settings.top_k));
}

}  // namespace lomira_ai_chat::xmodels::detail

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::TransientThread>::format(
    const lomira_ai_chat::xmodels::TransientThread& thread, fmt::format_context& ctx) const {
  fmt::format_to(ctx.out(), "TransientThread {{ ");
  lomira_ai_chat::xmodels::detail::format_settings_fields(thread, ctx);
  return fmt::format_to(ctx.out(), " }}");
}
