#include "syntax/syntax_manager.h"

#include <fmt/core.h>

#include "highlight_cache.h"
#include "xlog/xlog.h"

namespace syntax {

namespace {
constexpr std::string_view kTarget = "syntax::syntax_manager";
}

SyntaxManager::SyntaxManager(SyntaxTheme theme, SyntaxMap map)
    : syntax_theme_(std::move(theme)), syntax_map_(std::move(map)), cache_(std::make_unique<detail::HighlightCache>()) {}

SyntaxManager::SyntaxManager(SyntaxManager&&) noexcept = default;
SyntaxManager& SyntaxManager::operator=(SyntaxManager&&) noexcept = default;
SyntaxManager::~SyntaxManager() = default;

xstd::Result<SyntaxManager> SyntaxManager::make(const SyntaxTheme& theme) {
  XLOG_DEBUG_T(kTarget, "syntax theme={:?}, styles={}", theme.name, theme.styles.size());
  auto map = new_syntax_map(theme);
  if (!map) return std::unexpected(std::move(map.error()));
  return SyntaxManager(theme, std::move(*map));
}

xstd::Result<void> SyntaxManager::set_syntax_theme_(const SyntaxTheme& theme) {
  auto map = new_syntax_map(theme);
  if (!map) return std::unexpected(std::move(map.error()));
  syntax_map_ = std::move(*map);
  syntax_theme_ = theme;
  ++theme_generation_;
  cache_ = std::make_unique<detail::HighlightCache>();  // nothing of the old theme is asked for again
  return {};
}

std::vector<SyntaxHighlight> SyntaxManager::syntax_highlights(std::string_view name, const ropex::Ropex& text,
                                                              xstd::Range range) const {
  XLOG_DEBUG_T(kTarget, "syntax_highlights, name={}", name);
  const auto found = syntax_map_.find(std::string(name));
  if (found == syntax_map_.end()) return {};
  return cache_->highlights(found->second, theme_generation_, text, range);
}

}  // namespace syntax
