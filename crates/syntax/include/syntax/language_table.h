#pragma once

// The language table: which languages can be highlighted, and how each
// capture of each language's highlight query looks under a theme.
//
// A language's highlight query does not depend on the theme, and compiling
// the 21 grammars' queries takes a good half second, so each is compiled once
// per process, when a language is first asked for (a frame asks for it
// through syntax/compiled_syntax.h, off its thread); a theme only resolves a
// style for every capture name the query declares, which is cheap.
// `find_syntax(name, theme)` gives one language so; `new_syntax_map(theme)`
// all of them, in a fixed order. The highlighter (syntax/syntax_manager.h)
// asks for a language when a code block first needs it.
//
// A capture takes the style of the shortest theme key that is a byte prefix
// of its name ("keyword" styles "keyword.control.import" even where the theme
// also has "keyword.control"; "type" styles "typedef"). A capture that no key
// matches has no style.
//
// Queries: each grammar package's highlights.scm, compiled as it stands;
// "cpp" is the C query followed by the C++ one, and "typescript" the
// TypeScript query followed by the JavaScript one, as those packages declare.
// "php" is the grammar for PHP without HTML around it, which also takes a
// leading "<?php". The text predicates of a query (#eq?, #match? and the
// rest) are compiled with it, regular expressions once per language.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "syntax/syntax_highlight.h"
#include "syntax/syntax_theme.h"
#include "xstd/error.h"

// The tree-sitter runtime's handles, which only the crate's sources use.
struct TSLanguage;
struct TSQuery;

namespace syntax {

namespace detail {
class QueryPredicates;  // a query's text predicates, compiled (src/query_predicates.h)
}

using CaptureStyles = std::unordered_map<std::uint32_t, SyntaxHighlightStyle>;

class Syntax {
 public:
  // Compiles `query_text` for `language` and resolves its capture styles
  // under `theme`. A query that does not compile gives the compiler's error:
  // its kind, row, column, offset and the text there.
  static xstd::Result<Syntax> make(std::string name, std::string_view query_text, const TSLanguage* language,
                                   const SyntaxTheme& theme);

  // One style for every capture name of `query` that a key of `theme` matches
  // (the shortest key), by capture index.
  static CaptureStyles new_syntax_highlight_styles(const TSQuery& query, const SyntaxTheme& theme);

  // This language under `theme`: the same compiled query and predicates,
  // its captures styled anew.
  Syntax with_theme(const SyntaxTheme& theme) const;

  const std::string& name() const { return name_; }
  const TSQuery& query() const { return *query_; }
  const CaptureStyles& capture_styles() const { return capture_styles_; }
  const TSLanguage* language() const { return language_; }
  const detail::QueryPredicates& predicates() const { return *predicates_; }

 private:
  Syntax() = default;

  std::string name_;
  std::shared_ptr<const TSQuery> query_;
  CaptureStyles capture_styles_;
  const TSLanguage* language_ = nullptr;
  std::shared_ptr<const detail::QueryPredicates> predicates_;
};

using SyntaxMap = std::unordered_map<std::string, Syntax>;

// The language named `name` (its exact lowercase name) under `theme`, or none
// for a name the table lacks. A query that does not compile gives its error
// to every caller; it is logged once, when it was compiled. Any thread; the
// first ask for a language compiles its query (tens of milliseconds), and an
// ask while another thread compiles it waits for that.
xstd::Result<std::optional<Syntax>> find_syntax(std::string_view name, const SyntaxTheme& theme);

// Whether find_syntax answers for `name` without compiling or waiting: its
// query has been compiled, or failed to, or the table lacks the name. Any
// thread; compiles nothing.
bool syntax_compiled(std::string_view name);

// Compiles the query of the language named `name` now, unless that is done,
// as its first find_syntax would: false when it does not compile (logged).
// Any thread (see syntax/compiled_syntax.h).
bool compile_syntax(std::string_view name);

// The 21 languages under `theme`, keyed by their lowercase names; the first
// query that fails ends the build with its error.
xstd::Result<SyntaxMap> new_syntax_map(const SyntaxTheme& theme);

}  // namespace syntax
