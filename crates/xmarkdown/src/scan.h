#pragma once

// Scanners of the inline syntax that blocks need too (link reference
// definitions, info strings): link labels, destinations and titles, inline
// HTML and autolinks, and the decoding of escapes and references. Each works
// on a contiguous text from a position and says whether it matched, cannot
// match, or ran into the end of the text where more text could still make
// it match (Scan::NeedMore), which the incremental parse needs to know.

#include <cstddef>
#include <string>
#include <string_view>

#include "entities.h"

namespace xmarkdown::detail {

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

struct ScanResult {
  Scan scan = Scan::NoMatch;
  std::size_t end = 0;  // just past what matched
  Span inner;           // the label, destination or title between its delimiters
};

inline ScanResult no_match() { return {}; }
inline ScanResult need_more() { return {Scan::NeedMore, 0, {}}; }

// Spaces and tabs, then at most one line ending followed by spaces and tabs.
// `saw_line_ending` tells whether one was crossed.
std::size_t skip_spaces_and_one_line_ending(std::string_view text, std::size_t at, bool* saw_line_ending = nullptr);

// "[label]" at `at`: at most 999 characters, no unescaped bracket, not blank.
ScanResult scan_link_label(std::string_view text, std::size_t at);
// "<destination>" or a destination with balanced parentheses.
ScanResult scan_link_destination(std::string_view text, std::size_t at);
// '"title"', "'title'" or "(title)"; no blank line inside.
ScanResult scan_link_title(std::string_view text, std::size_t at);

// An open or closing tag, comment, processing instruction, declaration or
// CDATA section starting with the "<" at `at`.
ScanResult scan_inline_html(std::string_view text, std::size_t at);
// "<scheme:…>" (inner: the URL) and "<local@domain>" (inner: the address).
ScanResult scan_uri_autolink(std::string_view text, std::size_t at);
ScanResult scan_email_autolink(std::string_view text, std::size_t at);

// `text` with its backslash escapes and character references decoded;
// `changed` tells whether anything was.
std::string unescape(std::string_view text, bool* changed = nullptr);

}  // namespace xmarkdown::detail
