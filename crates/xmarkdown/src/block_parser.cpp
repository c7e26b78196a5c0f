/*
 * Turns source text into a flat vector of blocks, joined by parent, last-child and
 * previous-sibling indexes, with the lines of the leaves kept as byte ranges in one shared vector.
 * A stack of open blocks, from the document down to the deepest one (the tip), carries the state
 * from line to line. A line is first matched against that stack, then scanned for new block
 * starts, and what is left goes to the tip or opens a paragraph. Closing a block finalizes it,
 * which is where link definitions leave paragraphs. Complete lines can be read as the text grows;
 * the final step takes the unended line and closes the stack. A snapshot taken before that step
 * lets reading go on afterwards.
 */
#include "block_parser.h"

#include <algorithm>
#include <cstring>

#include "block_scan.h"
#include "chars.h"
#include "scan.h"
#include "xmarkdown/parser.h"

namespace xmarkdown::detail {

namespace {

// add_block closes tips until this says yes, so a block may be started without first closing what
// can't hold it: a paragraph below a list ends the list. Kinds that the document refuses, such as
// an item, need their proper parent on the stack beforehand, or the closing would run past the
// document.
bool can_contain(BlockKind parent, BlockKind child) {
  switch (parent) {
    case BlockKind::Document:
    case BlockKind::BlockQuote:
    case BlockKind::Item:
    case BlockKind::FootnoteDefinition:
    case BlockKind::DefinitionListDefinition:
      return child != BlockKind::Item && child != BlockKind::DefinitionListTitle &&
             child != BlockKind::DefinitionListDefinition && child != BlockKind::TableHead &&
             child != BlockKind::TableRow;
    case BlockKind::List:
      return child == BlockKind::Item;
    case BlockKind::DefinitionList:
      // A paragraph after a definition may turn out to be the next title.
      return child == BlockKind::DefinitionListTitle || child == BlockKind::DefinitionListDefinition ||
             child == BlockKind::Paragraph;
    case BlockKind::Table:
      return child == BlockKind::TableHead || child == BlockKind::TableRow;
    default:
      return false;
  }
}

// Blocks that take every line given to them as it is, block starts included.
bool takes_raw_lines(const Block& block) {
  // Indented code is left out: its lines pass through the last step of process_line, where a blank
  // one is also noted in the parent.
  return (block.kind == BlockKind::CodeBlock && block.fenced) || block.kind == BlockKind::HtmlBlock ||
         block.kind == BlockKind::MetadataBlock;
}

// The first line ending at or after `from`, or the end of the text.
std::uint32_t find_line_ending(std::string_view text, std::uint32_t from) {
  const char* begin = text.data() + from;
  const std::size_t length = text.size() - from;
  const void* newline = std::memchr(begin, '\n', length);
  const std::size_t limit = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - begin) : length;
  // Looking for the carriage return only before the line feed still finds whichever comes first:
  // in "a\rb\n" the limit is 3 and the result is 1.
  const void* carriage_return = std::memchr(begin, '\r', limit);
  if (carriage_return) return from + static_cast<std::uint32_t>(static_cast<const char*>(carriage_return) - begin);
  return from + static_cast<std::uint32_t>(limit);
}

}  // namespace

// The line being read: where the blocks matched so far have brought the
// reading position, in bytes and in columns (a tab runs to the next multiple
// of four; a block may take only some of a tab's columns).
struct BlockParser::Cursor {
  std::string_view text;
  std::uint32_t line_start = 0;
  std::uint32_t end = 0;  // the content's end, before the line ending
  std::uint32_t eol_end = 0;
  std::uint32_t offset = 0;
  std::uint32_t column = 0;
  // While true, offset still points at the tab and only column has moved into it; add_line turns
  // the columns left over into virtual spaces.
  bool partial_tab = false;
  std::uint32_t first_nonspace = 0;
  std::uint32_t first_nonspace_column = 0;
  // Counted from the current column, not from the line's start, so it is the indentation inside
  // the containers matched so far.
  std::uint32_t indent = 0;
  bool blank = false;

  // Past the content this gives a line feed, which is neither a space, a tab nor a marker, so
  // callers may look ahead without a bounds check.
  char at(std::uint32_t p) const { return p < end ? text[p] : '\n'; }
  std::string_view rest_from(std::uint32_t p) const { return text.substr(p, end - std::min(p, end)); }

  // Looks ahead without moving offset or column, so it has to run again after an advance before
  // its results are used. A tab counts up to its stop: at column 2, "\tx" gives an indent of 2,
  // not 4.
  void find_first_nonspace() {
    std::uint32_t chars_to_tab = 4 - column % 4;
    std::uint32_t p = offset;
    std::uint32_t col = column;
    while (p < end) {
      const char c = text[p];
      if (c == ' ') {
        ++p;
        ++col;
        if (--chars_to_tab == 0) chars_to_tab = 4;
      } else if (c == '\t') {
        ++p;
        col += chars_to_tab;
        chars_to_tab = 4;
      } else {
        break;
      }
    }
    first_nonspace = p;
    first_nonspace_column = col;
    indent = col - column;
    blank = p >= end;
  }

  // Moves on by `count` columns, or characters when not `columns`.
  void advance(std::uint32_t count, bool columns) {
    while (count > 0 && offset < end) {
      if (text[offset] == '\t') {
        const std::uint32_t chars_to_tab = 4 - column % 4;
        if (columns) {
          // Taking 1 column of a tab at column 0 leaves 3: column becomes 1 and offset stays.
          // Taking 3 more finds chars_to_tab equal to 3, so the tab is used up and offset moves
          // past it.
          partial_tab = chars_to_tab > count;
          const std::uint32_t step = std::min(count, chars_to_tab);
          column += step;
          offset += partial_tab ? 0 : 1;
          count -= step;
        } else {
          partial_tab = false;
          // Counting characters, a tab goes as a whole, including one that is already partly
          // taken.
          column += chars_to_tab;
          ++offset;
          --count;
        }
      } else {
        partial_tab = false;
        ++offset;
        ++column;
        --count;
      }
    }
  }

