#include "lomira_ai_chat/xai_chat/content/link_content_md.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string_view>

#include "xlog/fatal.h"
#include "xstd/white_space.h"

namespace lomira_ai_chat::xai_chat::content {

namespace {

// Greedy up to the title's ">", then the shortest text up to "</title>".
constexpr std::string_view kTitleExpression = "(?is)<title.*>(.*?)</title>";
// The expression backtracks over a head of many ">"; past this many steps a
// hostile page shows its URL instead of holding up the frame.
constexpr std::uint32_t kMatchLimit = 1'000'000;

struct FreeMatchData {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct FreeMatchContext {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// Compiled once; a compiled expression may be matched from any thread.
const pcre2_code* title_expression() {
  static const pcre2_code* const code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kTitleExpression.data()),
                                         kTitleExpression.size(), 0, &error, &offset, nullptr);
    if (compiled == nullptr) xlog::fatal("the page title expression does not compile");
    return compiled;
  }();
  return code;
}

// Capture 1 of the title expression in `head`, when it matches.
std::optional<std::string_view> title_in(std::string_view head) {
  const pcre2_code* code = title_expression();
  const std::unique_ptr<pcre2_match_data, FreeMatchData> data(pcre2_match_data_create_from_pattern(code, nullptr));
  const std::unique_ptr<pcre2_match_context, FreeMatchContext> context(pcre2_match_context_create(nullptr));
  if (!data || !context) return std::nullopt;
  pcre2_set_match_limit(context.get(), kMatchLimit);
  const int matched = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(head.data()), head.size(), 0, 0, data.get(),
                                  context.get());
  if (matched < 2) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
  if (offsets[2] == PCRE2_UNSET) return std::nullopt;
  return head.substr(offsets[2], offsets[3] - offsets[2]);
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
