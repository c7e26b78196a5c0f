/*
 * Reads a conversation's row into a preview and gives that preview its debug form.
 */
#include "lomira_ai_chat/xmodels/conversation_preview.h"

#include <algorithm>
#include <utility>

#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xmodels/debug_form.h"

namespace lomira_ai_chat::xmodels {

using xsql::Conversations;
using xsql::get_iden;

// Removes every newline, so the name fits on one line, and cuts nothing else: "Plan\nB" becomes
// "PlanB", with no space put in.
std::string truncate_conversation_name(std::string_view name) {
  std::string kept(name);
  std::erase(kept, '\n');
  return kept;
}

namespace {
std::optional<xstd::SharedString> shared(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  return xstd::SharedString(std::move(*text));
}
}  // namespace

// The first column that cannot be read ends the function with its error, so a half-filled preview
// is not returned.
xstd::Result<ConversationPreview> conversation_preview_from_row(const xdb::Row& row) {
  ConversationPreview preview;
  preview.id = XTRY(get_iden<std::int64_t>(row, Conversations::Id));
  auto name = XTRY(get_iden<std::optional<std::string>>(row, Conversations::Name));
  // A NULL name stays unset and does not become an empty one.
  if (name) preview.name = xstd::SharedString(truncate_conversation_name(*name));
  auto provider_id = XTRY(get_iden<std::optional<std::string>>(row, Conversations::ProviderId));
  preview.provider_id = shared(std::move(provider_id));
  // The flags stay optional, which keeps a NULL column distinct from a stored false.
  preview.is_pinned = XTRY(get_iden<std::optional<bool>>(row, Conversations::IsPinned));
  preview.is_temporary = XTRY(get_iden<std::optional<bool>>(row, Conversations::IsTemporary));
  preview.is_web_search_enabled = XTRY(get_iden<std::optional<bool>>(row, Conversations::IsWebSearchEnabled));
  return preview;
}

}  // namespace lomira_ai_chat::xmodels

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::ConversationPreview>::format(
    const lomira_ai_chat::xmodels::ConversationPreview& preview, fmt::format_context& ctx) const {
  using lomira_ai_chat::xmodels::detail::shown;
  // Unset flags print as None, set ones as Some(true) or Some(false).
  return fmt::format_to(ctx.out(),
                        "Conversation {{ id: {}, name: {}, provider_id: {}, is_temporary: {}, is_pinned: {} }}",
                        preview.id, shown(preview.name), shown(preview.provider_id), shown(preview.is_temporary),
                        shown(preview.is_pinned));
}
