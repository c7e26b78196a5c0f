#include "lomira_ai_chat/xai_chat/content/link_content_md.h"

#include <string_view>

#include "xregex/regex.h"
#include "xstd/white_space.h"

namespace lomira_ai_chat::xai_chat::content {

namespace {

// Greedy up to the title's ">", then the shortest text up to "</title>".
constexpr std::string_view kTitleExpression = "(?is)<title.*>(.*?)</title>";
// The expression backtracks over a head of many ">"; past this many steps a
// hostile page shows its URL instead of holding up the frame.
constexpr std::uint32_t kMatchLimit = 1'000'000;

// Compiled once; matched from any thread.
const xregex::Regex& title_expression() {
  static const xregex::Regex expression = xregex::Regex::fixed(kTitleExpression, {.match_limit = kMatchLimit});
  return expression;
}

// Capture 1 of the title expression in `head`, when it matches.
std::optional<std::string_view> title_in(std::string_view head) {
  const auto match = title_expression().find(head);
  if (!match) return std::nullopt;
  return match->group_text(1);
}

}  // namespace

xstd::SharedString link_title(const ai::api::Link& link) {
  const std::string_view page = link.content;
  const std::size_t open = page.find("<head");
  const std::size_t close = page.find("</head>");
  // A "</head>" before the first "<head" leaves no head section either.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return link.url;
  const auto title = title_in(page.substr(open, close - open));
  if (!title) return link.url;
  return xstd::SharedString(std::string(xstd::trim_white_space(*title)));
}

}  // namespace lomira_ai_chat::xai_chat::content