  // Relies on a find_first_nonspace made at the present offset; after a further advance the
  // unsigned difference could wrap.
  void advance_to_first_nonspace() { advance(first_nonspace - offset, false); }

  // Moves past a list item's (or a definition's) marker of `width` bytes at
  // the first non-space character and the spaces after it, and gives the
  // item's padding: its content starts after one to four columns of spaces;
  // with five or more (indented code), or none before the line's end, after one.
  std::uint32_t pass_marker(std::uint32_t width) {
    advance_to_first_nonspace();
    advance(width, false);
    // The whole cursor is kept because the loop may step into the middle of a tab, and going back
    // must restore column and partial_tab as well as offset.
    const Cursor after_marker = *this;
    std::uint32_t spaces = 0;
    while (spaces <= 5 && is_space_or_tab(at(offset))) {
      advance(1, true);
      ++spaces;
    }
    // With width 1, "-   a" counts 3 spaces and gives 4. "-      a" has 6, so the cursor goes
    // back, takes one column and gives 2; the other five stay as indentation of the content. A
    // marker with only spaces after it also gives 2, since offset reaches end.
    if (spaces >= 1 && spaces < 5 && offset < end) return width + spaces;
    *this = after_marker;
    if (spaces > 0) advance(1, true);
    return width + 1;
  }
};

// Block 0 is the document. It stays at the bottom of open_ for the parser's life, so there is a
// tip even before the first line.
BlockParser::BlockParser(const Options& options) : options_(options) {
  tree_.blocks.push_back(Block{});
  open_.push_back(0);
}

void BlockParser::reserve_for(std::size_t bytes) {
  // About one block per 48 bytes and one line per 40 in replies and documentation.
  tree_.blocks.reserve(bytes / 48 + 16);
  tree_.lines.reserve(bytes / 40 + 16);
}

void BlockParser::save(Snapshot& snapshot) const {
  snapshot.position = position_;
  snapshot.block_count = static_cast<std::uint32_t>(tree_.blocks.size());
  snapshot.line_count = static_cast<std::uint32_t>(tree_.lines.size());
  snapshot.alignment_count = static_cast<std::uint32_t>(tree_.alignments.size());
  snapshot.link_definitions = definitions_.count();
  snapshot.open = open_;
  snapshot.open_blocks.clear();
  // Later lines change only blocks that are open now, or append new ones. Copies of the open
  // blocks and the sizes of the vectors are therefore enough to go back, without copying the tree.
  for (const std::uint32_t index : open_) snapshot.open_blocks.push_back(tree_.blocks[index]);
}

// The snapshot must come from an earlier state of this parser over the same leading text. The
// vectors are cut first, then the open blocks get their old values back, which undoes changed
// kinds, links, flags and line counts.
void BlockParser::restore(const Snapshot& snapshot) {
  position_ = snapshot.position;
  tree_.blocks.resize(snapshot.block_count);
  tree_.lines.resize(snapshot.line_count);
  tree_.alignments.resize(snapshot.alignment_count);
  definitions_.truncate(snapshot.link_definitions);
  open_ = snapshot.open;
  for (std::size_t i = 0; i < open_.size(); ++i) tree_.blocks[open_[i]] = snapshot.open_blocks[i];
  front_matter_unclosed_ = false;
}

std::uint32_t BlockParser::next_line_ending() {
  // Nothing before the remembered place ended this line, so only the bytes from there on are
  // searched. With position_ 10 and a search that stopped at 50, text grown to 80 is scanned from
  // 50, so a long line arriving in pieces isn't read again each time. This needs the bytes already
  // seen to stay as they were.
  const std::uint32_t from = no_line_ending_.from == position_ ? std::max(position_, no_line_ending_.to) : position_;
  const std::uint32_t line_end = find_line_ending(source_, from);
  no_line_ending_ = {position_, line_end};
  return line_end;
}

void BlockParser::read_complete_lines() {
  const auto size = static_cast<std::uint32_t>(source_.size());
  while (position_ < size) {
    const std::uint32_t line_end = next_line_ending();
    // The last line has no ending yet. It stays unread, with position_ at its start, for a later
    // call or for finish.
    if (line_end == size) break;
    std::uint32_t eol_end = line_end + 1;
    if (source_[line_end] == '\r') {
      if (line_end + 1 == size) break;  // a line feed may follow
      if (source_[line_end + 1] == '\n') ++eol_end;
    }
    process_line(position_, line_end, eol_end);
    position_ = eol_end;
    // Definitions that the complete lines of the open paragraph settle are taken now.
    if (tip().kind == BlockKind::Paragraph && tip().line_count > 1) take_definitions(open_.back(), true);
  }
}

void BlockParser::finish() {
  const auto size = static_cast<std::uint32_t>(source_.size());
  if (position_ < size) {
    const std::uint32_t line_end = next_line_ending();
    // The line's ending may be empty, or a lone carriage return that read_complete_lines held
    // back: "a\r" gives a content end of 1 and an eol_end of 2.
    process_line(position_, line_end, size);
    position_ = size;
  }
  // Has to be asked before the loop below closes the block, as the tip is then the document.
  front_matter_unclosed_ = open_.size() > 1 && tip().kind == BlockKind::MetadataBlock;
  while (open_.size() > 1) close_tip();
  // The document has no parent to pass its end to, so it is finalized in place and not through
  // close_tip.
  finalize(0);
}

