#include "highlight_cache.h"

#include <algorithm>
#include <cstdlib>

namespace syntax::detail {

namespace {

// A tree takes several times its text; this keeps the budget honest without
// asking the runtime.
constexpr std::size_t kTreeBytesPerTextByte = 8;

std::string text_of(const ropex::Ropex& rope) {
  std::string text;
  text.reserve(rope.len());
  auto chunks = rope.chunk_iter();
  while (const auto piece = chunks.next()) text += *piece;
  return text;
}

TSPoint end_point(std::string_view text) {
  const std::size_t last_line = text.rfind('\n');
  const auto row = static_cast<std::uint32_t>(std::ranges::count(text, '\n'));
  const auto column = static_cast<std::uint32_t>(last_line == std::string_view::npos ? text.size()
                                                                                     : text.size() - last_line - 1);
  return {row, column};
}

// Where highlighting must start again after appending to a text of
// `old_len` bytes: the start of the first top-level node that the parse
// changed or that reaches the old end (it may have grown).
std::uint32_t restart_byte(const TSTree& old_tree, const TSTree& new_tree, std::uint32_t old_len) {
  std::uint32_t earliest = old_len;
  std::uint32_t count = 0;
  TSRange* changed = ts_tree_get_changed_ranges(&old_tree, &new_tree, &count);
  for (std::uint32_t i = 0; i < count; ++i) earliest = std::min(earliest, changed[i].start_byte);
  std::free(changed);

  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(&new_tree));
  std::uint32_t restart = earliest;
  if (ts_tree_cursor_goto_first_child(&cursor)) {
    do {
      const TSNode node = ts_tree_cursor_current_node(&cursor);
      if (ts_node_end_byte(node) >= earliest) {
        restart = std::min(restart, ts_node_start_byte(node));
        break;
      }
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
  }
  ts_tree_cursor_delete(&cursor);
  return restart;
}

}  // namespace

std::vector<SyntaxHighlight> HighlightCache::highlights(const Syntax& syntax, std::uint64_t generation,
                                                        const ropex::Ropex& rope, xstd::Range range) {
  std::string text = text_of(rope);
  if (Entry* hit = find(generation, syntax, text, range)) {
    hit->last_use = ++clock_;
    return hit->highlights;
  }

  const bool whole = range.start == 0 && range.end == text.size();
  Entry entry{generation, syntax.name(), std::move(text), range, {}, nullptr, 0, ++clock_};
  if (Entry* extended = whole ? find_extended(generation, syntax, entry.text) : nullptr) {
    const auto old_len = static_cast<std::uint32_t>(extended->text.size());
    Tree old_tree = std::move(extended->tree);
    const TSPoint old_end = end_point(extended->text);
    const TSInputEdit edit{old_len, old_len, static_cast<std::uint32_t>(entry.text.size()),
                           old_end, old_end, end_point(entry.text)};
    ts_tree_edit(old_tree.get(), &edit);
    entry.tree = parse(syntax, rope, old_tree.get());
    const std::uint32_t restart = restart_byte(*old_tree, *entry.tree, old_len);

    entry.highlights = std::move(extended->highlights);
    std::erase_if(entry.highlights, [&](const SyntaxHighlight& h) { return h.range.start >= restart; });
    for (SyntaxHighlight& kept : entry.highlights) kept.range.end = std::min<std::size_t>(kept.range.end, restart);
    for (SyntaxHighlight& fresh : highlight_tree(syntax, rope, *entry.tree, {restart, range.end})) {
      fresh.range.start += restart;
      fresh.range.end += restart;
      entry.highlights.push_back(std::move(fresh));
    }
    bytes_ -= extended->bytes;
    entries_.erase(entries_.begin() + (extended - entries_.data()));
  } else {
    Tree tree = parse(syntax, rope);
    entry.highlights = highlight_tree(syntax, rope, *tree, range);
    if (whole) entry.tree = std::move(tree);
  }

  std::vector<SyntaxHighlight> answer = entry.highlights;
  insert(std::move(entry));
  return answer;
}

HighlightCache::Entry* HighlightCache::find(std::uint64_t generation, const Syntax& syntax, std::string_view text,
                                            xstd::Range range) {
  for (Entry& entry : entries_) {
    if (entry.generation == generation && entry.range == range && entry.text.size() == text.size() &&
        entry.language == syntax.name() && entry.text == text) {
      return &entry;
    }
  }
  return nullptr;
}

HighlightCache::Entry* HighlightCache::find_extended(std::uint64_t generation, const Syntax& syntax,
                                                     std::string_view text) {
  Entry* best = nullptr;
  for (Entry& entry : entries_) {
    if (entry.tree && entry.generation == generation && entry.language == syntax.name() &&
        entry.text.size() < text.size() && text.starts_with(entry.text) &&
        (best == nullptr || entry.text.size() > best->text.size())) {
      best = &entry;
    }
  }
  return best;
}

void HighlightCache::insert(Entry entry) {
  entry.bytes = sizeof(Entry) + entry.text.size() * (entry.tree ? 1 + kTreeBytesPerTextByte : 1);
  for (const SyntaxHighlight& highlight : entry.highlights) {
    entry.bytes += sizeof(SyntaxHighlight) + highlight.syntax_highlight_style.name.size();
  }
  bytes_ += entry.bytes;
  entries_.push_back(std::move(entry));
  // The newest entry stays even when it alone is over the budget: the block
  // being drawn is the one most likely asked for again.
  while (bytes_ > budget_bytes_ && entries_.size() > 1) {
    const auto oldest = std::ranges::min_element(entries_, {}, &Entry::last_use);
    bytes_ -= oldest->bytes;
    entries_.erase(oldest);
  }
}

}  // namespace syntax::detail
