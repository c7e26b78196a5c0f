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
// whole) takes that entry's tree: the tree is edited for the appended bytes
// and parsed again incrementally; the pieces before the first top-level node
// that the parse changed (or that reaches the old end) are kept, and the
// query runs again only from that node's start. The entry extended is
// replaced by the new one. Asked for what changed since the text extended
// (`highlights_after`), the answer styles only the pieces from there on.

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

class HighlightCache {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = 16 << 20;

  explicit HighlightCache(std::size_t budget_bytes = kDefaultBudgetBytes) : budget_bytes_(budget_bytes) {}

  std::vector<SyntaxHighlight> highlights(const Syntax& syntax, const ropex::Ropex& rope, xstd::Range range);

  // The highlights of the whole of `rope`, whose first `known_len` bytes are
  // a text the caller holds the highlights of under the same styles: only
  // those that differ from the caller's, when the entry extended was that
  // text; else all of them, from 0.
  SyntaxHighlightsTail highlights_after(const Syntax& syntax, const ropex::Ropex& rope, std::size_t known_len);

  // What the entries take now, as counted against the budget.
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string language;
    std::string text;
    xstd::Range range;
    CapturedText captured;
    Tree tree;  // only over a whole text
    std::size_t bytes;
    std::uint64_t last_use;
    TSPoint end{};  // where the text ends, with a tree
  };

  // How the answer for a text that extended an entry relates to that
  // entry's: the first `kept_pieces` pieces are the same.
  struct Extension {
    std::size_t old_len = 0;
    std::size_t kept_pieces = 0;
  };

  // The entry that answers for `range` of `rope`, found, extended or made;
  // `extension`, when given, is set when an entry was extended.
  const CapturedText& captured(const Syntax& syntax, const ropex::Ropex& rope, xstd::Range range,
                               std::optional<Extension>* extension);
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