void BlockParser::process_line(std::uint32_t start, std::uint32_t content_end, std::uint32_t eol_end) {
  Cursor cursor;
  cursor.text = source_;
  cursor.line_start = start;
  cursor.end = content_end;
  cursor.eol_end = eol_end;
  cursor.offset = start;

  // 1. The open blocks that this line continues.
  std::size_t matched = 1;
  bool line_done = false;
  while (matched < open_.size()) {
    // A match moves the cursor past the block's own prefix, so the next block down is tested on
    // what remains of the line.
    if (!match_open_block(block(open_[matched]), cursor, line_done)) break;
    if (line_done) return;
    ++matched;
  }
  const bool all_matched = matched == open_.size();
  const std::uint32_t last_matched = open_[matched - 1];
  // Read before anything is closed. The paragraph may lie below unmatched containers, and that is
  // the case in which the line can still continue it.
  const bool tip_was_paragraph = tip().kind == BlockKind::Paragraph;

  if (takes_raw_lines(block(last_matched))) {
    Block& raw = block(last_matched);
    add_line(last_matched, cursor, cursor.offset);
    // Conditions 1 to 5 end on a line that holds their end text, which still belongs to the block,
    // so the line is added first. Conditions from 6 up end at a blank line, in match_open_block.
    if (raw.kind == BlockKind::HtmlBlock && raw.html_condition <= 5 &&
        ends_html_block(cursor.rest_from(cursor.line_start), raw.html_condition))
      close_tip();
    return;
  }

  // 2. New block starts, from the deepest matched block down.
  std::uint32_t container = last_matched;
  bool started = false;  // a block started on this line
  char no_break_char = 0;
  std::size_t no_break_before = 0;
  // Closing waits until a block really starts, because without one the line may be a lazy
  // continuation that keeps the unmatched blocks. Later calls on the same line do nothing; by then
  // open_ also holds blocks this line has opened, and closing down to `matched` would end them.
  const auto close_unmatched = [&] {
    if (!started) {
      close_until(matched);
      started = true;
    }
  };
  // Whether `count` more containers fit under kMaxContainerDepth, below the
  // document and the containers this line keeps or opened.
  const auto room_for = [&](std::size_t count) {
    // With document, list and item matched, 3 - 1 = 2 containers are in use before the new ones.
    // When there is no room, the marker falls through to the later checks and may end up as
    // paragraph text.
    return (started ? open_.size() : matched) - 1 + count <= kMaxContainerDepth;
  };
  while (true) {
    // Fetched anew in each round, since add_block can grow the block vector and leave older
    // references dangling. A container start goes round again with the new block as container; a
    // leaf start leaves the loop or the function.
    const Block& current = block(container);
    if (current.kind == BlockKind::CodeBlock || current.kind == BlockKind::HtmlBlock) break;
    cursor.find_first_nonspace();
    const bool indented = cursor.indent >= 4;
    const std::uint32_t p = cursor.first_nonspace;
    const char c = cursor.at(p);
    const std::string_view rest = cursor.rest_from(p);
    const bool paragraph_container = current.kind == BlockKind::Paragraph;

    if (start == 0 && container == 0 && (options_.yaml_metadata_blocks || options_.plus_metadata_blocks)) {
      // Front matter: only the text's very first line can open it.
      const std::string_view line = cursor.rest_from(start);
      const bool yaml = options_.yaml_metadata_blocks && is_metadata_fence(line, MetadataBlockKind::Yaml, false);
      const bool plus = options_.plus_metadata_blocks && is_metadata_fence(line, MetadataBlockKind::Plus, false);
      if (yaml || plus) {
        // The opening fence gives no content line. The lines after it go in raw until the closing
        // fence, or until finish finds the block still open.
        const std::uint32_t index = add_block(BlockKind::MetadataBlock, 0);
        block(index).metadata = yaml ? MetadataBlockKind::Yaml : MetadataBlockKind::Plus;
        block(index).end = eol_end;
        return;
      }
    }

    if (indented) {
      // Indented code can't interrupt a paragraph, not even one below unmatched containers: after
      // "> a", the line "    b" leaves the loop here and continues the paragraph in the quote.
      if (!tip_was_paragraph && !cursor.blank) {
        const std::uint32_t code_start = cursor.offset;
        cursor.advance(4, true);
        close_unmatched();
        // The block is still empty. The last step adds this line from the offset after the four
        // columns, so deeper indentation stays in the code.
        container = add_block(BlockKind::CodeBlock, code_start);
      }
      break;
    }

    if (c == '>' && room_for(1)) {
      close_unmatched();
      cursor.advance_to_first_nonspace();
      cursor.advance(1, false);
      // One column is taken, not one character. In ">\ta" the tab starts at column 1 and spans 3
      // columns; 1 goes to the marker and 2 remain as indentation of the content.
      if (is_space_or_tab(cursor.at(cursor.offset))) cursor.advance(1, true);
      container = add_block(BlockKind::BlockQuote, p);
      block(container).end = eol_end;
      if (options_.alerts) {
        if (const auto alert = scan_alert(cursor.rest_from(cursor.offset))) {
          // The shift by one leaves 0 free for a quote without an alert.
          block(container).alert = static_cast<std::uint8_t>(static_cast<int>(*alert) + 1);
          return;
        }
      }
      continue;
    }

    if (c == '#') {
      if (const auto heading = scan_atx_heading(rest)) {
        close_unmatched();
        const std::uint32_t index = add_block(BlockKind::Heading, p);
        Block& h = block(index);
        h.level = static_cast<std::uint8_t>(heading->level);
        h.end = eol_end;
        h.first_line = static_cast<std::uint32_t>(tree_.lines.size());
        h.line_count = 1;
        // The scanner counts from `rest`, so p turns its offsets into source offsets. For "  ## a"
        // with the line at 100, p is 102 and a content_start of 3 gives 105.
        tree_.lines.push_back(Line{p + static_cast<std::uint32_t>(heading->content_start),
                                   p + static_cast<std::uint32_t>(heading->content_end), eol_end, 0});
        close_tip();
        return;
      }
    }

    if (c == '`' || c == '~') {
      if (const auto fence = scan_fence_open(rest)) {
        close_unmatched();
        const std::uint32_t index = add_block(BlockKind::CodeBlock, p);
        Block& code = block(index);
        code.fenced = true;
        code.fence_char = fence->fence_char;
        code.fence_length = static_cast<std::uint32_t>(fence->length);
        code.fence_indent = cursor.indent;
        code.info_start = p + static_cast<std::uint32_t>(fence->info_start);
        code.info_end = p + static_cast<std::uint32_t>(fence->info_end);
        code.end = eol_end;
        return;
      }
    }

    if (c == '<') {
      // Under CommonMark the seventh condition can't interrupt a paragraph, so the scanner is told
      // whether one is being continued here.
      if (const int condition = scan_html_block_start(rest, !paragraph_container)) {
        close_unmatched();
        // Starts at the offset and not at p, so the indentation before the tag is kept as part of
        // the HTML.
        const std::uint32_t index = add_block(BlockKind::HtmlBlock, cursor.offset);
        block(index).html_condition = static_cast<std::uint8_t>(condition);
        add_line(index, cursor, cursor.offset);
        // A block can end on the line that opens it, as "<!-- a -->" does.
        if (condition <= 5 && ends_html_block(rest, condition)) close_tip();
        return;
      }
    }

    // Must come before the thematic break check, or "---" below text would be a break and not a
    // heading. Only a paragraph whose containers all matched qualifies: after "> a", a line "==="
    // is met at the document and becomes lazy text.
    if (paragraph_container && container == open_.back() && (c == '=' || c == '-')) {
      if (const int level = scan_setext_underline(rest)) {
        // Definitions go first, as a paragraph of nothing else has no text to be a heading. After
        // "[a]: /u", the line "===" then falls through and becomes the text of the emptied
        // paragraph, while "---" becomes a thematic break.
        take_definitions(container, false);
        Block& paragraph = block(container);
        if (paragraph.line_count > 0) {
          paragraph.kind = BlockKind::Heading;
          paragraph.setext = true;
          paragraph.level = static_cast<std::uint8_t>(level);
          paragraph.end = eol_end;
          paragraph.task = 0;
          close_tip();
          return;
        }
      }
    }

    // The setext check above may have emptied the paragraph, so line_count is tested again before
    // a header line is looked up. A paragraph directly in a definition list is only a possible
    // title and can't become a table.
    if (options_.tables && paragraph_container && container == open_.back() &&
        block(current.parent).kind != BlockKind::DefinitionList && current.line_count > 0 &&
        (c == '|' || c == '-' || c == ':')) {
      if (auto alignments = scan_table_delimiter_row(rest)) {
        // A copy, because it is pushed into the same vector below, which may move its elements.
        const Line header = tree_.lines[current.first_line + current.line_count - 1];
        const std::string_view header_text = source_.substr(header.start, header.end - header.start);
        // The cell counts must agree: "| a | b |" over "|---|" has 2 against 1 and stays a
        // paragraph.
        if (split_table_row(header_text).size() == alignments->size()) {
          std::uint32_t table;
          if (current.line_count == 1) {
            // The paragraph is the header alone: it becomes the table.
            table = container;
            Block& t = block(table);
            t.kind = BlockKind::Table;
            t.line_count = 0;
            t.task = 0;
          } else {
            Block& paragraph = block(container);
            // Only the last line is the header. Giving it up before close_tip keeps it out of the
            // paragraph, whose end is moved back to the line before.
            paragraph.line_count -= 1;
            paragraph.end = tree_.lines[paragraph.first_line + paragraph.line_count - 1].eol_end;
            close_tip();
            table = add_block(BlockKind::Table, header.start);
          }
          // Fetched after both branches, since add_block may have moved the blocks.
          Block& t = block(table);
          t.start = header.start;
          t.end = eol_end;
          t.alignments_start = static_cast<std::uint32_t>(tree_.alignments.size());
          t.column_count = static_cast<std::uint32_t>(alignments->size());
          tree_.alignments.insert(tree_.alignments.end(), alignments->begin(), alignments->end());
          const std::uint32_t head = add_block(BlockKind::TableHead, header.start);
          Block& h = block(head);
          h.end = header.eol_end;
          h.first_line = static_cast<std::uint32_t>(tree_.lines.size());
          h.line_count = 1;
          tree_.lines.push_back(header);
          close_tip();
          return;
        }
      }
    }

    // A line of list markers ("- - - a") would be scanned to its end for a
    // thematic break at every marker: once one scan failed, so do those
    // that start later on the same line before where it failed.
    bool thematic_break = false;
    // The memo holds for one character only: in "- ***" the scan for '-' fails, but the item's
    // content is still a thematic break of '*'.
    if ((c == '*' || c == '-' || c == '_') && !(c == no_break_char && p < no_break_before)) {
      std::size_t failed_at = 0;
      thematic_break = is_thematic_break(rest, &failed_at);
      if (!thematic_break) {
        no_break_char = c;
        no_break_before = p + failed_at;
      }
    }
    // Comes before list markers, so "* * *" is a break and not three nested items.
    if (thematic_break) {
      close_unmatched();
      const std::uint32_t index = add_block(BlockKind::ThematicBreak, p);
      block(index).end = eol_end;
      close_tip();
      return;
    }

    if (options_.footnotes && c == '[' && !paragraph_container && room_for(1)) {
      if (const auto footnote = scan_footnote_definition(rest)) {
        close_unmatched();
        const std::uint32_t index = add_block(BlockKind::FootnoteDefinition, p);
        Block& definition = block(index);
        definition.label_start = p + static_cast<std::uint32_t>(footnote->label_start);
        definition.label_end = p + static_cast<std::uint32_t>(footnote->label_end);
        definition.end = eol_end;
        cursor.advance_to_first_nonspace();
        cursor.advance(static_cast<std::uint32_t>(footnote->after), false);
        container = index;
        continue;
      }
    }

    if (c == '-' || c == '+' || c == '*' || is_ascii_digit(c)) {
      if (const auto marker = scan_list_marker(rest)) {
        const bool rest_blank = std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(marker->width), rest.end(),
                                            is_space_or_tab);
        // An item that interrupts a paragraph needs content, and an ordered one the number 1. So
        // "a" followed by "2. b" stays one paragraph, which keeps a wrapped number in prose from
        // starting a list.
        const bool allowed = !paragraph_container || (!rest_blank && (!marker->ordered || marker->number == 1));
        // The container the item would go into, once the unmatched blocks are closed.
        const Block& item_parent = block(started ? open_.back() : last_matched);
        // A list matches whatever the line is, so when only its last item fails, the list is
        // last_matched and the new item can join it. "* b" after "- a" has another bullet, so a
        // second list starts and add_block closes the first.
        const bool new_list = item_parent.kind != BlockKind::List || item_parent.bullet != marker->bullet ||
                              item_parent.ordered != marker->ordered;
        if (allowed && room_for(new_list ? 2 : 1)) {
          const std::uint32_t marker_indent = cursor.indent;
          const std::uint32_t padding = cursor.pass_marker(static_cast<std::uint32_t>(marker->width));
          close_unmatched();
          if (new_list) {
            const std::uint32_t list = add_block(BlockKind::List, p);
            Block& l = block(list);
            l.bullet = marker->bullet;
            l.ordered = marker->ordered;
            l.number = marker->number;
          }
          const std::uint32_t item = add_block(BlockKind::Item, p);
          Block& i = block(item);
          i.bullet = marker->bullet;
          i.ordered = marker->ordered;
          i.number = marker->number;
          i.marker_offset = marker_indent;
          // Later lines belong to the item from column marker_offset + padding on: " - a" has 1
          // and 2, so they need 3 columns of indentation.
          i.padding = padding;
          i.end = eol_end;
          container = item;
          continue;
        }
      }
    }

    if (options_.definition_lists && c == ':' && is_space_or_tab(cursor.at(p + 1)) && room_for(2)) {
      bool after_title = false;
      if (paragraph_container && container == open_.back()) {
        // A paragraph made only of link definitions leaves no title, and the ':' line is then
        // ordinary text.
        take_definitions(container, false);
        after_title = block(container).line_count > 0;
      }
      const bool after_definition = current.kind == BlockKind::DefinitionList && current.last_child != kNone;
      if (after_title || after_definition) {
        close_unmatched();
        std::uint32_t list = container;
        if (after_title) {
          Block& paragraph = block(container);
          if (block(paragraph.parent).kind == BlockKind::DefinitionList) {
            // The paragraph after a definition is the next title.
            list = paragraph.parent;
            // Done here because add_block skipped it, and the clearing of the blank flag, while
            // the paragraph was only a possible title.
            mark_loose_between(list, paragraph.prev_sibling);
            block(list).blank = false;
            Block& title = block(container);
            // The kind changes before close_tip, which would otherwise move the paragraph out of
            // the list and close the list.
            title.kind = BlockKind::DefinitionListTitle;
            title.task = 0;
            close_tip();
          } else {
            // The paragraph becomes the list; its lines go to the title.
            Block title = paragraph;
            // The paragraph's slot is reused, so the links from its parent and its place in open_
            // stay valid, and the title, pushed later, gets a higher index than its list. That
            // keeps index order the same as document order.
            paragraph.kind = BlockKind::DefinitionList;
            paragraph.line_count = 0;
            paragraph.task = 0;
            paragraph.loose = false;
            const auto title_index = static_cast<std::uint32_t>(tree_.blocks.size());
            title.kind = BlockKind::DefinitionListTitle;
            title.parent = list;
            title.prev_sibling = kNone;
            // The title never enters open_, so no close_tip will clear this flag.
            title.open = false;
            title.task = 0;
            paragraph.last_child = title_index;
            // The last step of the change, since growing the vector may leave `paragraph`
            // dangling.
            tree_.blocks.push_back(title);
          }
        }
        const std::uint32_t marker_indent = cursor.indent;
        const std::uint32_t padding = cursor.pass_marker(1);
        const std::uint32_t definition = add_block(BlockKind::DefinitionListDefinition, p);
        Block& d = block(definition);
        d.marker_offset = marker_indent;
        d.padding = padding;
        d.end = eol_end;
        container = definition;
        continue;
      }
    }

    break;
  }

  // 3. The rest of the line.
  cursor.find_first_nonspace();
  // Has to be settled before close_unmatched, which would end the paragraph. After "> a", the line
  // "b" is added to the paragraph inside the quote although the quote has no marker here.
  if (!started && !all_matched && !cursor.blank && tip_was_paragraph && container == last_matched) {
    // A lazy continuation line: the paragraph goes on, its containers unmatched.
    add_line(open_.back(), cursor, cursor.first_nonspace);
    return;
  }
  // Kept apart because close_unmatched sets `started` even when no block began on this line.
  const bool block_started = started;
  close_unmatched();
  container = open_.back();
  Block& target = block(container);
  if (cursor.blank) {
    // The deepest open container notes that a blank line ended its content
    // so far (a list item's marker line with nothing after it is no blank line).
    std::uint32_t holder = container;
    if (!is_container(target.kind)) holder = target.parent;
    if (!block_started) block(holder).blank = true;
    // Blank lines inside indented code are stored as they come; finalize drops those that turn out
    // to be trailing.
    if (target.kind == BlockKind::CodeBlock) add_line(container, cursor, cursor.offset);
    return;
  }
  switch (target.kind) {
    case BlockKind::Paragraph:
      add_line(container, cursor, cursor.first_nonspace);
      break;
    case BlockKind::CodeBlock:
      add_line(container, cursor, cursor.offset);
      break;
    case BlockKind::HtmlBlock:
      add_line(container, cursor, cursor.offset);
      if (target.html_condition <= 5 && ends_html_block(cursor.rest_from(cursor.offset), target.html_condition))
        close_tip();
      break;
    case BlockKind::Table: {
      // A line that isn't blank and starts no other block is a row, with or without pipes. The row
      // holds just this line and closes at once, so the table is the tip again.
      const std::uint32_t row = add_block(BlockKind::TableRow, cursor.first_nonspace);
      add_line(row, cursor, cursor.first_nonspace);
      close_tip();
      break;
    }
    default:
      // The tip may be a list whose last item didn't match; add_block then closes the list. A
      // definition list keeps the paragraph for now, as it may be the next title.
      start_paragraph(cursor);
      break;
  }
}

