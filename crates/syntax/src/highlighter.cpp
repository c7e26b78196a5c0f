/*
 * Turns rope text into syntax trees, runs a language's query over a tree and hands back
 * highlights. The plain and the resumable entry points share one path: SyntaxCaptureLayer filters
 * what a query cursor finds, the captures are collected to the end, cut_pieces drives
 * SyntaxChunkIter over them to get pieces, and style_pieces_from pairs pieces with styles. The
 * resumable forms add a progress callback that counts down a budget, and keep unfinished work in
 * the parser or in the Query between runs.
 */
#include "highlighter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>

#include "query_predicates.h"
#include "tree_sitter_pool.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace syntax::detail {

namespace {

constexpr std::string_view kHighlighterLogTarget = "syntax::syntax_manager";

// Counts finished parses; a run stopped by its budget adds nothing. Relaxed order is enough
// because no other data is published through it.
std::atomic<std::uint64_t> parses{0};

// A length of zero tells the runtime that the text has ended. The bytes are not copied here, so
// they must stay in place until its next read.
const char* read_rope(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
  const std::string_view bytes = static_cast<ropex::RopexProvider*>(payload)->read(byte);
  *bytes_read = static_cast<std::uint32_t>(bytes.size());
  return bytes.data();
}

TSInput rope_input(ropex::RopexProvider& provider) {
  TSInput input{};
  input.payload = &provider;
  input.read = read_rope;
  input.encoding = TSInputEncodingUTF8;
  return input;
}

// The runtime refuses a grammar built for an incompatible ABI, and a parser without a language
// yields no tree, so this comes before parsing.
void set_language(TSParser& parser, const Syntax& syntax) {
  if (!ts_parser_set_language(&parser, syntax.language())) xlog::fatal("parser language should be set");
}

// Called by the runtime at each check of its progress: stops the parse at
// the first check the budget does not cover.
bool budget_spent(TSParseState* state) {
  std::uint32_t& checks_left = *static_cast<std::uint32_t*>(state->payload);
  // Tested before the decrement, since an unsigned zero would wrap to 4294967295. With a budget of
  // 2 the first two checks pass and the third stops; with 0 the first one stops.
  if (checks_left == 0) return true;
  --checks_left;
  return false;
}

// A query's budget: a cursor stopped by it answers "no more captures" just
// as one that has reached the end does, so the stop is noted here.
struct QueryChecks {
  std::uint32_t left = 0;
  bool spent = false;
};

bool query_budget_spent(TSQueryCursorState* state) {
  QueryChecks& checks = *static_cast<QueryChecks*>(state->payload);
  if (checks.left == 0) {
    checks.spent = true;
    return true;
  }
  --checks.left;
  return false;
}

// The pieces of `range` under `captures`, which the query found there.
CapturedText cut_pieces(std::span<const Capture> captures, const ropex::Ropex& rope, const CaptureStyles& styles,
                        xstd::Range range) {
  SyntaxChunkIter chunks(captures, rope.chunk_iter_from_range(range.start, range.end), styles, range.start);
  CapturedText captured;
  std::uint32_t offset = 0;
  while (const auto chunk = chunks.next()) {
    XLOG_DEBUG_T(kHighlighterLogTarget, "syntax_chunk={:?}", *chunk);
    // Offsets count from the range's start and advance over uncaptured chunks too. For "fn x" with
    // both words captured, "fn" gives {0, 2}, the space moves offset to 3 without a piece, and "x"
    // gives {3, 4}.
    const auto end = offset + static_cast<std::uint32_t>(chunk->text.size());
    if (chunk->opened) captured.pieces.push_back({offset, end, *chunk->opened});
    offset = end;
  }
  captured.opened = std::move(chunks).take_opened();
  return captured;
}

}  // namespace

Tree parse(const Syntax& syntax, const ropex::Ropex& rope, const TSTree* old_tree) {
  ropex::RopexProvider provider(rope);
  const Parser parser;
  set_language(*parser.get(), syntax);
  Tree tree(ts_parser_parse(parser.get(), old_tree, rope_input(provider)));
  // No progress callback is installed here, so a missing tree cannot mean a stop to be resumed.
  if (!tree) xlog::fatal("parser parse_with should succeed");
  parses.fetch_add(1, std::memory_order_relaxed);
  return tree;
}

ResumableParse::ResumableParse(const Syntax& syntax, Tree old_tree)
    : parser_(std::make_unique<Parser>()), old_tree_(std::move(old_tree)) {
  set_language(*parser_->get(), syntax);
}

// Defaulted here and not in the header, where Pooled is only declared: destroying the unique_ptr
// needs the complete type.
ResumableParse::ResumableParse(ResumableParse&&) noexcept = default;
ResumableParse& ResumableParse::operator=(ResumableParse&&) noexcept = default;
ResumableParse::~ResumableParse() = default;

