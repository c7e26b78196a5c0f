/*
 * Turns the stored previews and the search text into the list that the sidebar shows.
 * `compute_conversation_previews` copies both out of their entities and passes them to
 * `conversation_previews_from_search_text`, which works without the app. A blank text keeps all
 * previews, while any other text keeps the named ones that the fuzzy matcher gives a score. Both
 * ways end in the same sort.
 */
#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/compute_conversation_previews.h"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/fuzzy.h"
#include "xstd/white_space.h"
#include "zuda/app/app.h"

namespace lomira_ai_chat::ai_chat::ai_chat_sidebar {
namespace {

using xmodels::ConversationPreview;

constexpr std::string_view kComputeConversationPreviewsLogTarget =
    "lomira_ai_chat::ai_chat::ai_chat_sidebar::xcompute_conversation_previews";

// Temporary first, then starred; `by_score` adds the better score.
void sort_for_display(std::vector<ConversationPreview>& previews, bool by_score) {
  // Tuples compare field by field and true ranks above false, so the descending order puts (true,
  // false, 3) before (false, true, 90), and that before (false, false, 95). Without a search the
  // score counts as 0 for all, so a score stored in a preview has no effect.
  const auto keys = [by_score](const ConversationPreview& preview) {
    return std::tuple(preview.is_temporary.value_or(false), preview.is_pinned.value_or(false),
                      by_score ? preview.score : 0);
  };
  // The sort is stable: previews with equal keys keep their stored order.
  std::stable_sort(previews.begin(), previews.end(),
                   [&](const ConversationPreview& a, const ConversationPreview& b) { return keys(a) > keys(b); });
}

}  // namespace

std::vector<ConversationPreview> conversation_previews_from_search_text(std::span<const ConversationPreview> previews,
                                                                        std::string_view search_text) {
  const std::string_view pattern = xstd::trim_white_space(search_text);
  std::vector<ConversationPreview> shown;
  shown.reserve(previews.size());
  if (pattern.empty()) {
    shown.assign(previews.begin(), previews.end());
    sort_for_display(shown, false);
    return shown;
  }
  xstd::fuzzy::Matcher matcher;
  for (const ConversationPreview& preview : previews) {
    // An unnamed conversation has nothing to match.
    if (!preview.name) continue;
    const auto score = matcher.score(preview.name->view(), pattern);
    if (!score) continue;
    // The score is written to a copy, so the caller's previews stay unchanged.
    ConversationPreview copy = preview;
    copy.score = *score;
    shown.push_back(std::move(copy));
  }
  sort_for_display(shown, true);
  return shown;
}

std::vector<ConversationPreview> compute_conversation_previews(
    const zuda::Entity<lomira_ui::components::TextField>& search_text_field,
    const zuda::Entity<xai_chat::AIChatWindowState>& state, zuda::App& app) {
  const xstd::SharedString search_text = search_text_field.read(app).state()->borrow()->text;
  std::vector<ConversationPreview> stored;
  for (const auto& preview : state.read(app).conversation_preview_vec_entity.entities(app)) {
    stored.push_back(preview.read(app));
  }
  std::vector<ConversationPreview> shown = conversation_previews_from_search_text(stored, search_text.view());
  if (!xstd::trim_white_space(search_text.view()).empty()) {
    XLOG_DEBUG_T(kComputeConversationPreviewsLogTarget, "conversation_previews=[{}]",
                 xstd::truncate_text(fmt::format("{}", fmt::join(shown, ", ")), xstd::kLogPreviewLimit));
  }
  return shown;
}

}  // namespace lomira_ai_chat::ai_chat::ai_chat_sidebar