// Says whether the line continues `b`. On true the cursor has passed the part that belongs to `b`;
// on false offset and column are unchanged, so the caller can look for block starts from the same
// place. With line_done the line is used up.
bool BlockParser::match_open_block(Block& b, Cursor& cursor, bool& line_done) {
  cursor.find_first_nonspace();
  switch (b.kind) {
    case BlockKind::BlockQuote:
      if (cursor.indent > 3 || cursor.at(cursor.first_nonspace) != '>') return false;
      cursor.advance_to_first_nonspace();
      cursor.advance(1, false);
      if (is_space_or_tab(cursor.at(cursor.offset))) cursor.advance(1, true);
      b.end = cursor.eol_end;
      return true;
    case BlockKind::Item:
    case BlockKind::DefinitionListDefinition:
      if (cursor.blank) {
        // After a bare "-" and a blank line the item is over, and indented text that follows isn't
        // part of it.
        if (b.last_child == kNone) return false;  // an item starts with at most one blank line
        cursor.advance_to_first_nonspace();
        return true;
      }
      if (cursor.indent < b.marker_offset + b.padding) return false;
      cursor.advance(b.marker_offset + b.padding, true);
      return true;
    case BlockKind::FootnoteDefinition:
      if (cursor.blank) {
        cursor.advance_to_first_nonspace();
        return true;
      }
      if (cursor.indent < 4) return false;
      cursor.advance(4, true);
      return true;
    case BlockKind::List:
    case BlockKind::DefinitionList:
      return true;
    case BlockKind::CodeBlock:
      if (b.fenced) {
        if (!cursor.blank && cursor.indent <= 3 &&
            is_closing_fence(cursor.rest_from(cursor.first_nonspace), b.fence_char, b.fence_length)) {
          b.end = cursor.eol_end;
          close_tip();  // a leaf is always the deepest open block
          // The block has left open_, so the caller must return at once and not go on to the next
          // index.
          line_done = true;
          return true;
        }
        // Removes at most the fence's own indentation. With a fence indented by 2, "   x" keeps
        // one space and " x" loses its only one.
        for (std::uint32_t i = b.fence_indent; i > 0 && is_space_or_tab(cursor.at(cursor.offset)); --i)
          cursor.advance(1, true);
        return true;
      }
      // Tested before blankness so that a blank line keeps what exceeds four columns: six spaces
      // leave two in the code. A shorter blank line still continues the block.
      if (cursor.indent >= 4) {
        cursor.advance(4, true);
        return true;
      }
      if (cursor.blank) {
        cursor.advance_to_first_nonspace();
        return true;
      }
      return false;
    case BlockKind::HtmlBlock:
      return !(cursor.blank && b.html_condition >= 6);
    case BlockKind::MetadataBlock:
      if (is_metadata_fence(cursor.rest_from(cursor.line_start), b.metadata, true)) {
        b.end = cursor.eol_end;
        close_tip();
        line_done = true;
      }
      return true;
    case BlockKind::Paragraph:
    // Continuing here isn't final: process_line still looks for block starts that interrupt the
    // paragraph or table.
    case BlockKind::Table:
      return !cursor.blank;
    default:
      return false;
  }
}

