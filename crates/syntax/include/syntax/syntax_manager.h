#pragma once

// SyntaxManager: the highlighter, an application global. It holds a copy of
// the current syntax theme and the languages asked for so far, styled for it
// (syntax/language_table.h), and turns a code block's text and language name
// into highlights (syntax/syntax_highlight.h).
//
// Highlighting one text:
//   1. look the language up by its exact lowercase name ("rust"; "Rust" or
//      "rs" highlight nothing); the first time a language is asked for, its
//      query is compiled (once per process) and styled for the theme, so a
//      manager is cheap to make and a new theme cheap to take;
//   2. parse the rope with a pooled parser of that grammar;
//   3. run the language's highlight query over the byte range asked for with
//      a pooled query cursor, and cut the rope's chunks into highlights at
//      the capture boundaries (the innermost capture styles a byte).
//
// Code blocks highlight on every frame, and a streamed reply grows its last
// block by a few bytes at a time, so the manager remembers what it answered
// lately (bounded in bytes, the least recently used forgotten first): the
// same text of the same language and range under the same theme is answered
// without parsing, and a text that extends a recent one of the same language
// reuses its tree: the tree is edited, parsed again incrementally, and only
// the highlights from the first changed top-level node on are computed again.
// Either way every byte gets the style a full highlight would give it (once
// the parse is complete, below). What
// is remembered is which capture covers each byte, not its colours, so a new
// theme restyles the remembered texts without parsing them again.
//
// A caller that keeps what it was answered (a code block, from frame to
// frame) tells a theme by its generation, a number no other theme taken by
// any manager shares, and asks a text that grew for the highlights from
// where it changed on (`syntax_highlights_after`): a piece costs what it
// changed. Asked that way, a parse that needs more than a set amount of
// work, about two milliseconds' worth (an unfinished construct at the end
// can send the parser's error recovery over much of the text), stops: the
// answer keeps the highlights of the last text parsed, leaves the bytes
// after it unstyled and says it is not complete, and the next question about the same text
// goes on with the parse, while a longer text starts again from the last
// text parsed. Asked for whole highlights, the parse always ends.
//
// The manager itself lives on the main thread; parsers and query cursors
// come from process-wide pools that any thread may use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ropex/ropex.h"
#include "syntax/language_table.h"
#include "syntax/syntax_highlight.h"
#include "syntax/syntax_theme.h"
#include "xstd/range.h"

namespace syntax {

namespace detail {
class HighlightCache;  // src/highlight_cache.h
}

class SyntaxManager {
 public:
  static constexpr std::string_view type_name = "syntax::syntax_manager::SyntaxManager";

  static SyntaxManager make(const SyntaxTheme& theme);

  SyntaxManager(SyntaxManager&&) noexcept;
  SyntaxManager& operator=(SyntaxManager&&) noexcept;
  ~SyntaxManager();

  // Takes a copy of `theme`; each language is styled for it when next asked for.
  void set_syntax_theme_(const SyntaxTheme& theme);

  const SyntaxTheme& syntax_theme() const { return syntax_theme_; }
  // A new number with every theme taken, unique in the process: answers
  // got under one generation are styled by the theme of that generation.
  std::uint64_t syntax_theme_generation() const { return syntax_theme_generation_; }

  // The highlights of bytes `range` of `text` in the language named `name`,
  // counted from the range's start; none for a name the table lacks or a
  // language whose query failed to compile (logged when it was compiled).
  std::vector<SyntaxHighlight> syntax_highlights(std::string_view name, const ropex::Ropex& text,
                                                 xstd::Range range) const;

  // The highlights of the whole of `text`, whose first `known_len` bytes are
  // a text the caller was answered for under this theme generation: those
  // that differ from that answer (syntax/syntax_highlight.h). Every
  // highlight, from 0, when the manager no longer knows how the two
  // compare; none for a name the table lacks. Not `complete` when its parse
  // spent its budget: ask again, on a later frame, for the rest.
  SyntaxHighlightsTail syntax_highlights_after(std::string_view name, const ropex::Ropex& text,
                                               std::size_t known_len) const;

 private:
  explicit SyntaxManager(SyntaxTheme theme);

  // The language named `name` under the current theme, styled on first use.
  const Syntax* styled_syntax(std::string_view name) const;

  SyntaxTheme syntax_theme_;
  std::uint64_t syntax_theme_generation_;
  // The languages asked for under the current theme. Filling it changes
  // nothing a caller sees, so the const lookups may; main thread only.
  mutable SyntaxMap syntax_map_;
  // What was answered lately; remembering changes nothing a caller sees.
  std::unique_ptr<detail::HighlightCache> cache_;
};

// How many texts the highlighters of the process have parsed, whole or
// incrementally: what tells a text answered from memory from one parsed.
std::uint64_t parse_count();

}  // namespace syntax
