#pragma once

// Regex: a regular expression, compiled once and then matched from any
// thread.
//
//   static const xregex::Regex kGap = xregex::Regex::fixed(R"(gap-(\d+))");
//   for (const xregex::Match& match : kGap.find_all(classes)) use(*match.group_text(1));
//
// Syntax: PCRE2's (Perl's), in UTF-8 mode with Unicode properties: "." is one
// character, and \d, \w, \s, \b and the POSIX classes follow Unicode ("é" is
// a word character, "-" is not). Inline options ("(?is)") work as usual.
//
// Searching goes left to right. find_all gives the non-overlapping matches in
// order: each search starts where the previous match ended, and after an
// empty match the next one may not be empty at the same place (so "a*" over
// "ba" gives "", "a", "").
//
// Subjects need not be valid UTF-8: bytes that form no character match
// nothing, and a match never contains them.
//
// A search that takes more than the match limit of steps (backtracking
// included) gives up and reports no match: a pattern that backtracks badly
// on some input then costs a bounded time instead of hanging its caller.
// find_all stops at such a search, keeping the matches before it.
//
// Ranges and texts are byte offsets into, and views of, the subject searched.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "xstd/error.h"
#include "xstd/range.h"

namespace xregex {

namespace detail {
struct Compiled;
}

struct CompileOptions {
  // Steps one search may take; none keeps the engine's default (ten million).
  std::optional<std::uint32_t> match_limit;
};

class Match {
 public:
  // The groups, the whole match (group 0) first; a group that took part in
  // no match is none.
  Match(std::string_view subject, std::vector<std::optional<xstd::Range>> groups)
      : subject_(subject), groups_(std::move(groups)) {}

  xstd::Range range() const { return *groups_.front(); }
  std::string_view text() const { return slice(range()); }

  // The number of groups of the pattern, group 0 included.
  std::size_t group_count() const { return groups_.size(); }
  // None for a group that did not take part, or beyond the pattern's groups.
  std::optional<xstd::Range> group(std::size_t index) const {
    return index < groups_.size() ? groups_[index] : std::nullopt;
  }
  std::optional<std::string_view> group_text(std::size_t index) const {
    const auto found = group(index);
    if (!found) return std::nullopt;
    return slice(*found);
  }

 private:
  std::string_view slice(xstd::Range range) const { return subject_.substr(range.start, range.end - range.start); }

  std::string_view subject_;
  std::vector<std::optional<xstd::Range>> groups_;
};

class Regex {
 public:
  // The pattern compiled, or an error naming where and why it does not.
  static xstd::Result<Regex> compile(std::string_view pattern, CompileOptions options = {});
  // A pattern written in the program: one that does not compile stops it.
  static Regex fixed(std::string_view pattern, CompileOptions options = {});

  // The first match starting at or after byte `from` of `subject`.
  std::optional<Match> find(std::string_view subject, std::size_t from = 0) const;
  // Where find's match is, without its groups: allocates nothing, for loops
  // that search a long text piece by piece.
  std::optional<xstd::Range> find_range(std::string_view subject, std::size_t from = 0) const;
  // Every match, left to right, none overlapping.
  std::vector<Match> find_all(std::string_view subject) const;

 private:
  explicit Regex(std::shared_ptr<const detail::Compiled> compiled) : compiled_(std::move(compiled)) {}

  std::shared_ptr<const detail::Compiled> compiled_;
};

}  // namespace xregex