// Gives an index, not a reference, because the push below may move the blocks; references taken
// before the call must be fetched again.
std::uint32_t BlockParser::add_block(BlockKind kind, std::uint32_t start) {
  while (!can_contain(tip().kind, kind)) close_tip();
  const std::uint32_t parent = open_.back();
  // A paragraph after a definition counts only once it turns out to be a title.
  if (!(kind == BlockKind::Paragraph && block(parent).kind == BlockKind::DefinitionList)) {
    // Runs before the new block is linked in, while last_child is still the block it follows.
    mark_loose_between(parent, block(parent).last_child);
    block(parent).blank = false;
  }
  const auto index = static_cast<std::uint32_t>(tree_.blocks.size());
  Block b;
  b.kind = kind;
  b.parent = parent;
  b.prev_sibling = block(parent).last_child;
  b.start = start;
  b.end = start;
  tree_.blocks.push_back(b);
  block(parent).last_child = index;
  open_.push_back(index);
  return index;
}

void BlockParser::mark_loose_between(std::uint32_t parent, std::uint32_t previous_child) {
  Block& p = block(parent);
  // Called only when something follows the previous child, so blank lines after a list's last item
  // don't loosen it. In "- a", blank, "- b" the first item carries the flag and the list becomes
  // loose.
  if (previous_child == kNone || !(p.blank || ends_with_blank(previous_child))) return;
  switch (p.kind) {
    case BlockKind::List:
    case BlockKind::DefinitionList:
      p.loose = true;
      break;
    case BlockKind::Item:
    case BlockKind::DefinitionListDefinition:
      // Blocks separated inside an item loosen the list that holds it, not the item.
      block(p.parent).loose = true;
      break;
    default:
      break;
  }
}

