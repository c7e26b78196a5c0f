/*
 * Answers, from the bytes of one line, whether it opens, continues or ends some kind of block, and
 * where its parts lie. No state is kept between calls, so what depends on earlier lines comes in
 * as arguments: the character and length found by the fence opener go back into the closing test,
 * and the HTML start condition goes back into the HTML end test. A line that does not fit gives an
 * empty optional, 0 or false. Offsets count from the start of the view passed in, so a caller adds
 * the line's own position to get source positions.
 */
#include "block_scan.h"

#include <algorithm>
#include <array>
#include <span>

#include "chars.h"
#include "scan.h"

namespace xmarkdown::detail {

namespace {

// Only the end moves, so the size of the result also serves as an end offset in the untrimmed
// line; the heading and fence scanners use it that way.
std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_space_or_tab(text.back())) text.remove_suffix(1);
  return text;
}

bool only_spaces_from(std::string_view line, std::size_t at) {
  // The clamp lets callers pass a position beyond the end, which counts as nothing but spaces.
  return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(std::min(at, line.size())), line.end(),
                     is_space_or_tab);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at)
    if (equals_ignoring_ascii_case(text.substr(at, needle.size()), needle)) return true;
  return false;
}

constexpr std::array<std::string_view, 4> kRawTextTags = {"script", "pre", "style", "textarea"};

constexpr std::array<std::string_view, 62> kBlockTags = {
    "address", "article",  "aside",    "base",     "basefont", "blockquote", "body",     "caption", "center",
    "col",     "colgroup", "dd",       "details",  "dialog",   "dir",        "div",      "dl",      "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",     "frame",      "frameset", "h1",      "h2",
    "h3",      "h4",       "h5",       "h6",       "head",     "header",     "hr",       "html",    "iframe",
    "legend",  "li",       "link",     "main",     "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",  "p",        "param",    "search",   "section",    "summary",  "table",   "tbody",
    "td",      "tfoot",    "th",       "thead",    "title",    "tr",         "track",    "ul"};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view candidate) {
    return equals_ignoring_ascii_case(name, candidate);
  });
}

}  // namespace

// On failure `failed_at` is the offset of the first byte that does not fit: 4 for "- - a", 0 when
// the first byte is no marker, and the line's size when there are just too few markers, as in
// "--". It is left untouched on success.
bool is_thematic_break(std::string_view line, std::size_t* failed_at) {
  std::size_t at = 0;
  int count = 0;
  const char c = line.empty() ? '\0' : line[0];
  if (c == '*' || c == '-' || c == '_') {
    for (; at < line.size(); ++at) {
      if (line[at] == c)
        ++count;
      else if (!is_space_or_tab(line[at]))
        break;
    }
    if (at == line.size() && count >= 3) return true;
  }
  if (failed_at) *failed_at = at;
  return false;
}

std::optional<AtxHeading> scan_atx_heading(std::string_view line) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '#') ++level;
  if (level == 0 || level > 6) return std::nullopt;
  if (level < line.size() && !is_space_or_tab(line[level])) return std::nullopt;
  std::size_t start = level;
  while (start < line.size() && is_space_or_tab(line[start])) ++start;
  std::size_t end = trim_end(line).size();
  // With no title, as in "#   ", trimming ends at 1 while `start` is already 4; raising `end`
  // keeps the range empty instead of inverted.
  if (end < start) end = start;
  // A closing sequence: "#"s at the end, after a space or tab (or making up all the text).
  std::size_t hashes = end;
  while (hashes > start && line[hashes - 1] == '#') --hashes;
  // For "# Title ##" the title starts at 2, `end` is 10 and `hashes` stops at 8 after a space, so
  // the content becomes 2 to 7. In "# a#" the "#" touches the text and stays part of it.
  if (hashes < end && (hashes == start || is_space_or_tab(line[hashes - 1]))) {
    end = hashes;
    while (end > start && is_space_or_tab(line[end - 1])) --end;
  }
  return AtxHeading{static_cast<int>(level), start, end};
}

std::optional<FenceOpen> scan_fence_open(std::string_view line) {
  if (line.empty() || (line[0] != '`' && line[0] != '~')) return std::nullopt;
  const char c = line[0];
  std::size_t length = 0;
  while (length < line.size() && line[length] == c) ++length;
  if (length < 3) return std::nullopt;
  std::size_t info_start = length;
  while (info_start < line.size() && is_space_or_tab(line[info_start])) ++info_start;
  // A fence followed only by spaces trims to before `info_start`; the maximum makes that an empty
  // info string.
  const std::size_t info_end = std::max(info_start, trim_end(line).size());
  // This leaves a line such as "```x```" to be read as inline code. Tilde fences have no such
  // limit.
  if (c == '`' && line.substr(info_start, info_end - info_start).find('`') != std::string_view::npos)
    return std::nullopt;
  return FenceOpen{c, length, info_start, info_end};
}

