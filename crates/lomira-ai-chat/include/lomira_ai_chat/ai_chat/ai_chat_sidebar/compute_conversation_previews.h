#pragma once

// The sidebar's list: which stored conversations it shows, in which order.
//
//   search text (trimmed)   kept                        order
//   empty                   every preview               temporary, then starred, then the list's
//   anything else           names that fuzzy-match it   temporary, then starred, then best score
//                           (no name: never)
//
// The sort is stable, so previews equal on every key keep the order of the
// window state's list (newest first). A flag counts only when present and
// true. The copies kept by a search carry their match score.

#include <span>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ui/components/text_input.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::ai_chat_sidebar {

std::vector<xmodels::ConversationPreview> conversation_previews_from_search_text(
    std::span<const xmodels::ConversationPreview> previews, std::string_view search_text);

// The list for the search field's text and the window state's previews;
// a search logs the result at debug level ("conversation_previews=[..]").
std::vector<xmodels::ConversationPreview> compute_conversation_previews(
    const zuda::Entity<lomira_ui::components::TextField>& search_text_field, const zuda::Entity<xai_chat::AIChatWindowState>& state,
    zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::ai_chat_sidebar