bool BlockParser::ends_with_blank(std::uint32_t index) const {
  // Through nested lists and their items only: a blank line inside a block
  // quote, say, separates nothing in the list.
  const auto is_list_part = [](BlockKind kind) {
    return kind == BlockKind::List || kind == BlockKind::Item || kind == BlockKind::DefinitionList ||
           kind == BlockKind::DefinitionListDefinition;
  };
  while (true) {
    const Block& b = block(index);
    if (!is_list_part(b.kind)) return false;
    // For "- a", "  - b", blank, "- c" the flag sits on the inner item. The walk from the outer
    // item through the inner list finds it, so the outer list is loose too.
    if (b.blank) return true;
    if (b.last_child == kNone) return false;
    index = b.last_child;
  }
}

void BlockParser::add_line(std::uint32_t index, const Cursor& cursor, std::uint32_t from) {
  Block& b = block(index);
  // A block's lines are one contiguous run, so no other block may add lines between its first and
  // last. The start is set again when link definitions have emptied an open paragraph.
  if (b.line_count == 0) b.first_line = static_cast<std::uint32_t>(tree_.lines.size());
  Line line{from, cursor.end, cursor.eol_end, 0};
  // In ">\t\tcode" the quote takes 1 column and the code block 4 more, which ends at column 6,
  // inside the second tab. 4 - 6 % 4 gives 2 virtual spaces, and the line starts after that tab.
  if (from == cursor.offset && cursor.partial_tab) {
    // The columns of the tab that the containers left over show as spaces.
    line.virtual_spaces = static_cast<std::uint8_t>(4 - cursor.column % 4);
    line.start = from + 1;
  }
  line.start = std::min(line.start, line.end);
  tree_.lines.push_back(line);
  ++b.line_count;
  b.end = cursor.eol_end;
  // In indented code a blank line marks the parent, and the next code line takes the mark back, so
  // a gap within the code doesn't make a list loose.
  if (!cursor.blank && b.parent != kNone) block(b.parent).blank = false;
}