bool is_closing_fence(std::string_view line, char fence_char, std::size_t length) {
  std::size_t count = 0;
  while (count < line.size() && line[count] == fence_char) ++count;
  return count >= length && only_spaces_from(line, count);
}

// One character is enough, and "---" also passes as a thematic break and "-" as a list marker, so
// the caller has to choose by context. "- -" gives 0, as the run must be unbroken.
int scan_setext_underline(std::string_view line) {
  if (line.empty() || (line[0] != '=' && line[0] != '-')) return 0;
  const char c = line[0];
  std::size_t count = 0;
  while (count < line.size() && line[count] == c) ++count;
  if (!only_spaces_from(line, count)) return 0;
  return c == '=' ? 1 : 2;
}

int scan_html_block_start(std::string_view line, bool can_be_condition_7) {
  if (line.size() < 2 || line[0] != '<') return 0;
  if (line.starts_with("<!--")) return 2;
  if (line.starts_with("<?")) return 3;
  if (line.starts_with("<![CDATA[")) return 5;
  // Comments and CDATA also begin with "<!", so they must be tested before this line, which
  // settles everything else that does.
  if (line[1] == '!') return line.size() > 2 && is_ascii_letter(line[2]) ? 4 : 0;

  const bool closing = line[1] == '/';
  std::size_t name_start = closing ? 2 : 1;
  std::size_t name_end = name_start;
  while (name_end < line.size() && is_ascii_alphanumeric(line[name_end])) ++name_end;
  const std::string_view name = line.substr(name_start, name_end - name_start);
  // The end of the line counts as a space, so "<div" alone still starts a block.
  const char after = name_end < line.size() ? line[name_end] : ' ';
  if (!closing && is_one_of(name, kRawTextTags) && (is_space_or_tab(after) || after == '>')) return 1;
  if (!name.empty() && is_one_of(name, kBlockTags) &&
      (is_space_or_tab(after) || after == '>' || line.substr(name_end).starts_with("/>")))
    return 6;
  if (!can_be_condition_7) return 0;
  if (!closing && !is_ascii_letter(line[1])) return 0;
  // Condition 7 needs one complete tag with nothing after it: "<b>" alone on the line qualifies,
  // "<b>text" does not.
  const ScanResult tag = scan_inline_html(line, 0);
  if (tag.scan != Scan::Match || !only_spaces_from(line, tag.end)) return 0;
  // The tag name, as the scanner read it, must not be one of condition 1's.
  std::size_t tag_name_end = name_start;
  // The name is read again with hyphens, because the first scan stops at them: "<pre-view>" gave
  // "pre" there, but its full name is not excluded and yields 7. "</pre>" and "<pre/>", which
  // condition 1 did not take, are turned away here.
  while (tag_name_end < line.size() && (is_ascii_alphanumeric(line[tag_name_end]) || line[tag_name_end] == '-'))
    ++tag_name_end;
  if (is_one_of(line.substr(name_start, tag_name_end - name_start), kRawTextTags)) return 0;
  return 7;
}

bool ends_html_block(std::string_view line, int condition) {
  switch (condition) {
    case 1:
      // Any of the four closing tags ends the block, whichever tag opened it.
      return contains_ignoring_ascii_case(line, "</script>") || contains_ignoring_ascii_case(line, "</pre>") ||
             contains_ignoring_ascii_case(line, "</style>") || contains_ignoring_ascii_case(line, "</textarea>");
    case 2: return line.find("-->") != std::string_view::npos;
    case 3: return line.find("?>") != std::string_view::npos;
    case 4: return line.find('>') != std::string_view::npos;
    case 5: return line.find("]]>") != std::string_view::npos;
    // Conditions 6 and 7 have no closing text to look for, so their end has to be decided
    // elsewhere.
    default: return false;
  }
}

std::optional<ListMarker> scan_list_marker(std::string_view line) {
  if (line.empty()) return std::nullopt;
  ListMarker marker{};
  std::size_t p = 0;
  if (line[0] == '-' || line[0] == '+' || line[0] == '*') {
    marker.bullet = line[0];
    p = 1;
  } else {
    // Up to ten digits are read so that a tenth shows as p > 9 and rejects the marker; the number
    // therefore cannot overflow.
    while (p < line.size() && p < 10 && is_ascii_digit(line[p])) {
      marker.number = marker.number * 10 + static_cast<std::uint64_t>(line[p] - '0');
      ++p;
    }
    if (p == 0 || p > 9 || p >= line.size() || (line[p] != '.' && line[p] != ')')) return std::nullopt;
    marker.ordered = true;
    marker.bullet = line[p];
    ++p;
  }
  if (p < line.size() && !is_space_or_tab(line[p])) return std::nullopt;
  // The width leaves out the spaces that follow: "12) x" gives number 12, delimiter ")" and width
  // 3.
  marker.width = p;
  return marker;
}

