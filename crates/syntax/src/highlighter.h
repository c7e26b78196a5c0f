#pragma once

// The highlighter's steps, each over one language and one rope:
//
//   parse            text -> tree     a pooled parser reads the rope chunk by
//                                     chunk; with an earlier tree (edited to
//                                     match the text) it parses incrementally;
//                                     a ResumableParse may stop when its
//                                     budget of work is spent and go on later
//   capture_pieces   tree -> captured pieces
//                      a pooled query cursor runs the language's query over
//                      the byte range asked for; SyntaxCaptureIter hands out
//                      the captures that pass the query's predicates in
//                      document order; SyntaxChunkIter cuts the rope's chunks
//                      at capture boundaries; each piece under an open
//                      capture keeps the innermost one (and through it the
//                      ones it sits in), counted from the range's start; a
//                      ResumableCapture may stop when its budget of work is
//                      spent and go on later
//   style_pieces     captured pieces -> highlights
//                      a piece takes the style of its innermost capture, or
//                      of the nearest one it sits in that the theme styles;
//                      a piece with none is left unstyled; a text that grew
//                      styles only the pieces from where it changed on
//   highlight_tree   both in turn
//
// The pieces depend on the grammar and the query only, not on the theme, so
// a theme switch restyles them without parsing or querying again.
//
// Highlights are in text order, never overlap and are never merged: a capture
// that spans several rope chunks gives one highlight per piece.

#include <cstdint>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <fmt/core.h>
#include <tree_sitter/api.h>

#include "ropex/chunk_iter.h"
#include "ropex/ropex.h"
#include "ropex/ropex_provider.h"
#include "syntax/language_table.h"
#include "syntax/syntax_highlight.h"
#include "xstd/range.h"
#include "zuda/util/debug_formatter.h"

namespace syntax::detail {

class QueryPredicates;

struct TreeDelete {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Tree = std::unique_ptr<TSTree, TreeDelete>;

// Parses `rope` with `syntax`'s grammar; `old_tree`, when given, must have
// been edited to match the rope. "parser language should be set" and "parser
// parse_with should succeed" stop the program.
Tree parse(const Syntax& syntax, const ropex::Ropex& rope, const TSTree* old_tree = nullptr);

template <typename T>
class Pooled;  // tree_sitter_pool.h

// How much work a parse or a query may do before it stops, counted in the
// runtime's checks of its progress, which come at fixed points of its work
// (a parse checks about every hundred parse steps, a query cursor every
// hundred steps of its walk): a budget stops the same work on the same text
// at the same place on any machine, however loaded.
struct WorkBudget {
  std::uint32_t progress_checks;

  friend bool operator==(WorkBudget, WorkBudget) = default;
};

inline constexpr WorkBudget kNoWorkLimit{std::numeric_limits<std::uint32_t>::max()};

// An incremental parse of one text that may stop when its budget is spent:
// run again over the same text, it goes on where it stopped rather than from
// the start, with a new budget. The earlier tree it reuses, edited to match
// the text, stays as it was given, to be compared with the tree the parse
// makes.
class ResumableParse {
 public:
  // "parser language should be set" stops the program.
  ResumableParse(const Syntax& syntax, Tree old_tree);
  ResumableParse(ResumableParse&&) noexcept;
  ResumableParse& operator=(ResumableParse&&) noexcept;
  ~ResumableParse();

  // The tree of `rope`, or none when `budget` ran out first; `rope` holds the
  // same text at every run. Without a limit, "parser parse_with should
  // succeed" stops the program when no tree comes.
  Tree run(const ropex::Ropex& rope, WorkBudget budget);
  const TSTree& old_tree() const { return *old_tree_; }

 private:
  std::unique_ptr<Pooled<TSParser>> parser_;  // holds the unfinished parse between runs
  Tree old_tree_;
};

// A capture opened over some text, and the one it sits in when it ends
// inside that one: a capture the theme gives no style takes the style of the
// one it sits in.
struct OpenedCapture {
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t capture;  // its index in the query
  std::uint32_t parent;   // an earlier opened capture, or kNone
};

// Bytes [start, end) of the range highlighted, under opened capture
// `opened` as the innermost one. 32 bits: the highlighter's memory keeps
// many of them.
struct CapturedPiece {
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t opened;
};

struct CapturedText {
  std::vector<OpenedCapture> opened;
  std::vector<CapturedPiece> pieces;
};

CapturedText capture_pieces(const Syntax& syntax, const ropex::Ropex& rope, const TSTree& tree, xstd::Range range);

// What capture_pieces finds, found by a query that may stop when its budget
// is spent: run again, it goes on where it stopped, with a new budget, and
// ends with the pieces a run without a limit finds. It keeps what the query
// reads between runs (the language, the text, the tree), so that the caller
// need not.
class ResumableCapture {
 public:
  ResumableCapture(const Syntax& syntax, ropex::Ropex rope, Tree tree, xstd::Range range);
  ResumableCapture(ResumableCapture&&) noexcept;
  ResumableCapture& operator=(ResumableCapture&&) noexcept;
  ~ResumableCapture();