Tree ResumableParse::run(const ropex::Ropex& rope, WorkBudget budget) {
  ropex::RopexProvider provider(rope);
  if (budget == kNoWorkLimit) {
    Tree tree(ts_parser_parse(parser_->get(), old_tree_.get(), rope_input(provider)));
    if (!tree) xlog::fatal("parser parse_with should succeed");
    parses.fetch_add(1, std::memory_order_relaxed);
    return tree;
  }
  std::uint32_t checks_left = budget.progress_checks;
  const TSParseOptions options{.payload = &checks_left, .progress_callback = budget_spent};
  // A parse stopped by its budget stays in the parser, and the next run
  // resumes it: the runtime then keeps the tree it was first given.
  Tree tree(ts_parser_parse_with_options(parser_->get(), old_tree_.get(), rope_input(provider), options));
  // A null tree means the budget ran out. A parse spread over several runs is thus counted once,
  // at its end.
  if (tree) parses.fetch_add(1, std::memory_order_relaxed);
  return tree;
}

CapturedText capture_pieces(const Syntax& syntax, const ropex::Ropex& rope, const TSTree& tree, xstd::Range range) {
  const ropex::RopexProvider text(rope);
  const QueryCursor cursor;
  // The cursor reports matches that intersect the range, so a captured node may start before it or
  // end after it.
  ts_query_cursor_set_byte_range(cursor.get(), static_cast<std::uint32_t>(range.start),
                                 static_cast<std::uint32_t>(range.end));
  ts_query_cursor_exec(cursor.get(), &syntax.query(), ts_tree_root_node(&tree));

  SyntaxCaptureIter captures;
  captures.add_layer(SyntaxCaptureLayer(cursor.get(), syntax.predicates(), text, 0));
  std::vector<Capture> found;
  while (const auto capture = captures.next()) found.push_back(*capture);
  return cut_pieces(found, rope, syntax.capture_styles(), range);
}

// The cursor and the layer point at members, so a Query must stay at one address: ResumableCapture
// holds it by unique_ptr and moves only that pointer. Members are initialised in declaration
// order, which puts checks before options, and syntax, text and cursor before layer, as the
// initialisers need.
struct ResumableCapture::Query {
  // The rope is copied into its member first and the parameter moved into text after; declaring
  // text above rope would copy a moved-from rope.
  Query(const Syntax& syntax, ropex::Ropex rope, Tree tree, xstd::Range range)
      : syntax(syntax), rope(rope), text(std::move(rope)), tree(std::move(tree)), range(range) {
    ts_query_cursor_set_byte_range(cursor.get(), static_cast<std::uint32_t>(range.start),
                                   static_cast<std::uint32_t>(range.end));
    // The parameter tree is already moved from, hence this->tree. The cursor keeps pointers to the
    // query and the options, so both must outlast this constructor.
    ts_query_cursor_exec_with_options(cursor.get(), &this->syntax.query(), ts_tree_root_node(this->tree.get()),
                                      &options);
  }

  Syntax syntax;
  ropex::Ropex rope;
  ropex::RopexProvider text;  // the predicates read node texts through it
  Tree tree;
  xstd::Range range;
  QueryChecks checks;
  TSQueryCursorOptions options{.payload = &checks, .progress_callback = query_budget_spent};
  QueryCursor cursor;
  // One layer, as capture_pieces has: a layer whose cursor stopped is
  // advanced again, where a capture iterator would take it for exhausted.
  SyntaxCaptureLayer layer{cursor.get(), syntax.predicates(), text, 0};
  std::vector<Capture> found;
};

ResumableCapture::ResumableCapture(const Syntax& syntax, ropex::Ropex rope, Tree tree, xstd::Range range)
    : query_(std::make_unique<Query>(syntax, std::move(rope), std::move(tree), range)) {}

ResumableCapture::ResumableCapture(ResumableCapture&&) noexcept = default;
ResumableCapture& ResumableCapture::operator=(ResumableCapture&&) noexcept = default;
ResumableCapture::~ResumableCapture() = default;

std::optional<CapturedText> ResumableCapture::run(WorkBudget budget) {
  Query& query = *query_;
  // Also clears spent; left set, it would make a run that reaches the end look stopped.
  // kNoWorkLimit has no path of its own here and simply counts down from 4294967295.
  query.checks = QueryChecks{.left = budget.progress_checks};
  for (;;) {
    query.layer.advance();
    const std::optional<Capture>& capture = query.layer.next_capture();
    if (!capture) break;
    // The list grows across runs, so captures found before a stop are kept.
    query.found.push_back(*capture);
  }
  // Stopped by the budget, the cursor goes on from where it stood at the
  // next run; it may have handed out captures after the budget ran out.
  if (query.checks.spent) return std::nullopt;
  return cut_pieces(query.found, query.rope, query.syntax.capture_styles(), query.range);
}

