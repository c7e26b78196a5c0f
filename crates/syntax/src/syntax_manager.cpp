#include "syntax/syntax_manager.h"

#include <fmt/core.h>

#include "highlight_cache.h"
#include "xlog/xlog.h"

namespace syntax {

namespace {
constexpr std::string_view kSyntaxManagerLogTarget = "syntax::syntax_manager";
}

SyntaxManager::SyntaxManager(SyntaxTheme theme)
    : syntax_theme_(std::move(theme)), cache_(std::make_unique<detail::HighlightCache>()) {}

SyntaxManager::SyntaxManager(SyntaxManager&&) noexcept = default;
SyntaxManager& SyntaxManager::operator=(SyntaxManager&&) noexcept = default;
SyntaxManager::~SyntaxManager() = default;

SyntaxManager SyntaxManager::make(const SyntaxTheme& theme) {
  XLOG_DEBUG_T(kSyntaxManagerLogTarget, "syntax theme={:?}, styles={}", theme.name, theme.styles.size());
  return SyntaxManager(theme);
}

void SyntaxManager::set_syntax_theme_(const SyntaxTheme& theme) {
  syntax_theme_ = theme;
  syntax_map_.clear();  // the remembered texts are restyled as they are asked for
}

const Syntax* SyntaxManager::styled_syntax(std::string_view name) const {
  std::string key(name);
  if (const auto found = syntax_map_.find(key); found != syntax_map_.end()) return &found->second;
  auto syntax = find_syntax(name, syntax_theme_);
  if (!syntax || !*syntax) return nullptr;
  return &syntax_map_.emplace(std::move(key), std::move(**syntax)).first->second;
}

std::vector<SyntaxHighlight> SyntaxManager::syntax_highlights(std::string_view name, const ropex::Ropex& text,
                                                              xstd::Range range) const {
  XLOG_DEBUG_T(kSyntaxManagerLogTarget, "syntax_highlights, name={}", name);
  const Syntax* syntax = styled_syntax(name);
  if (syntax == nullptr) return {};
  return cache_->highlights(*syntax, text, range);
}

}  // namespace syntax
