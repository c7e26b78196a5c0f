/*
 * Turns the blocks of a parsed BlockTree into events, one block at a time. For an element,
 * write_start opens it and write_end closes it with the same range. What goes between depends on
 * leaf_content: write_lines, write_metadata and write_row append events themselves, while
 * inline_text only gathers the text for an inline parse. The functions append to `out` in the
 * order they are called, so the caller has to walk the tree in source order. A heading's attribute
 * block is scanned in both write_start, which keeps its contents, and inline_text, which cuts it
 * off the text, so both must use the same scan and bounds.
 */
#include "block_events.h"

#include <algorithm>

#include "block_scan.h"
#include "chars.h"
#include "scan.h"

namespace xmarkdown::detail {

namespace {

// Four spaces are enough because a tab spans at most four columns. Events point straight at these
// bytes through CowStr::constant, so they must live as long as the program.
constexpr std::string_view kSpaces = "    ";

// "{#id .class key=value}" at the end of a heading's text: where the text
// ends without it, and what it says.
struct HeadingAttributeBlock {
  // An offset into the whole source, not into the heading's line. It equals the start of the
  // scanned line when the block is all there is on it.
  std::uint32_t text_end;
  HeadingAttributes attributes;
};

// "." and ":" may stand inside a key, so "a.b=c" is one key; a "." makes a class only where a
// token begins.
bool is_attribute_key_char(char c) { return is_ascii_alphanumeric(c) || c == '_' || c == '-' || c == ':' || c == '.'; }

// All or nothing: one malformed token gives none, and the braces then stay in the heading's text.
// `end` must already exclude trailing white space, since the byte before it has to be the "}".
std::optional<HeadingAttributeBlock> scan_heading_attributes(std::string_view source, std::uint32_t start,
                                                             std::uint32_t end) {
  if (end <= start || source[end - 1] != '}') return std::nullopt;
  const std::string_view text = source.substr(start, end - start);
  // The last "{" opens the block, so "a {b} {#c}" gives up only "{#c}". A "{" inside a quoted
  // value is therefore taken for the opening one, and the block is refused unless a space or tab
  // precedes that brace.
  const std::size_t open = text.rfind('{');
  if (open == std::string_view::npos || (open > 0 && !is_space_or_tab(text[open - 1]))) return std::nullopt;
  const std::size_t close = text.size() - 1;
  HeadingAttributes heading;
  // Copies rather than views, so the attributes do not depend on where the source text lies.
  const auto view = [&](std::size_t from, std::size_t to) { return CowStr::owned(text.substr(from, to - from)); };
  std::size_t p = open + 1;
  while (true) {
    while (p < close && is_space_or_tab(text[p])) ++p;
    // "{}" gets here at once: it is cut from the text and yields attributes with nothing in them.
    if (p == close) break;
    const char c = text[p];
    if (c == '#' || c == '.') {
      std::size_t q = p + 1;
      while (q < close && !is_space_or_tab(text[q]) && text[q] != '{' && text[q] != '}') ++q;
      // Refuses an empty name ("{#}") and a name that ran into a brace ("{#a}b}").
      if (q == p + 1 || (q < close && !is_space_or_tab(text[q]))) return std::nullopt;
      if (c == '#') {
        // The first id wins: "{#a #b}" gives "a", and the second is dropped without refusing the
        // block.
        if (!heading.id) heading.id = view(p + 1, q);
      } else {
        heading.classes.push_back(view(p + 1, q));
      }
      p = q;
      continue;
    }
    std::size_t q = p;
    while (q < close && is_attribute_key_char(text[q])) ++q;
    if (q == p) return std::nullopt;
    HeadingAttribute attribute{view(p, q), std::nullopt};
    p = q;
    if (p < close && text[p] == '=') {
      ++p;
      if (p < close && (text[p] == '"' || text[p] == '\'')) {
        // A quoted value may hold spaces and "}", but its closing quote must come before the
        // block's own "}". An empty pair of quotes gives a value that is present and empty, unlike
        // a bare key.
        const std::size_t quote_end = text.find(text[p], p + 1);
        if (quote_end == std::string_view::npos || quote_end >= close) return std::nullopt;
        attribute.value = view(p + 1, quote_end);
        p = quote_end + 1;
      } else {
        q = p;
        while (q < close && !is_space_or_tab(text[q]) && text[q] != '"' && text[q] != '\'' && text[q] != '{' &&
               text[q] != '}' && text[q] != '=')
          ++q;
        // "key=" with nothing after it refuses the whole block.
        if (q == p) return std::nullopt;
        attribute.value = view(p, q);
        p = q;
      }
    }
    // Tokens must be separated by white space, which refuses input such as `k="a"b` or "a#b".
    if (p < close && !is_space_or_tab(text[p])) return std::nullopt;
    heading.attributes.push_back(std::move(attribute));
  }
  // For "# Title {#a}" scanned from 2, `open` is 6, so the text first ends at 8; dropping the
  // space before the brace leaves 7, and "Title" is 2..7.
  std::uint32_t text_end = start + static_cast<std::uint32_t>(open);
  while (text_end > start && is_space_or_tab(source[text_end - 1])) --text_end;
  return HeadingAttributeBlock{text_end, std::move(heading)};
}

// A heading's last line, without trailing white space.
std::uint32_t heading_text_end(std::string_view source, const Line& line) {
  std::uint32_t end = line.end;
  while (end > line.start && is_space_or_tab(source[end - 1])) --end;
  return end;
}

}  // namespace

// Tables and containers fall under None because their content is in child blocks; a table's cells
// come from its head and row blocks.
LeafContent leaf_content(BlockKind kind) {
  switch (kind) {
    case BlockKind::Paragraph:
    case BlockKind::Heading:
    case BlockKind::DefinitionListTitle: return LeafContent::Inline;
    case BlockKind::CodeBlock:
    case BlockKind::HtmlBlock: return LeafContent::Lines;
    case BlockKind::MetadataBlock: return LeafContent::Metadata;
    case BlockKind::TableHead:
    case BlockKind::TableRow: return LeafContent::TableRow;
    default: return LeafContent::None;
  }
}

// Looks at the direct parent only: a paragraph in a block quote inside an item does not count.
bool in_list_item(const BlockTree& tree, const Block& block) {
  if (block.parent == kNone) return false;
  const BlockKind parent = tree.blocks[block.parent].kind;
  return parent == BlockKind::Item || parent == BlockKind::DefinitionListDefinition;
}

// Looseness is kept on the list, two levels above the paragraph. write_start and write_end both
// ask here, so `loose` must not change between the two calls for one paragraph, or its Start and
// End would no longer pair up.
bool in_tight_list(const BlockTree& tree, const Block& block) {
  return in_list_item(tree, block) && !tree.blocks[tree.blocks[block.parent].parent].loose;
}

void BlockEvents::write_start(const BlockTree& tree, std::uint32_t index, std::string_view source,
                              std::vector<Event>& out) const {
  const Block& b = tree.blocks[index];
  const Range range{b.start, b.end};
  switch (b.kind) {
    case BlockKind::Document:
    case BlockKind::Removed: return;
    case BlockKind::BlockQuote: {
      BlockQuote quote;
      // The stored value is one above the enum's, leaving 0 for "no alert": 1 becomes Note and 5
      // becomes Caution.
      if (b.alert) quote.alert = static_cast<AlertKind>(b.alert - 1);
      return out.push_back(Event{Start{quote}, range});
    }
    case BlockKind::List: {
      List list;
      // Left absent for bullet lists, so that an ordered list starting at 0 can be told from them.
      if (b.ordered) list.start = b.number;
      return out.push_back(Event{Start{list}, range});
    }
    case BlockKind::Item: return out.push_back(Event{Start{Item{}}, range});
    case BlockKind::FootnoteDefinition:
      return out.push_back(
          Event{Start{FootnoteDefinition{CowStr::borrowed(source.substr(b.label_start, b.label_end - b.label_start))}},
                range});
    case BlockKind::DefinitionList: return out.push_back(Event{Start{DefinitionList{}}, range});
    case BlockKind::DefinitionListDefinition: return out.push_back(Event{Start{DefinitionListDefinition{}}, range});
    case BlockKind::DefinitionListTitle: return out.push_back(Event{Start{DefinitionListTitle{}}, range});
    case BlockKind::Paragraph:
      if (in_tight_list(tree, b)) return;
      return out.push_back(Event{Start{Paragraph{}}, range});
    case BlockKind::Heading: {
      Heading heading;
      heading.level = static_cast<HeadingLevel>(b.level);
      // A heading without text has no lines, and the index of its last line would then fall before
      // its first. Only the last line of a setext heading of several lines can carry attributes.
      if (options_.heading_attributes && b.line_count > 0) {
        const Line& last = tree.lines[b.first_line + b.line_count - 1];
        if (auto found = scan_heading_attributes(source, last.start, heading_text_end(source, last)))
          heading.attributes = std::make_shared<const HeadingAttributes>(std::move(found->attributes));
      }
      return out.push_back(Event{Start{std::move(heading)}, range});
    }
    // A leaf event with no End; write_end returns early for this kind to match.
    case BlockKind::ThematicBreak: return out.push_back(Event{Rule{}, range});
    case BlockKind::CodeBlock: {
      CodeBlock code;
      code.kind = b.fenced ? CodeBlockKind::Fenced : CodeBlockKind::Indented;
      if (b.fenced && b.info_end > b.info_start) {
        const std::string_view info = source.substr(b.info_start, b.info_end - b.info_start);
        bool changed = false;
        std::string decoded = unescape(info, &changed);
        // `decoded` dies with this scope, so changed text has to be copied; unchanged text stays a
        // view of the source.
        code.info = changed ? CowStr::owned(decoded) : CowStr::borrowed(info);
      }
      return out.push_back(Event{Start{std::move(code)}, range});
    }
    case BlockKind::HtmlBlock: return out.push_back(Event{Start{HtmlBlock{}}, range});
    case BlockKind::MetadataBlock: return out.push_back(Event{Start{MetadataBlock{b.metadata}}, range});
    case BlockKind::Table: {
      Table table;
      // The alignments lie in one vector of the tree, and each table takes its own slice: a start
      // of 3 with 2 columns reads entries 3 and 4.
      table.alignments.assign(tree.alignments.begin() + b.alignments_start,
                              tree.alignments.begin() + b.alignments_start + b.column_count);
      return out.push_back(Event{Start{std::move(table)}, range});
    }
    case BlockKind::TableHead: return out.push_back(Event{Start{TableHead{}}, range});
    case BlockKind::TableRow: return out.push_back(Event{Start{TableRow{}}, range});
  }
}

void BlockEvents::write_end(const BlockTree& tree, std::uint32_t index, std::vector<Event>& out) const {
  const Block& b = tree.blocks[index];
  TagKind kind = TagKind::Paragraph;
  switch (b.kind) {
    case BlockKind::Document:
    case BlockKind::Removed:
    case BlockKind::ThematicBreak: return;
    case BlockKind::Paragraph:
      if (in_tight_list(tree, b)) return;
      kind = TagKind::Paragraph;
      break;
    case BlockKind::BlockQuote: kind = TagKind::BlockQuote; break;
    case BlockKind::List: kind = TagKind::List; break;
    case BlockKind::Item: kind = TagKind::Item; break;
    case BlockKind::FootnoteDefinition: kind = TagKind::FootnoteDefinition; break;
    case BlockKind::DefinitionList: kind = TagKind::DefinitionList; break;
    case BlockKind::DefinitionListDefinition: kind = TagKind::DefinitionListDefinition; break;
    case BlockKind::DefinitionListTitle: kind = TagKind::DefinitionListTitle; break;
    case BlockKind::Heading: kind = TagKind::Heading; break;
    case BlockKind::CodeBlock: kind = TagKind::CodeBlock; break;
    case BlockKind::HtmlBlock: kind = TagKind::HtmlBlock; break;
    case BlockKind::MetadataBlock: kind = TagKind::MetadataBlock; break;
    case BlockKind::Table: kind = TagKind::Table; break;
    case BlockKind::TableHead: kind = TagKind::TableHead; break;
    case BlockKind::TableRow: kind = TagKind::TableRow; break;
  }
  out.push_back(Event{End{kind}, Range{b.start, b.end}});
}

// `from` and `to` count lines within the block, not within the tree, and `to` is excluded, so a
// block can be written in several pieces.
void BlockEvents::write_lines(const BlockTree& tree, std::uint32_t index, std::uint32_t from, std::uint32_t to,
                              std::string_view source, std::vector<Event>& out) const {
  const Block& b = tree.blocks[index];
  const bool html = b.kind == BlockKind::HtmlBlock;
  const auto make = [&](CowStr text, Range range) {
    return html ? Event{Html{std::move(text)}, range} : Event{Text{std::move(text)}, range};
  };
  for (std::uint32_t i = from; i < to; ++i) {
    const Line& line = tree.lines[b.first_line + i];
    // The tab is the byte just before line.start: with a start of 10 and 2 spaces left, two spaces
    // cover 9..10. They need an event of their own because they replace source that reads
    // differently.
    if (line.virtual_spaces > 0) {
      // What is left of a tab the containers took part of, as spaces over the tab.
      out.push_back(make(CowStr::constant(kSpaces.substr(0, line.virtual_spaces)), Range{line.start - 1, line.start}));
    }
    // Measured to eol_end, so a blank line still gives its line ending; only a line with no bytes
    // at all gives nothing.
    if (line.eol_end > line.start)
      out.push_back(make(CowStr::borrowed(source.substr(line.start, line.eol_end - line.start)),
                         Range{line.start, line.eol_end}));
  }
}

void BlockEvents::write_metadata(const BlockTree& tree, std::uint32_t index, std::string_view source,
                                 std::vector<Event>& out) const {
  const Block& b = tree.blocks[index];
  if (b.line_count == 0) return;
  const std::uint32_t start = tree.lines[b.first_line].start;
  const std::uint32_t end = tree.lines[b.first_line + b.line_count - 1].eol_end;
  // One view can span all the lines because front matter opens the text, outside any container
  // whose prefixes would have to be left out.
  if (end > start) out.push_back(Event{Text{CowStr::borrowed(source.substr(start, end - start))}, Range{start, end}});
}

// Handles head and body rows alike; both must be direct children of their table, whose column
// count decides how many cells are written. `lookups` may be null when the caller does not want
// the labels that were looked up.
void BlockEvents::write_row(const BlockTree& tree, std::uint32_t index, std::string_view source,
                            const LabelResolver& resolver, std::vector<Event>& out, std::vector<Lookup>* lookups) {
  const Block& row = tree.blocks[index];
  const Block& table = tree.blocks[row.parent];
  const Line& line = tree.lines[row.first_line];
  const std::string_view text = source.substr(line.start, line.end - line.start);
  const std::vector<CellSpan> cells = split_table_row(text);
  std::uint32_t row_end = line.end;
  while (row_end > line.start && is_space_or_tab(source[row_end - 1])) --row_end;
  // A short row is made up with empty cells, no more of them than it has
  // bytes: a header of thousands of cells over thousands of one-byte rows
  // would otherwise make millions of cells of a few kilobytes of text.
  const auto own = static_cast<std::uint32_t>(cells.size());
  // Extra cells are dropped by the same minimum. With 1000 columns, the row "x" has one cell and
  // one byte and gets 2 cells; with 5 columns, "a|b" has two cells and three bytes and gets all 5.
  const std::uint32_t columns = std::min(table.column_count, own + (line.end - line.start));
  for (std::uint32_t column = 0; column < columns; ++column) {
    // The default serves the cells the row lacks. Spans from split_table_row count from the start
    // of the row, hence the added line.start.
    Range range{row_end, row_end};
    if (column < cells.size()) range = {line.start + static_cast<std::uint32_t>(cells[column].start),
                                        line.start + static_cast<std::uint32_t>(cells[column].end)};
    out.push_back(Event{Start{TableCell{}}, range});
    // An empty cell still gets its Start and End, with no inline parse between them.
    if (range.end > range.start) {
      cell_text_.assign_span(source, static_cast<std::uint32_t>(range.start), static_cast<std::uint32_t>(range.end));
      cells_.parse(cell_text_, resolver, out, true);
      if (lookups) lookups->insert(lookups->end(), cells_.lookups().begin(), cells_.lookups().end());
    }
    out.push_back(Event{End{TagKind::TableCell}, range});
  }
}

void BlockEvents::inline_text(const BlockTree& tree, std::uint32_t index, std::string_view source,
                              InlineText& text) const {
  const Block& b = tree.blocks[index];
  const std::span<const Line> lines(tree.lines.data() + b.first_line, b.line_count);
  if (b.kind == BlockKind::Heading && options_.heading_attributes && !lines.empty()) {
    const Line& last = lines.back();
    if (const auto attributes = scan_heading_attributes(source, last.start, heading_text_end(source, last))) {
      if (lines.size() == 1) {
        text.assign_span(source, last.start, attributes->text_end);
        return;
      }
      // The tree is read-only here, so the lines are copied to shorten the last one. Its end may
      // fall back to its start when the attributes fill that line.
      std::vector<Line> trimmed(lines.begin(), lines.end());
      trimmed.back().end = attributes->text_end;
      text.assign_lines(source, trimmed);
      return;
    }
  }
  text.assign_lines(source, lines);
}

}  // namespace xmarkdown::detail