xstd::Range ResumableCapture::range() const { return query_->range; }
const TSTree& ResumableCapture::tree() const { return *query_->tree; }
// Leaves the Query without its tree, which the cursor and tree() still read: call neither run nor
// tree() afterwards.
Tree ResumableCapture::take_tree() && { return std::move(query_->tree); }

std::vector<SyntaxHighlight> style_pieces(const CapturedText& captured, const CaptureStyles& styles) {
  return style_pieces_from(captured, styles, 0).highlights;
}

SyntaxHighlightsTail style_pieces_from(const CapturedText& captured, const CaptureStyles& styles,
                                       std::size_t first) {
  // A query has a few dozen captures and a long block many thousand pieces:
  // look each capture up once, and each opened capture's style once (the
  // one it sits in comes before it).
  std::vector<const SyntaxHighlightStyle*> by_capture;
  // The table is as long as the highest styled index needs: styles for 1 and 4 give five slots,
  // with 0, 2 and 3 null.
  for (const auto& [capture, style] : styles) {
    if (capture >= by_capture.size()) by_capture.resize(capture + 1, nullptr);
    by_capture[capture] = &style;
  }
  std::vector<const SyntaxHighlightStyle*> by_opened(captured.opened.size(), nullptr);
  for (std::size_t i = 0; i < captured.opened.size(); ++i) {
    const OpenedCapture& opened = captured.opened[i];
    const SyntaxHighlightStyle* own = opened.capture < by_capture.size() ? by_capture[opened.capture] : nullptr;
    // The parent's slot is already final, so one step reaches through a whole chain: if 0 is
    // styled and 1 and 2 are not, with parents 0 and 1, slot 1 copies slot 0 and slot 2 copies
    // slot 1.
    by_opened[i] = own != nullptr || opened.parent == OpenedCapture::kNone ? own : by_opened[opened.parent];
  }
  const std::span<const CapturedPiece> pieces = captured.pieces;
  // Clamped so that the subtraction and the subspan below stay in bounds when first is past the
  // end.
  first = std::min(first, pieces.size());
  SyntaxHighlightsTail tail;
  for (std::size_t i = first; i-- > 0;) {
    if (by_opened[pieces[i].opened] != nullptr) {
      tail.from = pieces[i].end;
      break;
    }
  }
  tail.highlights.reserve(pieces.size() - first);
  for (const CapturedPiece& piece : pieces.subspan(first)) {
    if (const SyntaxHighlightStyle* style = by_opened[piece.opened]) {
      tail.highlights.push_back({*style, {piece.start, piece.end}});
    }
  }
  return tail;
}

std::vector<SyntaxHighlight> highlight_tree(const Syntax& syntax, const ropex::Ropex& rope, const TSTree& tree,
                                            xstd::Range range) {
  return style_pieces(capture_pieces(syntax, rope, tree, range), syntax.capture_styles());
}

SyntaxCaptureLayer::SyntaxCaptureLayer(TSQueryCursor* cursor, const QueryPredicates& predicates,
                                       const ropex::RopexProvider& text, std::uint32_t depth)
    : cursor_(cursor), predicates_(&predicates), text_(&text), depth_(depth) {}

void SyntaxCaptureLayer::advance() {
  TSQueryMatch match;
  std::uint32_t capture_index = 0;
  while (ts_query_cursor_next_capture(cursor_, &match, &capture_index)) {
    // A match comes back once for each of its captures, and capture_index picks the current one.
    // Removing a failed match keeps its remaining captures from being returned.
    if (predicates_->satisfied(match, *text_)) {
      const TSQueryCapture& capture = match.captures[capture_index];
      next_capture_ = Capture{capture.node, capture.index};
      return;
    }
    ts_query_cursor_remove_match(cursor_, match.id);
  }
  next_capture_.reset();
}

SyntaxCaptureLayer::SortKey SyntaxCaptureLayer::sort_key() const {
  constexpr auto kLast = std::numeric_limits<std::uint32_t>::max();
  // End is 0 because ends sort descending, so the smallest end comes last among equal starts.
  if (!next_capture_) return {kLast, 0, kLast};
  return {ts_node_start_byte(next_capture_->node), ts_node_end_byte(next_capture_->node), depth_};
}

void SyntaxCaptureIter::add_layer(SyntaxCaptureLayer layer) {
  layer.advance();
  if (!layer.next_capture()) {
    layers_.push_back(std::move(layer));
    return;
  }
  const auto key = layer.sort_key();
  // The active layers are sorted, so a binary search finds the place; the strict comparison puts
  // the new layer before one with an equal key.
  const auto place = std::partition_point(layers_.begin(), layers_.begin() + static_cast<std::ptrdiff_t>(active_),
                                          [&](const SyntaxCaptureLayer& l) { return l.sort_key() < key; });
  layers_.insert(place, std::move(layer));
  ++active_;
}

