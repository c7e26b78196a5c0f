#include "zuda/line/line_box_state_cache.h"

#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "line/debug_list.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/platform/platform_text_system.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineBoxStateCacheLogTarget = "zuda::line::line_box_state_cache";

// Dead shaped-line entries a table may hold before any clearing: a few
// frames of a small window's lines.
constexpr std::size_t kShapedLinesClearedFrom = 256;

// What shaping reads of `key`: its text, font runs and inline elements.
LineCacheKey shaping_part(const LineCacheKey& key) {
  return {.text = key.text, .font_runs = key.font_runs, .span_element_layouts = key.span_element_layouts};
}

// No line comes near: a reply's lines stop at 64 MiB, and the glyphs of
// one this long would take some 32 GB.
void check_line_length(std::size_t bytes) {
  if (bytes > kMaxLineBytes) {
    xlog::fatal(
        fmt::format("a hard line of {} bytes is longer than a line layout places ({} bytes)", bytes, kMaxLineBytes));
  }
}

}  // namespace

LineBoxStateCache::LineBoxStateCache(std::shared_ptr<platform::PlatformTextSystem> platform_text_system)
    : platform_text_system_(std::move(platform_text_system)) {}

std::shared_ptr<const LineBoxState> LineBoxStateCache::line_box_state(
    std::string_view text, std::span<const FontRange> font_runs,
    std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
    std::optional<geometry::Pixels> wrap_width, std::optional<std::size_t> line_clamp,
    std::optional<style::OverflowWrap> overflow_wrap, bool settles_in_view) {
  settles_in_view = settles_in_view && wrap_width && !line_clamp && !span_element_layouts &&
                    text.size() >= kLinesSettledInViewFrom;
  const LineCacheKey key{text, font_runs, span_element_layouts, wrap_width, line_clamp, overflow_wrap, settles_in_view};
  // The text is read once: every look-up below, the owned key and the
  // shaped lines' table go on from this hasher.
  const xstd::FxHasher text_hasher = key.text_hasher();
  const HashedLineCacheKey hashed(key, text_hasher);
  {
    std::shared_lock current_lock(current_lock_);
    if (!current_.lines.empty()) {
      if (const auto it = current_.lines.find(hashed); it != current_.lines.end()) return it->second;
    }
  }
  {
    std::unique_lock previous_lock(previous_lock_);
    std::unique_lock current_lock(current_lock_);
    // Another caller may have laid the line out since the read above.
    if (const auto it = current_.lines.find(hashed); it != current_.lines.end()) return it->second;
    if (const auto* carried = carry_over(hashed)) {
      current_.used_keys.push_back(carried->first);
      return carried->second;
    }
  }

  // The line's length, not its text: a message's text is never logged above
  // trace, and a line may be megabytes long.
  XLOG_DEBUG_T(kLineBoxStateCacheLogTarget, "compute line box state, text_bytes={}, font_runs={:?}", key.text.size(),
               detail::debug_list(key.font_runs));
  std::shared_ptr<const OwnedLineCacheKey> owned_key;
  std::optional<LineBoxState> computed;
  if (settles_in_view) {
    check_line_length(key.text.size());
    xstd::SharedString owned_text(key.text);
    owned_key = std::make_shared<const OwnedLineCacheKey>(owned_text, hashed);
    std::variant<LazyLineBoxState, Line> laid_out = LazyLineBoxState::lay_out(
        platform_text_system_, std::move(owned_text), key.font_runs, *key.wrap_width, std::nullopt, key.overflow_wrap);
    if (auto* lazy = std::get_if<LazyLineBoxState>(&laid_out)) {
      computed = LineBoxState::settled_in_view(std::move(*lazy), *key.wrap_width);
    } else {
      // It reads right to left somewhere, and was laid out whole for that.
      computed = LineBoxState::unwrapped(std::make_shared<const Line>(std::move(std::get<Line>(laid_out))));
      computed->wrap(std::nullopt, key.overflow_wrap, *key.wrap_width);
    }
  } else {
    SharedLine line = shaped_line(key, shaping_part(key).hash_after(text_hasher));
    // The key shares the line's text: a line wrapped again is not copied.
    owned_key = std::make_shared<const OwnedLineCacheKey>(line->text, hashed);
    computed = LineBoxState::unwrapped(std::move(line));
    if (key.wrap_width) computed->wrap(key.line_clamp, key.overflow_wrap, *key.wrap_width);
  }
  auto state = std::make_shared<const LineBoxState>(std::move(*computed));
  SharedState replaced;  // released after the lock
  {
    std::unique_lock current_lock(current_lock_);
    const auto [it, inserted] = current_.lines.try_emplace(owned_key, state);
    if (!inserted) replaced = std::exchange(it->second, state);
    current_.used_keys.push_back(std::move(owned_key));
  }
  return state;
}

