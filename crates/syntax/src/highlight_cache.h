#pragma once

// The highlighter's memory of its recent answers (see syntax/syntax_manager.h).
//
// An entry is keyed by language, text and range, and keeps the captured
// pieces found there (highlighter.h); an entry over a whole text also keeps
// its tree. The pieces do not depend on the theme: an answer styles them with
// the capture styles of the syntax asked with, so a theme switch restyles
// every remembered text without parsing or querying it again. The entries
// together stay within a budget of bytes (texts, pieces, and an estimate of
// the trees), the least recently used going first.
//
// A text that extends the text of an entry (same language, both asked for
// whole) takes that entry's tree: a copy of the tree is edited for the
// appended bytes and parsed again incrementally; the pieces before the first
// top-level node that the parse changed (or that reaches the old end) are
// kept, and the query runs again only from that node's start. The entry
// extended is replaced by the new one. Asked for what changed since the text
// extended (`highlights_after`), the answer styles only the pieces from
// there on.
//
// Asked that way, the parse and then the query over what it changed have
// budgets of work (highlighter.h): an unfinished construct at the end can
// send the runtime's error recovery back over much of the text, and the
// query must then capture all of that again. A parse or a query that spends
// its budget leaves the entry unfinished: it answers with the pieces of the
// last text it finished, the bytes after them unstyled, keeps that text's
// tree for the next text that extends it, and holds the stopped parse or
// query, which the next question about the same text resumes with a new
// budget. A question for the whole answer (`highlights`) finishes it
// whatever it takes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "highlighter.h"
#include "ropex/ropex.h"
#include "syntax/language_table.h"
#include "syntax/syntax_highlight.h"
#include "xstd/range.h"

namespace syntax::detail {

// What the answer for a grown text may spend: on its parse, and then on the
// query over what the parse changed.
struct HighlightBudget {
  WorkBudget parse;
  WorkBudget query;

  friend bool operator==(const HighlightBudget&, const HighlightBudget&) = default;
};

class HighlightCache {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = 16 << 20;
  // What a streamed block's piece may spend: on parsing 80 checks, about
  // 8,000 parse steps or 2 ms of a desktop processor's time (a 2,000-line
  // Rust file parses from nothing in about 560 checks, 13 ms), so that a few
  // frames' worth of error recovery is cut to well under one frame; on the
  // query 140 checks, about 2 ms too (the query over that whole file makes
  // about 590 checks in 8.5 ms).
  static constexpr HighlightBudget kGrowingBudget{.parse = {80}, .query = {140}};
  static constexpr HighlightBudget kNoLimit{.parse = kNoWorkLimit, .query = kNoWorkLimit};

  explicit HighlightCache(std::size_t budget_bytes = kDefaultBudgetBytes) : budget_bytes_(budget_bytes) {}

  std::vector<SyntaxHighlight> highlights(const Syntax& syntax, const ropex::Ropex& rope, xstd::Range range);

  // The highlights of the whole of `rope`, whose first `known_len` bytes are
  // a text the caller holds the highlights of under the same styles: only
  // those that differ from the caller's, when the entry extended (or resumed)
  // was that text; else all of them, from 0. A parse or query that needs
  // more than `budget` gives is left unfinished (`complete` false).
  SyntaxHighlightsTail highlights_after(const Syntax& syntax, const ropex::Ropex& rope, std::size_t known_len,
                                        HighlightBudget budget = kGrowingBudget);

  // What the entries take now, as counted against the budget.
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string language;
    std::string text;
    xstd::Range range;
    CapturedText captured;  // over the first `parsed_len` bytes
    Tree tree;              // only over a whole text: its first `parsed_len` bytes
    std::size_t bytes;
    std::uint64_t last_use;
    std::uint32_t parsed_len = 0;
    TSPoint end{};  // where the parsed bytes end, with a tree
    // Of the whole text, stopped when its budget was spent: the parse, or
    // once it ended the query over what it changed (which holds its tree).
    std::optional<ResumableParse> parse{};
    std::optional<ResumableCapture> capture{};
  };

  // How the answer for a text that extended (or resumed) an entry relates
  // to that entry's answer for its text of `old_len` bytes: the first
  // `kept_pieces` pieces are the same.
  struct Extension {
    std::size_t old_len = 0;
    std::size_t kept_pieces = 0;
  };

  // The entry that answers for `range` of `rope`, found, extended or made;
  // `extension`, when given, is set when an entry was extended or its parse
  // resumed.
  const Entry& answer(const Syntax& syntax, const ropex::Ropex& rope, xstd::Range range, HighlightBudget budget,
                      std::optional<Extension>* extension);
  // Runs `entry`'s parse within its budget; once it has ended, the query
  // finds the pieces from the first changed node on within its own, and
  // they replace the entry's from there. The caller's answer was for
  // `known_len` bytes.
  void go_on(Entry& entry, const Syntax& syntax, const ropex::Ropex& rope, HighlightBudget budget,
             std::size_t known_len, std::optional<Extension>* extension);
  static std::size_t bytes_of(const Entry& entry);
  Entry* find(const Syntax& syntax, std::string_view text, xstd::Range range);
  // The longest recent whole-text entry whose text `text` extends.
  Entry* find_extended(const Syntax& syntax, std::string_view text);
  void insert(Entry entry);

  std::size_t budget_bytes_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace syntax::detail
