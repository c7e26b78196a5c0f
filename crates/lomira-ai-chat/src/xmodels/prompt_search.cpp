/*
 * Fuzzy-matches prompt names against the search text and returns scored copies of the matches,
 * highest score first; the input prompts are left unchanged.
 */
#include "lomira_ai_chat/xmodels/prompt_search.h"

#include <algorithm>

#include "xstd/fuzzy.h"

namespace lomira_ai_chat::xmodels {

std::vector<Prompt> prompts_from_search_text(std::span<const Prompt> prompts, std::string_view search_text) {
  std::vector<Prompt> found;
  found.reserve(prompts.size());
  xstd::fuzzy::Matcher matcher;
  for (const Prompt& prompt : prompts) {
    const auto score = matcher.score(prompt.name.view(), search_text);
    if (!score) continue;
    Prompt copy = prompt;
    copy.score = *score;
    found.push_back(std::move(copy));
  }
  // Stable, so prompts with equal scores keep their input order.
  std::stable_sort(found.begin(), found.end(), [](const Prompt& a, const Prompt& b) { return a.score > b.score; });
  return found;
}

}  // namespace lomira_ai_chat::xmodels
