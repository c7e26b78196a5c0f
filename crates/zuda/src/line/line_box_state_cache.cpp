#include "zuda/line/line_box_state_cache.h"

#include <utility>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/platform/platform_text_system.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineBoxStateCacheLogTarget = "zuda::line::line_box_state_cache";

}  // namespace

LineBoxStateCache::LineBoxStateCache(std::shared_ptr<platform::PlatformTextSystem> platform_text_system)
    : platform_text_system_(std::move(platform_text_system)) {}

std::shared_ptr<const LineBoxState> LineBoxStateCache::line_box_state(
    std::string_view text, std::span<const FontRange> font_runs,
    std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
    std::optional<geometry::Pixels> wrap_width, std::optional<std::size_t> line_clamp,
    std::optional<style::OverflowWrap> overflow_wrap) {
  const LineCacheKey key{text, font_runs, span_element_layouts, wrap_width, line_clamp, overflow_wrap};
  {
    std::shared_lock current_lock(current_lock_);
    if (!current_.lines.empty()) {
      if (const auto it = current_.lines.find(key); it != current_.lines.end()) return it->second;
    }
  }
  {
    std::unique_lock previous_lock(previous_lock_);
    std::unique_lock current_lock(current_lock_);
    // Another caller may have laid the line out since the read above.
    if (const auto it = current_.lines.find(key); it != current_.lines.end()) return it->second;
    if (const auto* carried = carry_over(key)) {
      current_.used_keys.push_back(carried->first);
      return carried->second;
    }
  }

  XLOG_DEBUG_T(kLineBoxStateCacheLogTarget, "compute line box state, line_cacke_key={:?}", key);
  xstd::SharedString owned_text(text);
  SharedState state = compute(owned_text, key);
  auto owned_key = std::make_shared<const OwnedLineCacheKey>(std::move(owned_text), key);
  SharedState replaced;  // released after the lock
  {
    std::unique_lock current_lock(current_lock_);
    const auto [it, inserted] = current_.lines.try_emplace(owned_key, state);
    if (!inserted) replaced = std::exchange(it->second, state);
    current_.used_keys.push_back(std::move(owned_key));
  }
  return state;
}

void LineBoxStateCache::reuse_layouts(xstd::Range range) {
  std::unique_lock previous_lock(previous_lock_);
  std::unique_lock current_lock(current_lock_);
  if (range.start > range.end || range.end > previous_.used_keys.size()) {
    xlog::fatal(fmt::format("line layouts {}..{} to reuse lie outside the previous frame's {}", range.start, range.end,
                            previous_.used_keys.size()));
  }
  for (std::size_t i = range.start; i < range.end; ++i) {
    const SharedKey& key = previous_.used_keys[i];
    carry_over(key);
    current_.used_keys.push_back(key);
  }
}

void LineBoxStateCache::truncate_layouts(std::size_t line_layout_index) {
  std::unique_lock current_lock(current_lock_);
  auto& used_keys = current_.used_keys;
  if (line_layout_index <= used_keys.size()) {
    used_keys.erase(used_keys.begin() + static_cast<std::ptrdiff_t>(line_layout_index), used_keys.end());
  }
}

void LineBoxStateCache::finish_frame() {
  std::unique_lock previous_lock(previous_lock_);
  std::unique_lock current_lock(current_lock_);
  std::swap(previous_, current_);
  // Clearing keeps the frame's buckets and list for the next frame. States
  // are plain data: releasing them under the locks runs nothing that locks.
  current_.lines.clear();
  current_.used_keys.clear();
}

std::size_t LineBoxStateCache::line_layout_index() const {
  std::shared_lock current_lock(current_lock_);
  return current_.used_keys.size();
}

template <typename Key>
const LineBoxStateCache::Lines::value_type* LineBoxStateCache::carry_over(const Key& key) {
  const auto found = previous_.lines.find(key);
  if (found == previous_.lines.end()) return nullptr;
  auto node = previous_.lines.extract(found);
  auto [it, inserted, rejected] = current_.lines.insert(std::move(node));
  if (!inserted) it->second = std::move(rejected.mapped());
  return &*it;
}

LineBoxStateCache::SharedState LineBoxStateCache::compute(const xstd::SharedString& text,
                                                          const LineCacheKey& key) const {
  Line line = platform_text_system_->compute_line(text, key.font_runs);
  line.set_span_element_layouts(key.span_element_layouts);
  LineBoxState state = LineBoxState::unwrapped(std::move(line));
  if (key.wrap_width) state.wrap(key.line_clamp, key.overflow_wrap, *key.wrap_width);
  return std::make_shared<const LineBoxState>(std::move(state));
}

}  // namespace zuda::line
