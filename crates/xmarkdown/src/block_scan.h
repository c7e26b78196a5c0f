#pragma once

// Scanners of block starts and ends, each reading one line from a position
// (its first non-space character) to the line's end, before its line ending.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xmarkdown/event.h"

namespace xmarkdown::detail {

// "***", "- - -", "___": three or more of one of `*-_`, nothing else but
// spaces and tabs. When it is not, `failed_at` tells where that showed.
bool is_thematic_break(std::string_view line, std::size_t* failed_at = nullptr);

// "# Title ##": the level, and the title's bytes within the line (closing
// sequence and surrounding spaces left out).
struct AtxHeading {
  int level;
  std::size_t content_start;
  std::size_t content_end;
};
std::optional<AtxHeading> scan_atx_heading(std::string_view line);

// An opening code fence: three or more backticks or tildes; a backtick
// fence's info string holds no backtick.
struct FenceOpen {
  char fence_char;
  std::size_t length;
  std::size_t info_start;  // within the line, trimmed
  std::size_t info_end;
};
std::optional<FenceOpen> scan_fence_open(std::string_view line);
// A closing fence for `open`: at least as long, of the same character, then only spaces and tabs.
bool is_closing_fence(std::string_view line, char fence_char, std::size_t length);

// A setext underline: 1 for "===", 2 for "---".
int scan_setext_underline(std::string_view line);

// The start condition (1–7) of an HTML block, or 0. Condition 7 is offered
// only when `can_be_condition_7` (it cannot interrupt a paragraph).
int scan_html_block_start(std::string_view line, bool can_be_condition_7);
// Whether a line ends an HTML block of conditions 1–5.
bool ends_html_block(std::string_view line, int condition);

// A list marker: "-", "+", "*", or one to nine digits and "." or ")", then
// a space, a tab or the end of the line.
struct ListMarker {
  char bullet;  // the bullet, or the ordered list's delimiter
  bool ordered;
  std::uint64_t number;
  std::size_t width;  // bytes of the marker
};
std::optional<ListMarker> scan_list_marker(std::string_view line);

// A table's delimiter row: cells of "-" with optional ":" at either end,
// separated by "|", with at least one "|".
std::optional<std::vector<Alignment>> scan_table_delimiter_row(std::string_view line);

// The cells of a table row: the byte ranges of their trimmed text within the
// line, split at unescaped "|", a leading and a trailing "|" dropped.
struct CellSpan {
  std::size_t start;
  std::size_t end;
};
std::vector<CellSpan> split_table_row(std::string_view line);

// "[^label]:" opening a footnote definition: the label's range and the
// position after the colon.
struct FootnoteOpen {
  std::size_t label_start;
  std::size_t label_end;
  std::size_t after;
};
std::optional<FootnoteOpen> scan_footnote_definition(std::string_view line);

// "[!NOTE]" and its siblings alone on a line (spaces and tabs around).
std::optional<AlertKind> scan_alert(std::string_view line);

// A front matter fence line of the given kind: "---" or "+++", and for YAML
// "..." too when `closing`.
bool is_metadata_fence(std::string_view line, MetadataBlockKind kind, bool closing);

}  // namespace xmarkdown::detail
