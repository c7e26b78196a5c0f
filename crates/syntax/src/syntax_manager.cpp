/*
 * Answers highlight requests for a named syntax under the current theme. Each request first
 * obtains the syntax styled for that theme, from a map filled on demand, and then leaves the work
 * to the highlight cache. Changing the theme empties that map and takes a fresh generation number,
 * while the cache object stays.
 */
#include "syntax/syntax_manager.h"

#include <atomic>
#include <cstdint>

#include <fmt/core.h>

#include "highlight_cache.h"
#include "xlog/xlog.h"

namespace syntax {

namespace {
constexpr std::string_view kSyntaxManagerLogTarget = "syntax::syntax_manager";

// Generations are counted across managers, so that a look remembered under
// one manager's theme is never taken for another's.
std::uint64_t next_syntax_theme_generation() {
  static std::atomic<std::uint64_t> generations{0};
  // Relaxed order is enough, as only the number's uniqueness matters. The first one handed out is
  // 1.
  return generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

SyntaxManager::SyntaxManager(SyntaxTheme theme)
    : syntax_theme_(std::move(theme)),
      syntax_theme_generation_(next_syntax_theme_generation()),
      cache_(std::make_unique<detail::HighlightCache>()) {}

// Defaulted here, where HighlightCache is a complete type, which std::unique_ptr needs in order to
// delete it.
SyntaxManager::SyntaxManager(SyntaxManager&&) noexcept = default;
SyntaxManager& SyntaxManager::operator=(SyntaxManager&&) noexcept = default;
SyntaxManager::~SyntaxManager() = default;

SyntaxManager SyntaxManager::make(const SyntaxTheme& theme) {
  XLOG_DEBUG_T(kSyntaxManagerLogTarget, "syntax theme={:?}, styles={}", theme.name, theme.styles.size());
  return SyntaxManager(theme);
}

void SyntaxManager::set_syntax_theme_(const SyntaxTheme& theme) {
  syntax_theme_ = theme;
  syntax_theme_generation_ = next_syntax_theme_generation();
  syntax_map_.clear();  // the remembered texts are restyled as they are asked for
}

const Syntax* SyntaxManager::styled_syntax(std::string_view name) const {
  std::string key(name);
  if (const auto found = syntax_map_.find(key); found != syntax_map_.end()) return &found->second;
  auto syntax = find_syntax(name, syntax_theme_);
  // A failed lookup and an empty result both give nullptr, and neither is remembered, so the next
  // request for that name searches again.
  if (!syntax || !*syntax) return nullptr;
  // The pointer goes into the map, so it must not be kept across a theme change, which clears it.
  return &syntax_map_.emplace(std::move(key), std::move(**syntax)).first->second;
}

std::vector<SyntaxHighlight> SyntaxManager::syntax_highlights(std::string_view name, const ropex::Ropex& text,
                                                              xstd::Range range) const {
  XLOG_DEBUG_T(kSyntaxManagerLogTarget, "syntax_highlights, name={}", name);
  const Syntax* syntax = styled_syntax(name);
  if (syntax == nullptr) return {};
  return cache_->highlights(*syntax, text, range);
}

SyntaxHighlightsTail SyntaxManager::syntax_highlights_after(std::string_view name, const ropex::Ropex& text,
                                                            std::size_t known_len) const {
  XLOG_DEBUG_T(kSyntaxManagerLogTarget, "syntax_highlights_after, name={}, known_len={}", name, known_len);
  const Syntax* syntax = styled_syntax(name);
  if (syntax == nullptr) return {};
  return cache_->highlights_after(*syntax, text, known_len);
}

}  // namespace syntax
