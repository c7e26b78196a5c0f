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
// replaced by the new one.

#include <cstddef>
#include <cstdint>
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
  };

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