  // The pieces of the whole range once the query reaches its end, or none
  // when `budget` ran out first.
  std::optional<CapturedText> run(WorkBudget budget);
  xstd::Range range() const;
  const TSTree& tree() const;
  Tree take_tree() &&;

 private:
  struct Query;  // where it stands; the runtime's cursor points into it
  std::unique_ptr<Query> query_;
};

std::vector<SyntaxHighlight> style_pieces(const CapturedText& captured, const CaptureStyles& styles);

// The highlights of the pieces from piece `first` on, and as `from` where
// the last highlight of the pieces before it ends (0: none).
SyntaxHighlightsTail style_pieces_from(const CapturedText& captured, const CaptureStyles& styles,
                                       std::size_t first);

std::vector<SyntaxHighlight> highlight_tree(const Syntax& syntax, const ropex::Ropex& rope, const TSTree& tree,
                                            xstd::Range range);

// A capture as the iterators hand it out.
struct Capture {
  TSNode node;
  std::uint32_t index;  // the capture's index in the query
};

// One stream of captures: a query cursor's run, matches failing their
// predicates dropped.
class SyntaxCaptureLayer {
 public:
  SyntaxCaptureLayer(TSQueryCursor* cursor, const QueryPredicates& predicates, const ropex::RopexProvider& text,
                     std::uint32_t depth);

  // Advances the captures: the next capture becomes the one the layer holds.
  void advance();
  const std::optional<Capture>& next_capture() const { return next_capture_; }

  // (start byte, end byte descending, depth); an exhausted layer sorts last.
  struct SortKey {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t depth;
    friend bool operator<(const SortKey& a, const SortKey& b) {
      if (a.start != b.start) return a.start < b.start;
      if (a.end != b.end) return a.end > b.end;
      return a.depth < b.depth;
    }
    friend bool operator<=(const SortKey& a, const SortKey& b) { return !(b < a); }
  };
  SortKey sort_key() const;

 private:
  TSQueryCursor* cursor_;
  const QueryPredicates* predicates_;
  const ropex::RopexProvider* text_;
  std::optional<Capture> next_capture_;
  std::uint32_t depth_;
};

// Captures of several layers in document order. The first `active` layers
// hold a next capture, in ascending sort-key order; the rest are exhausted.
class SyntaxCaptureIter {
 public:
  // Advances `layer` once and places it.
  void add_layer(SyntaxCaptureLayer layer);
  std::optional<Capture> next();

 private:
  std::vector<SyntaxCaptureLayer> layers_;
  std::size_t active_ = 0;
};

// A piece of text, never crossing a rope chunk, with the style that applies.
struct SyntaxChunk {
  std::string_view text;
  const SyntaxHighlightStyle* syntax_highlight_style;  // none: unstyled
  std::optional<std::uint32_t> opened;                 // the innermost open capture, in the opened list
};

class SyntaxChunkIter {
 public:
  // `captures` in document order, as SyntaxCaptureIter hands them out.
  SyntaxChunkIter(std::span<const Capture> captures, ropex::ChunkIter chunks, const CaptureStyles& styles,
                  std::size_t position);

  std::optional<SyntaxChunk> next();
  // Every capture opened so far, in order; a chunk's `opened` indexes it.
  std::vector<OpenedCapture> take_opened() && { return std::move(opened_); }

 private:
  struct OpenCapture {
    std::uint32_t end;
    const SyntaxHighlightStyle* style;
    std::uint32_t opened;
  };

  std::span<const Capture> captures_;
  std::size_t next_capture_ = 0;  // the first capture not yet opened
  std::vector<OpenCapture> stack_;
  std::vector<OpenedCapture> opened_;
  ropex::ChunkIter chunks_;
  const CaptureStyles* styles_;
  std::size_t position_;
};

}  // namespace syntax::detail

// "SyntaxChunk { text: \"fn\", syntax_highlight_style: Some(\"keyword\") }".
template <>
struct fmt::formatter<syntax::detail::SyntaxChunk> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const syntax::detail::SyntaxChunk& chunk, fmt::format_context& ctx) const;
};
