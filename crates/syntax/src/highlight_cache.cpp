#include "highlight_cache.h"

#include <algorithm>
#include <cstddef>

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

// Where `text` ends when it starts at `start`.
TSPoint end_point(std::string_view text, TSPoint start = {0, 0}) {
  const std::size_t last_line = text.rfind('\n');
  if (last_line == std::string_view::npos) return {start.row, start.column + static_cast<std::uint32_t>(text.size())};
  const auto rows = static_cast<std::uint32_t>(std::ranges::count(text, '\n'));
  return {start.row + rows, static_cast<std::uint32_t>(text.size() - last_line - 1)};
}

// Whether the nodes under two cursors hold the same tree: the same subtree
// at the same place, or the same kind over the same bytes whose children
// hold the same trees in the same fields (a parse makes some nodes again
// rather than take them over: comments, the nodes next to an edit).
bool same_tree(TSTreeCursor& a, TSTreeCursor& b) {
  const TSNode x = ts_tree_cursor_current_node(&a);
  const TSNode y = ts_tree_cursor_current_node(&b);
  if (ts_node_start_byte(x) != ts_node_start_byte(y)) return false;
  if (x.id == y.id) return true;
  if (ts_node_symbol(x) != ts_node_symbol(y) || ts_node_end_byte(x) != ts_node_end_byte(y) ||
      ts_node_child_count(x) != ts_node_child_count(y) ||
      ts_tree_cursor_current_field_id(&a) != ts_tree_cursor_current_field_id(&b)) {
    return false;
  }
  if (!ts_tree_cursor_goto_first_child(&a)) return true;
  ts_tree_cursor_goto_first_child(&b);
  bool same = true;
  do {
    same = same_tree(a, b);
  } while (same && ts_tree_cursor_goto_next_sibling(&a) && ts_tree_cursor_goto_next_sibling(&b));
  ts_tree_cursor_goto_parent(&a);
  ts_tree_cursor_goto_parent(&b);
  return same;
}

// Where highlighting must start again after appending to a text of
// `old_len` bytes: the start of the first top-level node of `new_tree` that
// does not hold the tree `old_tree` (edited for the append) held there, or
// that reaches the old end (it may have grown). A node that holds the same
// tree holds the same captures, whatever became of the root: an unfinished
// construct at the end can turn the whole tree into an error node and back,
// and the ranges the trees report as changed then cover the whole text.
std::uint32_t restart_byte(const TSTree& old_tree, const TSTree& new_tree, std::uint32_t old_len) {
  TSTreeCursor old_cursor = ts_tree_cursor_new(ts_tree_root_node(&old_tree));
  TSTreeCursor new_cursor = ts_tree_cursor_new(ts_tree_root_node(&new_tree));
  std::uint32_t restart = old_len;
  bool old_left = ts_tree_cursor_goto_first_child(&old_cursor);
  for (bool new_left = ts_tree_cursor_goto_first_child(&new_cursor); new_left;
       new_left = ts_tree_cursor_goto_next_sibling(&new_cursor)) {
    const TSNode node = ts_tree_cursor_current_node(&new_cursor);
    const std::uint32_t start = ts_node_start_byte(node);
    while (old_left && ts_node_start_byte(ts_tree_cursor_current_node(&old_cursor)) < start) {
      old_left = ts_tree_cursor_goto_next_sibling(&old_cursor);
    }
    if (!old_left || ts_node_end_byte(node) >= old_len || !same_tree(old_cursor, new_cursor)) {
      restart = std::min(restart, start);
      break;
    }
  }
  ts_tree_cursor_delete(&new_cursor);
  ts_tree_cursor_delete(&old_cursor);
  return restart;
}

}  // namespace

std::vector<SyntaxHighlight> HighlightCache::highlights(const Syntax& syntax, const ropex::Ropex& rope,
                                                        xstd::Range range) {
  return style_pieces(answer(syntax, rope, range, kNoLimit, nullptr).captured, syntax.capture_styles());
}

SyntaxHighlightsTail HighlightCache::highlights_after(const Syntax& syntax, const ropex::Ropex& rope,
                                                      std::size_t known_len, HighlightBudget budget) {
  std::optional<Extension> extension;
  const Entry& found = answer(syntax, rope, {0, rope.len()}, budget, &extension);
  const std::size_t first = extension && extension->old_len == known_len ? extension->kept_pieces : 0;
  SyntaxHighlightsTail tail = style_pieces_from(found.captured, syntax.capture_styles(), first);
  tail.complete = !found.parse && !found.capture;
  return tail;
}

