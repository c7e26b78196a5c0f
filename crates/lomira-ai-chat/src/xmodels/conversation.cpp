/*
 * Prints a conversation's id, name, provider id and flags through fmt, leaving out its threads.
 */
#include "lomira_ai_chat/xmodels/conversation.h"

#include "xmodels/debug_form.h"

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::Conversation>::format(
    const lomira_ai_chat::xmodels::Conversation& conversation, fmt::format_context& ctx) const {
  using lomira_ai_chat::xmodels::detail::shown;
  // Doubled braces print as single ones, and shown() makes an unset name appear as None.
  return fmt::format_to(ctx.out(),
                        "Conversation {{ id: {}, name: {}, provider_id: {}, is_temporary: {}, "
                        "is_web_search_enabled: {} }}",
                        conversation.id, shown(conversation.name), shown(conversation.provider_id),
                        conversation.is_temporary, conversation.is_web_search_enabled);
}