void BlockParser::start_paragraph(const Cursor& cursor) {
  const std::uint32_t parent = open_.back();
  // Asked before add_block, which makes the paragraph the item's child.
  const bool first_in_item = block(parent).kind == BlockKind::Item && block(parent).last_child == kNone;
  const std::uint32_t index = add_block(BlockKind::Paragraph, cursor.first_nonspace);
  std::uint32_t from = cursor.first_nonspace;
  if (options_.task_lists && first_in_item) {
    const std::string_view rest = cursor.rest_from(from);
    // A space or tab must follow the bracket, so "[x]" alone stays text. For "- [x]  done" the
    // paragraph's text starts at 2 + 3 + 2 = 7.
    if (rest.size() >= 4 && rest[0] == '[' && (rest[1] == ' ' || rest[1] == 'x' || rest[1] == 'X') &&
        rest[2] == ']' && is_space_or_tab(rest[3])) {
      block(index).task = rest[1] == ' ' ? 1 : 2;
      from += 3;
      while (from < cursor.end && is_space_or_tab(source_[from])) ++from;
    }
  }
  add_line(index, cursor, from);
}

void BlockParser::close_until(std::size_t open_count) {
  while (open_.size() > std::max<std::size_t>(open_count, 1)) close_tip();
}

// Must not be called with only the document open, as the code below needs a parent. The block is
// finalized while still on the stack, and that may change its kind to Removed.
void BlockParser::close_tip() {
  const std::uint32_t index = open_.back();
  finalize(index);
  open_.pop_back();
  Block& closed = block(index);
  const std::uint32_t parent = closed.parent;
  if (block(parent).kind == BlockKind::DefinitionList && closed.kind != BlockKind::DefinitionListTitle &&
      closed.kind != BlockKind::DefinitionListDefinition) {
    // A paragraph after a definition that no ": " line followed: it leaves
    // the list, which ends before it.
    Block& list = block(parent);
    // Takes the paragraph off the list and hangs it behind the list in the list's parent. This
    // happens for "a", ": b", blank, "c", blank: "c" was held as a possible title until the second
    // blank line.
    list.last_child = closed.prev_sibling;
    closed.prev_sibling = parent;
    closed.parent = list.parent;
    block(list.parent).last_child = index;
    list.end = list.last_child == kNone ? list.start : block(list.last_child).end;
    close_tip();  // the list, the deepest open block now
  }
  // Looked up again because the paragraph may have a new parent by now, and that one must cover
  // its end.
  Block& now_parent = block(block(index).parent);
  now_parent.end = std::max(now_parent.end, block(index).end);
}