bool LineBoxStateCache::settle_to(const LineBoxState& state, geometry::Pixels bottom,
                                  std::optional<geometry::Pixels> shown_width,
                                  std::optional<geometry::Pixels> shown_top) {
  if (!state.lazy) return false;
  const geometry::Size<geometry::Pixels> before = state.size();
  state.lazy->settle_to(bottom, shown_width, shown_top);
  return !(state.size() == before);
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
  previous_lock.unlock();
  current_lock.unlock();
  std::lock_guard shaped_lock(shaped_lock_);
  shaped_.clear_dead_entries();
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

LineBoxStateCache::SharedLine LineBoxStateCache::shaped_line(const LineCacheKey& key, std::uint64_t hash) {
  {
    std::lock_guard shaped_lock(shaped_lock_);
    if (SharedLine line = shaped_.find(key, hash)) return line;
  }
  check_line_length(key.text.size());
  Line line = platform_text_system_->compute_line(xstd::SharedString(key.text), key.font_runs);
  line.set_span_element_layouts(key.span_element_layouts);
  auto shared = std::make_shared<const Line>(std::move(line));
  std::lock_guard shaped_lock(shaped_lock_);
  shaped_.insert(key, hash, shared);
  return shared;
}

LineBoxStateCache::SharedLine LineBoxStateCache::ShapedLines::line_of(const Entry& entry, const LineCacheKey& key) {
  SharedLine line = entry.line.lock();
  if (line == nullptr) return nullptr;
  LineCacheKey shaped_for{.text = line->text.view(), .font_runs = {entry.font_runs.data(), entry.font_runs.size()}};
  if (entry.span_element_layouts) {
    shaped_for.span_element_layouts.emplace(entry.span_element_layouts->data(), entry.span_element_layouts->size());
  }
  return shaped_for == shaping_part(key) ? line : nullptr;
}

LineBoxStateCache::SharedLine LineBoxStateCache::ShapedLines::find(const LineCacheKey& key, std::uint64_t hash) const {
  const auto [first, last] = entries_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (SharedLine line = line_of(it->second, key)) return line;
  }
  return nullptr;
}

void LineBoxStateCache::ShapedLines::insert(const LineCacheKey& key, std::uint64_t hash, const SharedLine& line) {
  const auto [first, last] = entries_.equal_range(hash);
  for (auto it = first; it != last;) {
    it = it->second.line.expired() ? entries_.erase(it) : std::next(it);
  }
  Entry entry{.line = line};
  for (const FontRange& run : key.font_runs) entry.font_runs.push_back(run);
  if (key.span_element_layouts) {
    entry.span_element_layouts.emplace();
    for (const line::SpanElementLayout& layout : *key.span_element_layouts) {
      entry.span_element_layouts->push_back(layout);
    }
  }
  entries_.emplace(hash, std::move(entry));
}

void LineBoxStateCache::ShapedLines::clear_dead_entries() {
  // Each clearing reads every entry, after at least as many were added
  // since the last one: a few reads per line shaped.
  if (entries_.size() < 2 * live_at_last_clearing_ + kShapedLinesClearedFrom) return;
  std::erase_if(entries_, [](const auto& entry) { return entry.second.line.expired(); });
  live_at_last_clearing_ = entries_.size();
}

}  // namespace zuda::line
