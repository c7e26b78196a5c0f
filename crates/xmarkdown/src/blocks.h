#pragma once

// The block structure of a document as the block parser builds it: a flat
// list of blocks in document order (a block comes before its children, and
// its children before its next sibling), each knowing its parent, and the
// content lines of the leaves in a second flat list.

#include <cstdint>
#include <vector>

#include "xmarkdown/event.h"

namespace xmarkdown::detail {

inline constexpr std::uint32_t kNone = UINT32_MAX;

enum class BlockKind : std::uint8_t {
  Document,
  BlockQuote,
  List,
  Item,
  FootnoteDefinition,
  DefinitionList,
  DefinitionListDefinition,
  // Leaves
  Paragraph,
  Heading,
  ThematicBreak,
  CodeBlock,
  HtmlBlock,
  MetadataBlock,
  Table,  // a leaf of rows: its children are the head and the rows
  TableHead,
  TableRow,
  DefinitionListTitle,
  Removed,  // a paragraph that held only link reference definitions
};

inline bool is_container(BlockKind kind) { return kind <= BlockKind::DefinitionListDefinition; }

// One line of a leaf's content.
struct Line {
  std::uint32_t start = 0;    // the first byte of the content
  std::uint32_t end = 0;      // the end of the content, before the line ending
  std::uint32_t eol_end = 0;  // after the line ending
  std::uint8_t virtual_spaces = 0;  // columns of a partly used tab before `start`, shown as spaces
};

struct Block {
  BlockKind kind = BlockKind::Document;
  bool open = true;
  std::uint32_t parent = kNone;
  std::uint32_t prev_sibling = kNone;
  std::uint32_t last_child = kNone;
  std::uint32_t start = 0;  // the source range, markup included
  std::uint32_t end = 0;
  std::uint32_t first_line = 0;  // content lines of a leaf
  std::uint32_t line_count = 0;

  // Lists, items and definitions: a blank line ended the content so far.
  bool blank = false;
  // Lists and definition lists: items or their blocks are separated by blank lines.
  bool loose = false;

  // List and Item: the marker. An item's content starts `marker_offset +
  // padding` columns in; lists of one kind share `bullet` and `ordered`.
  char bullet = 0;  // '-', '+', '*', or '.' / ')' after an ordered number
  bool ordered = false;
  std::uint64_t number = 0;
  std::uint32_t marker_offset = 0;
  std::uint32_t padding = 0;
  // DefinitionListDefinition: its content column, as an item's.

  // Heading: level 1–6; setext headings take their text from the lines.
  std::uint8_t level = 0;
  bool setext = false;

  // CodeBlock.
  bool fenced = false;
  char fence_char = 0;
  std::uint32_t fence_length = 0;
  std::uint32_t fence_indent = 0;
  std::uint32_t info_start = 0;  // the info string's source range
  std::uint32_t info_end = 0;

  // HtmlBlock: the start condition, 1–7.
  std::uint8_t html_condition = 0;

  // BlockQuote: the alert kind + 1, 0 for none.
  std::uint8_t alert = 0;

  // Paragraph: 0 no task marker, 1 "[ ]", 2 "[x]" (the marker is at `start`).
  std::uint8_t task = 0;

  // Table: the alignments, in the parser's alignment list.
  std::uint32_t alignments_start = 0;
  std::uint32_t column_count = 0;

  // MetadataBlock.
  MetadataBlockKind metadata = MetadataBlockKind::Yaml;

  // FootnoteDefinition: the label's source range.
  std::uint32_t label_start = 0;
  std::uint32_t label_end = 0;
};

// What the block parser made of a text.
struct BlockTree {
  std::vector<Block> blocks;  // blocks[0] is the document
  std::vector<Line> lines;
  std::vector<Alignment> alignments;
};

}  // namespace xmarkdown::detail
