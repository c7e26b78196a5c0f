#pragma once

// The text predicates of a highlight query. The runtime hands out matches
// without checking them, so the highlighter asks `satisfied` of every match
// and drops those that fail:
//
//   #eq? / #not-eq?          a capture's text equals a string or another capture's text
//   #match? / #not-match?    a regular expression finds a match in the text
//   #lua-match?              the same, the pattern written in Lua's syntax
//   #any-of? / #not-any-of?  the text is one of the strings
//
// A capture that takes several nodes must pass for each of them; one that
// took none passes. Property predicates (#set!, #is?, #is-not?) always hold.
// Regular expressions are compiled once, with the query.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tree_sitter/api.h>

#include "ropex/ropex_provider.h"
#include "xregex/regex.h"
#include "xstd/error.h"

namespace syntax::detail {

class QueryPredicates {
 public:
  static xstd::Result<QueryPredicates> compile(const TSQuery& query);

  // Whether `match` passes every predicate of its pattern; node texts are
  // read from `text`.
  bool satisfied(const TSQueryMatch& match, const ropex::RopexProvider& text) const;

 private:
  struct Equals {
    std::uint32_t capture;
    std::variant<std::string, std::uint32_t> other;  // a string, or another capture
    bool negated;
  };
  struct Matches {
    std::uint32_t capture;
    xregex::Regex regex;
    bool negated;
  };
  struct AnyOf {
    std::uint32_t capture;
    std::vector<std::string> values;
    bool negated;
  };
  using Predicate = std::variant<Equals, Matches, AnyOf>;

  std::vector<std::vector<Predicate>> by_pattern_;
};

// A Lua pattern as a regular expression of xregex's syntax: the %-classes
// become POSIX classes, "-" after an item is the lazy "*?", and what is
// literal in Lua but not in PCRE is escaped.
std::string regex_from_lua_pattern(std::string_view pattern);

}  // namespace syntax::detail