const HighlightCache::Entry& HighlightCache::answer(const Syntax& syntax, const ropex::Ropex& rope,
                                                    xstd::Range range, HighlightBudget budget,
                                                    std::optional<Extension>* extension) {
  std::string text = text_of(rope);
  if (Entry* hit = find(syntax, text, range)) {
    hit->last_use = ++clock_;
    if (hit->parse || hit->capture) {
      bytes_ -= hit->bytes;
      go_on(*hit, syntax, rope, budget, hit->text.size(), extension);
      hit->bytes = bytes_of(*hit);
      bytes_ += hit->bytes;
    }
    return *hit;
  }

  const bool whole = range.start == 0 && range.end == text.size();
  Entry entry{syntax.name(), std::move(text), range, {}, nullptr, 0, ++clock_};
  if (Entry* extended = whole ? find_extended(syntax, entry.text) : nullptr) {
    // The entry's tree stays as it is until the new parse and query end: one
    // that spends its budget starts again from it with the next text.
    Tree edited(ts_tree_copy(extended->tree.get()));
    const std::uint32_t parsed_len = extended->parsed_len;
    const TSPoint new_end = end_point(std::string_view(entry.text).substr(parsed_len), extended->end);
    const TSInputEdit edit{parsed_len, parsed_len, static_cast<std::uint32_t>(entry.text.size()),
                           extended->end, extended->end, new_end};
    ts_tree_edit(edited.get(), &edit);
    entry.captured = std::move(extended->captured);
    entry.tree = std::move(extended->tree);
    entry.parsed_len = parsed_len;
    entry.end = extended->end;
    entry.parse.emplace(syntax, std::move(edited));
    const std::size_t known_len = extended->text.size();
    bytes_ -= extended->bytes;
    entries_.erase(entries_.begin() + (extended - entries_.data()));
    go_on(entry, syntax, rope, budget, known_len, extension);
  } else {
    Tree tree = parse(syntax, rope);
    entry.captured = capture_pieces(syntax, rope, *tree, range);
    if (whole) {
      entry.tree = std::move(tree);
      entry.parsed_len = static_cast<std::uint32_t>(entry.text.size());
      entry.end = end_point(entry.text);
    }
  }

  insert(std::move(entry));
  // The newest entry stays last, whatever the budget let go.
  return entries_.back();
}

void HighlightCache::go_on(Entry& entry, const Syntax& syntax, const ropex::Ropex& rope, HighlightBudget budget,
                           std::size_t known_len, std::optional<Extension>* extension) {
  std::vector<CapturedPiece>& pieces = entry.captured.pieces;
  // Until both end, the caller's pieces stand, and so do the bytes it holds
  // unstyled.
  const auto unfinished = [&] {
    if (extension) *extension = Extension{known_len, pieces.size()};
  };
  if (entry.parse) {
    Tree tree = entry.parse->run(rope, budget.parse);
    if (!tree) return unfinished();
    const std::uint32_t restart = restart_byte(entry.parse->old_tree(), *tree, entry.parsed_len);
    entry.parse.reset();
    entry.capture.emplace(syntax, rope, std::move(tree), xstd::Range{restart, entry.text.size()});
  }
  std::optional<CapturedText> fresh = entry.capture->run(budget.query);
  if (!fresh) return unfinished();
  const auto restart = static_cast<std::uint32_t>(entry.capture->range().start);
  const std::uint32_t old_len = entry.parsed_len;

  // The captures opened before the restart stay; those opened from it on
  // are found again.
  std::erase_if(pieces, [&](const CapturedPiece& piece) { return piece.start >= restart; });
  // Only the last piece kept can reach past the restart.
  if (extension) {
    *extension = Extension{known_len, pieces.size() - (!pieces.empty() && pieces.back().end > restart ? 1 : 0)};
  }
  for (CapturedPiece& kept : pieces) kept.end = std::min(kept.end, restart);
  std::vector<OpenedCapture>& opened = entry.captured.opened;
  const std::uint32_t kept_opened =
      pieces.empty() ? 0 : std::ranges::max(pieces, {}, &CapturedPiece::opened).opened + 1;
  opened.resize(kept_opened);
  for (OpenedCapture& capture : fresh->opened) {
    if (capture.parent != OpenedCapture::kNone) capture.parent += kept_opened;
    opened.push_back(capture);
  }
  for (const CapturedPiece& piece : fresh->pieces) {
    pieces.push_back({piece.start + restart, piece.end + restart, piece.opened + kept_opened});
  }
  entry.tree = std::move(*entry.capture).take_tree();
  entry.capture.reset();
  entry.end = end_point(std::string_view(entry.text).substr(old_len), entry.end);
  entry.parsed_len = static_cast<std::uint32_t>(entry.text.size());
}

HighlightCache::Entry* HighlightCache::find(const Syntax& syntax, std::string_view text, xstd::Range range) {
  for (Entry& entry : entries_) {
    if (entry.range == range && entry.text.size() == text.size() && entry.language == syntax.name() &&
        entry.text == text) {
      return &entry;
    }
  }
  return nullptr;
}

HighlightCache::Entry* HighlightCache::find_extended(const Syntax& syntax, std::string_view text) {
  Entry* best = nullptr;
  for (Entry& entry : entries_) {
    if (entry.tree && entry.language == syntax.name() && entry.text.size() < text.size() &&
        text.starts_with(entry.text) && (best == nullptr || entry.text.size() > best->text.size())) {
      best = &entry;
    }
  }
  return best;
}

std::size_t HighlightCache::bytes_of(const Entry& entry) {
  // An unfinished parse or query holds about another tree.
  const std::size_t trees = (entry.tree ? 1 : 0) + (entry.parse || entry.capture ? 1 : 0);
  return sizeof(Entry) + entry.text.size() * (1 + trees * kTreeBytesPerTextByte) +
         entry.captured.pieces.size() * sizeof(CapturedPiece) + entry.captured.opened.size() * sizeof(OpenedCapture);
}

void HighlightCache::insert(Entry entry) {
  entry.bytes = bytes_of(entry);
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