std::optional<std::vector<Alignment>> scan_table_delimiter_row(std::string_view line) {
  line = trim_end(line);
  // Without this a plain "---" would pass as a table of one column.
  if (line.find('|') == std::string_view::npos) return std::nullopt;
  std::size_t p = 0;
  if (p < line.size() && line[p] == '|') ++p;
  std::vector<Alignment> alignments;
  while (p < line.size()) {
    while (p < line.size() && is_space_or_tab(line[p])) ++p;
    const bool left = p < line.size() && line[p] == ':';
    if (left) ++p;
    std::size_t dashes = 0;
    while (p < line.size() && line[p] == '-') ++p, ++dashes;
    const bool right = p < line.size() && line[p] == ':';
    if (right) ++p;
    while (p < line.size() && is_space_or_tab(line[p])) ++p;
    if (dashes == 0) return std::nullopt;
    alignments.push_back(left && right ? Alignment::Center
                         : left        ? Alignment::Left
                         : right       ? Alignment::Right
                                       : Alignment::None);
    if (p == line.size()) break;
    if (line[p] != '|') return std::nullopt;
    // After a trailing "|" this reaches the end of the line and the loop stops without another
    // cell, so "|:--|--:|" gives Left and Right. That relies on the trimming above; a space left
    // after the last "|" would be read as a cell without dashes and reject the row.
    ++p;
  }
  if (alignments.empty()) return std::nullopt;
  return alignments;
}

// Cells are not checked against any column count; an empty line or a lone "|" gives none, and
// "a||b" has an empty middle cell. Backticks do not protect a "|".
std::vector<CellSpan> split_table_row(std::string_view line) {
  line = trim_end(line);
  std::vector<CellSpan> cells;
  std::size_t p = 0;
  while (p < line.size() && is_space_or_tab(line[p])) ++p;
  if (p < line.size() && line[p] == '|') ++p;
  const auto push = [&](std::size_t start, std::size_t end) {
    while (start < end && is_space_or_tab(line[start])) ++start;
    while (end > start && is_space_or_tab(line[end - 1])) --end;
    cells.push_back({start, end});
  };
  std::size_t cell_start = p;
  bool ended_with_pipe = false;
  while (p < line.size()) {
    if (line[p] == '\\' && p + 1 < line.size()) {
      // Stepping over the escaped byte keeps "\|" inside its cell: "a\|b|c" splits into 0 to 4 and
      // 5 to 6. The backslash stays in the range, so whoever reads the cell has to deal with it.
      p += 2;
      ended_with_pipe = false;
      continue;
    }
    if (line[p] == '|') {
      push(cell_start, p);
      cell_start = p + 1;
      ended_with_pipe = true;
    } else {
      ended_with_pipe = false;
    }
    ++p;
  }
  // Text after the last "|" forms a final cell; when the line ends in an unescaped "|", that cell
  // was already pushed.
  if (!ended_with_pipe && cell_start < line.size()) push(cell_start, line.size());
  return cells;
}

std::optional<FootnoteOpen> scan_footnote_definition(std::string_view line) {
  if (!line.starts_with("[^")) return std::nullopt;
  std::size_t p = 2;
  while (p < line.size() && line[p] != ']') {
    const char c = line[p];
    if (is_space_or_tab(c) || c == '[' || p > 1000) return std::nullopt;
    // A backslash takes the next byte with it, so "\]" does not end the label.
    p += c == '\\' && p + 1 < line.size() ? 2 : 1;
  }
  // Rejects an empty label and makes sure both bytes exist before they are read. "[^ab]: x" gives
  // the label 2 to 4 and continues at 6, with the space not skipped.
  if (p == 2 || p + 1 >= line.size() || line[p] != ']' || line[p + 1] != ':') return std::nullopt;
  return FootnoteOpen{2, p, p + 2};
}

std::optional<AlertKind> scan_alert(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && is_space_or_tab(line[p])) ++p;
  // The length check covers the reads of the two bytes, and as "[!" comes first, `close` is at
  // least p + 2 and the length of the kind cannot wrap below zero.
  if (line.substr(p).size() < 3 || line[p] != '[' || line[p + 1] != '!') return std::nullopt;
  const std::size_t close = line.find(']', p);
  if (close == std::string_view::npos || !only_spaces_from(line, close + 1)) return std::nullopt;
  const std::string_view kind = line.substr(p + 2, close - p - 2);
  static constexpr std::pair<std::string_view, AlertKind> kKinds[] = {{"note", AlertKind::Note},
                                                                      {"tip", AlertKind::Tip},
                                                                      {"important", AlertKind::Important},
                                                                      {"warning", AlertKind::Warning},
                                                                      {"caution", AlertKind::Caution}};
  for (const auto& [name, value] : kKinds)
    if (equals_ignoring_ascii_case(kind, name)) return value;
  return std::nullopt;
}

// Only trailing spaces are forgiven: an indented fence or "----" does not match.
bool is_metadata_fence(std::string_view line, MetadataBlockKind kind, bool closing) {
  line = trim_end(line);
  if (kind == MetadataBlockKind::Plus) return line == "+++";
  return line == "---" || (closing && line == "...");
}

}  // namespace xmarkdown::detail