std::optional<Capture> SyntaxCaptureIter::next() {
  if (active_ == 0) return std::nullopt;
  const Capture result = *layers_.front().next_capture();
  layers_.front().advance();
  const auto active_end = layers_.begin() + static_cast<std::ptrdiff_t>(active_);
  if (layers_.front().next_capture()) {
    // Move it back past every following layer whose key is not greater.
    const auto key = layers_.front().sort_key();
    // The other active layers are still sorted; only the front has changed. From A, B, C, when A's
    // new key falls between B's and C's, place is C and the rotation gives B, A, C.
    const auto place = std::partition_point(layers_.begin() + 1, active_end,
                                            [&](const SyntaxCaptureLayer& l) { return l.sort_key() <= key; });
    std::rotate(layers_.begin(), layers_.begin() + 1, place);
  } else {
    std::rotate(layers_.begin(), layers_.begin() + 1, active_end);
    --active_;
  }
  return result;
}

SyntaxChunkIter::SyntaxChunkIter(std::span<const Capture> captures, ropex::ChunkIter chunks,
                                 const CaptureStyles& styles, std::size_t position)
    : captures_(captures), chunks_(std::move(chunks)), styles_(&styles), position_(position) {}

// Cuts one chunk per call: drops captures that have ended, opens those that have started, then
// stops at the nearest of the next capture's start, the rope chunk's end and the innermost
// capture's end.
std::optional<SyntaxChunk> SyntaxChunkIter::next() {
  while (!stack_.empty() && stack_.back().end <= position_) stack_.pop_back();
  for (; next_capture_ < captures_.size() && ts_node_start_byte(captures_[next_capture_].node) <= position_;
       ++next_capture_) {
    // A capture the theme gives no style (a spell-check marker, a plain
    // name) keeps the style of the capture it sits in.
    const Capture& capture = captures_[next_capture_];
    const auto style = styles_->find(capture.index);
    const std::uint32_t end = ts_node_end_byte(capture.node);
    // A capture that runs past the end of the open one only overlaps it, so it gets no parent and
    // inherits no style.
    const bool nested = !stack_.empty() && end <= stack_.back().end;
    const auto* inherited = nested ? stack_.back().style : nullptr;
    opened_.push_back({capture.index, nested ? stack_.back().opened : OpenedCapture::kNone});
    stack_.push_back({end, style == styles_->end() ? inherited : &style->second,
                      static_cast<std::uint32_t>(opened_.size() - 1)});
  }
  const std::size_t boundary = next_capture_ < captures_.size() ? ts_node_start_byte(captures_[next_capture_].node)
                                                                : std::numeric_limits<std::size_t>::max();

  const std::size_t piece_start = chunks_.offset();
  const auto piece = chunks_.peek();
  if (!piece) return std::nullopt;
  const std::size_t piece_end = piece_start + piece->size();
  while (!stack_.empty() && stack_.back().end < position_) stack_.pop_back();

  // With a chunk of [0, 10), position_ 2, an innermost end of 6 and the next capture at 4, the
  // piece is bytes 2 to 4. The pops above leave no innermost end below position_, so the length
  // cannot wrap.
  std::size_t end = std::min(boundary, piece_end);
  if (!stack_.empty()) end = std::min<std::size_t>(end, stack_.back().end);
  const SyntaxChunk chunk{piece->substr(position_ - piece_start, end - position_),
                          stack_.empty() ? nullptr : stack_.back().style,
                          stack_.empty() ? std::nullopt : std::optional(stack_.back().opened)};
  position_ = end;
  if (position_ == piece_end) {
    chunks_.next();
  } else {
    chunks_.seek(position_);
  }
  return chunk;
}

}  // namespace syntax::detail

namespace syntax {
std::uint64_t parse_count() { return detail::parses.load(std::memory_order_relaxed); }
}  // namespace syntax

fmt::format_context::iterator fmt::formatter<syntax::detail::SyntaxChunk>::format(
    const syntax::detail::SyntaxChunk& chunk, fmt::format_context& ctx) const {
  if (chunk.syntax_highlight_style == nullptr) {
    return fmt::format_to(ctx.out(), "SyntaxChunk {{ text: {:?}, syntax_highlight_style: None }}", chunk.text);
  }
  return fmt::format_to(ctx.out(), "SyntaxChunk {{ text: {:?}, syntax_highlight_style: Some({:?}) }}", chunk.text,
                        chunk.syntax_highlight_style->name);
}