void BlockParser::finalize(std::uint32_t index) {
  Block& b = block(index);
  b.open = false;
  switch (b.kind) {
    case BlockKind::Paragraph:
      take_definitions(index, false);
      // The block keeps its slot, since erasing it would shift the indexes that other blocks hold.
      if (block(index).line_count == 0) block(index).kind = BlockKind::Removed;
      break;
    case BlockKind::CodeBlock:
      if (!b.fenced) {
        // Trailing blank lines are not part of an indented code block.
        while (b.line_count > 0) {
          const Line& last = tree_.lines[b.first_line + b.line_count - 1];
          const std::string_view text = source_.substr(last.start, last.end - last.start);
          if (!std::all_of(text.begin(), text.end(), is_space_or_tab)) break;
          --b.line_count;
        }
        if (b.line_count > 0) b.end = tree_.lines[b.first_line + b.line_count - 1].eol_end;
      }
      break;
    default:
      break;
  }
  Block& done = block(index);
  // A container's end isn't updated on each line it matches, so the last child's end is taken in
  // here.
  if (done.last_child != kNone) done.end = std::max(done.end, block(done.last_child).end);
}

// Moves link definitions from the front of a paragraph into definitions_. With settled_only the
// paragraph may still grow, so only definitions that later lines can't change are taken; otherwise
// the paragraph is treated as complete.
void BlockParser::take_definitions(std::uint32_t paragraph, bool settled_only) {
  Block& p = block(paragraph);
  if (p.line_count == 0) return;
  const Line& first = tree_.lines[p.first_line];
  if (first.start >= first.end || source_[first.start] != '[') return;
  // Settling needs only the lines a definition can span; a long paragraph
  // that starts like one is left to its end.
  if (settled_only && p.line_count > 16) return;

  // The lines joined, each with its line ending, and where each starts.
  std::string text;
  std::vector<std::uint32_t> line_starts;
  for (std::uint32_t i = 0; i < p.line_count; ++i) {
    const Line& line = tree_.lines[p.first_line + i];
    line_starts.push_back(static_cast<std::uint32_t>(text.size()));
    // Leaving out the last line's ending makes a definition on that line reach the end of the
    // text, the sign that it isn't settled yet.
    const bool last = i + 1 == p.line_count;
    text.append(source_.substr(line.start, (last ? line.end : line.eol_end) - line.start));
  }
  // The paragraph's end ends its last line: scanners meet a line ending
  // there rather than the end of the text.
  if (!settled_only) text += '\n';

  std::uint32_t consumed_lines = 0;
  std::size_t at = 0;
  while (at < text.size() && text[at] == '[') {
    const ScanResult label = scan_link_label(text, at);
    if (label.scan != Scan::Match) break;
    if (label.end >= text.size() || text[label.end] != ':') break;
    const std::size_t q = skip_spaces_and_one_line_ending(text, label.end + 1);
    const ScanResult destination = scan_link_destination(text, q);
    if (destination.scan != Scan::Match) break;
    const std::size_t destination_end = destination.end;
    const Span destination_inner = destination.inner;

    // Where a definition without title would end: only spaces to the line's end.
    const auto line_end_after = [&](std::size_t from) -> std::size_t {
      std::size_t r = from;
      while (r < text.size() && is_space_or_tab(text[r])) ++r;
      if (r == text.size()) return r;
      if (!is_line_ending(text[r])) return std::string::npos;
      return r + (text[r] == '\r' && r + 1 < text.size() && text[r + 1] == '\n' ? 2 : 1);
    };
    std::size_t end = std::string::npos;
    std::string title;
    bool saw_line_ending = false;
    const std::size_t title_at = skip_spaces_and_one_line_ending(text, destination_end, &saw_line_ending);
    bool need_more = false;
    // A title needs white space before it, so a quote directly after the destination isn't one.
    if (title_at > destination_end && title_at < text.size()) {
      const ScanResult scanned = scan_link_title(text, title_at);
      if (scanned.scan == Scan::Match) {
        const std::size_t after_title = line_end_after(scanned.end);
        if (after_title != std::string::npos) {
          end = after_title;
          title = unescape(std::string_view(text).substr(scanned.inner.start, scanned.inner.end - scanned.inner.start));
        }
      } else if (scanned.scan == Scan::NeedMore) {
        need_more = true;
      }
    } else if (title_at >= text.size() && saw_line_ending) {
      need_more = true;  // a title may start on the next line
    }
    // Without a usable title the definition may still end after its destination. If "\"t\" x"
    // stands on the line after "[a]: /u", the definition is taken without a title and that line
    // stays text. On the same line the quote blocks the line's end, so nothing is taken.
    if (end == std::string::npos) end = line_end_after(destination_end);
    if (end == std::string::npos) break;
    // For the lone line "[a]: /u" end is 7, the size of the text, so it waits: the next line could
    // bring a title. This is why read_complete_lines asks only from two lines on.
    if (settled_only && (need_more || end >= text.size())) break;

    const std::string_view raw_label =
        std::string_view(text).substr(label.inner.start, label.inner.end - label.inner.start);
    const std::string_view raw_destination =
        std::string_view(text).substr(destination_inner.start, destination_inner.end - destination_inner.start);
    definitions_.add(LinkDefinition{normalize_label(raw_label), unescape(raw_destination), std::move(title)});
    // With lines "[a]: /u" and "b" the starts are 0 and 8 and at is 8, so one line counts as
    // consumed.
    at = end;
    // Definitions end at line ends: count the lines they took.
    while (consumed_lines < p.line_count && line_starts[consumed_lines] < at) ++consumed_lines;
  }
  if (consumed_lines == 0) return;
  Block& q = block(paragraph);
  // The lines stay in tree_.lines; the paragraph only steps over them. If none are left, finalize
  // removes it, or add_line gives it a new first line.
  q.first_line += consumed_lines;
  q.line_count -= consumed_lines;
  if (q.line_count > 0) q.start = tree_.lines[q.first_line].start;
}

}  // namespace xmarkdown::detail
