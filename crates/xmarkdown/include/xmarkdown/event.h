#pragma once

// The events of a parse: a Markdown document read as a flat sequence of
// starts and ends of its elements, with the text, breaks and other leaves
// between them, each carrying the byte range of the source it stands for.
//
//   # Hello *world*          Start Heading{1}      0..16
//                            Text "Hello "         2..8
//                            Start Emphasis        8..15
//                            Text "world"          9..14
//                            End Emphasis          8..15
//                            End Heading           0..16
//
// Ranges. Every range is a half-open byte range of the source text, on
// character boundaries. A Start and its End carry the same range: the whole
// element, markup included, and for blocks their last line's line ending
// too. Whatever an event covers lies inside the range of every element that
// is open around it. Events come in source order: the starts of all events
// but Ends never go backwards. Markup that shows nothing (list markers, "#"
// of headings, emphasis delimiters, the backslash of an escape, link
// destinations, link reference definitions) is covered by its element but by
// no leaf event.
//
// Text. A Text event's text is a view into the source whenever it reads as
// written. One that reads differently stands alone and covers exactly the
// source it replaces: one entity or numeric character reference ("&amp;"
// gives "&"), one typographic replacement ("'" in "don't" gives "’", "--"
// gives "–"), one tab of which the block structure took some columns (the
// rest show as spaces), or one NUL byte (shown as U+FFFD). A backslash
// escape gives a Text event covering the escaped character only. So
// "don't" with typographic punctuation is Text "don", Text "’", Text "t".
//
// Leaves of blocks. A code block gives one Text per line, its line ending
// included; an HTML block gives one Html per line in the same way: join them
// for the block's text. A thematic break is a single Rule.
//
// Tight lists. Paragraphs directly inside the items of a tight list (one
// whose items and their blocks are not separated by blank lines) give no
// Paragraph start or end: their inline events sit in the item directly.
// The same holds for the definitions of a tight definition list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xmarkdown/cow_str.h"
#include "xstd/range.h"

namespace xmarkdown {

using Range = xstd::Range;

// ---------------------------------------------------------------------------
// Payloads of the elements
// ---------------------------------------------------------------------------

enum class HeadingLevel : std::uint8_t { H1 = 1, H2, H3, H4, H5, H6 };

// "key=value" of a heading's attribute block; a bare "key" has no value.
struct HeadingAttribute {
  CowStr key;
  std::optional<CowStr> value;

  friend bool operator==(const HeadingAttribute&, const HeadingAttribute&) = default;
};

// The kind a block quote takes from "> [!NOTE]" and its siblings.
enum class AlertKind : std::uint8_t { Note, Tip, Important, Warning, Caution };

enum class CodeBlockKind : std::uint8_t { Indented, Fenced };

// A table column's alignment, from the colons of its delimiter cell.
enum class Alignment : std::uint8_t { None, Left, Center, Right };

enum class LinkType : std::uint8_t {
  Inline,     // [text](destination "title")
  Reference,  // [text][label]
  Collapsed,  // [label][]
  Shortcut,   // [label]
  Autolink,   // <https://example.com>
  Email,      // <someone@example.com>: the destination is the bare address
};

enum class MetadataBlockKind : std::uint8_t { Yaml, Plus };

struct Paragraph {
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

// "{#id .class key=value}" at the end of a heading's text. Its texts are
// copies, not views into the source.
struct HeadingAttributes {
  std::optional<CowStr> id;  // the first "#id"
  std::vector<CowStr> classes;
  std::vector<HeadingAttribute> attributes;

  friend bool operator==(const HeadingAttributes&, const HeadingAttributes&) = default;
};

// An ATX ("# title") or setext (underlined) heading. With heading attributes,
// an attribute block at the end of its text is no part of the text; it is
// kept aside (shared, so that a heading stays small to copy), null when the
// heading has none.
struct Heading {
  HeadingLevel level = HeadingLevel::H1;
  std::shared_ptr<const HeadingAttributes> attributes;

  friend bool operator==(const Heading& a, const Heading& b) {
    return a.level == b.level &&
           (a.attributes == b.attributes || (a.attributes && b.attributes && *a.attributes == *b.attributes));
  }
};

struct BlockQuote {
  std::optional<AlertKind> alert;

  friend bool operator==(const BlockQuote&, const BlockQuote&) = default;
};

// `info` is a fenced block's whole info string ("rust ignore"), escapes and
// entities decoded; empty for indented blocks and bare fences.
struct CodeBlock {
  CodeBlockKind kind = CodeBlockKind::Indented;
  CowStr info;

  friend bool operator==(const CodeBlock&, const CodeBlock&) = default;
};

struct HtmlBlock {
  friend bool operator==(const HtmlBlock&, const HtmlBlock&) = default;
};

// `start` is an ordered list's first number; absent for bullet lists.
struct List {
  std::optional<std::uint64_t> start;

  friend bool operator==(const List&, const List&) = default;
};

struct Item {
  friend bool operator==(const Item&, const Item&) = default;
};

// The label as written between "[^" and "]".
struct FootnoteDefinition {
  CowStr label;

  friend bool operator==(const FootnoteDefinition&, const FootnoteDefinition&) = default;
};

struct DefinitionList {
  friend bool operator==(const DefinitionList&, const DefinitionList&) = default;
};
// The term: inline content, no paragraph of its own.
struct DefinitionListTitle {
  friend bool operator==(const DefinitionListTitle&, const DefinitionListTitle&) = default;
};
// One ": " definition: blocks, like a list item's.
struct DefinitionListDefinition {
  friend bool operator==(const DefinitionListDefinition&, const DefinitionListDefinition&) = default;
};

// One alignment per column; every row has that many cells.
struct Table {
  std::vector<Alignment> alignments;

  friend bool operator==(const Table&, const Table&) = default;
};
struct TableHead {
  friend bool operator==(const TableHead&, const TableHead&) = default;
};
struct TableRow {
  friend bool operator==(const TableRow&, const TableRow&) = default;
};
// A cell's range is its text without the surrounding spaces; a cell the row
// lacks is an empty range at the row's end.
struct TableCell {
  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct Emphasis {
  friend bool operator==(const Emphasis&, const Emphasis&) = default;
};
struct Strong {
  friend bool operator==(const Strong&, const Strong&) = default;
};
struct Strikethrough {
  friend bool operator==(const Strikethrough&, const Strikethrough&) = default;
};

// `destination` and `title` are decoded (escapes and entities), not
// percent-encoded; `id` is the reference label of the three reference types
// as written, empty for the others.
struct Link {
  LinkType type = LinkType::Inline;
  CowStr destination;
  CowStr title;
  CowStr id;

  friend bool operator==(const Link&, const Link&) = default;
};
// Its description is the events between its start and end.
struct Image {
  LinkType type = LinkType::Inline;
  CowStr destination;
  CowStr title;
  CowStr id;

  friend bool operator==(const Image&, const Image&) = default;
};

// Front matter; its text is one Text event, the lines between the fences.
struct MetadataBlock {
  MetadataBlockKind kind = MetadataBlockKind::Yaml;

  friend bool operator==(const MetadataBlock&, const MetadataBlock&) = default;
};

// An element with its payload. The order of the alternatives is TagKind's.
using Tag = std::variant<Paragraph, Heading, BlockQuote, CodeBlock, HtmlBlock, List, Item, FootnoteDefinition,
                         DefinitionList, DefinitionListTitle, DefinitionListDefinition, Table, TableHead, TableRow,
                         TableCell, Emphasis, Strong, Strikethrough, Link, Image, MetadataBlock>;

enum class TagKind : std::uint8_t {
  Paragraph,
  Heading,
  BlockQuote,
  CodeBlock,
  HtmlBlock,
  List,
  Item,
  FootnoteDefinition,
  DefinitionList,
  DefinitionListTitle,
  DefinitionListDefinition,
  Table,
  TableHead,
  TableRow,
  TableCell,
  Emphasis,
  Strong,
  Strikethrough,
  Link,
  Image,
  MetadataBlock,
};

inline TagKind kind_of(const Tag& tag) { return static_cast<TagKind>(tag.index()); }

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

struct Start {
  Tag tag;
  friend bool operator==(const Start&, const Start&) = default;
};
struct End {
  TagKind kind;
  friend bool operator==(const End&, const End&) = default;
};
struct Text {
  CowStr text;
  friend bool operator==(const Text&, const Text&) = default;
};
// An inline code span: its range covers the backticks; `content` the bytes
// its text comes from (inside the backticks, without the one space stripped
// at each end). The text differs from them only where a line ending (with
// the next line's container prefix and indentation) became one space, and in
// table cells where "\|" became "|".
struct Code {
  CowStr text;
  Range content;
  friend bool operator==(const Code&, const Code&) = default;
};
// "$…$": the text between the dollars, as written (line endings kept,
// container prefixes of later lines left out); the range covers the dollars.
struct InlineMath {
  CowStr text;
  friend bool operator==(const InlineMath&, const InlineMath&) = default;
};
// "$$…$$", the same way.
struct DisplayMath {
  CowStr text;
  friend bool operator==(const DisplayMath&, const DisplayMath&) = default;
};
// One line of an HTML block, its line ending included.
struct Html {
  CowStr text;
  friend bool operator==(const Html&, const Html&) = default;
};
// A tag, comment, processing instruction, declaration or CDATA section inside
// a paragraph, as written (container prefixes of later lines left out).
struct InlineHtml {
  CowStr text;
  friend bool operator==(const InlineHtml&, const InlineHtml&) = default;
};
// "[^label]": the label as written; the range covers the brackets.
struct FootnoteReference {
  CowStr label;
  friend bool operator==(const FootnoteReference&, const FootnoteReference&) = default;
};
// A line ending inside a paragraph: its range is the line ending.
struct SoftBreak {
  friend bool operator==(const SoftBreak&, const SoftBreak&) = default;
};
// Two or more spaces, or a backslash, before a line ending: the range covers
// them and the line ending.
struct HardBreak {
  friend bool operator==(const HardBreak&, const HardBreak&) = default;
};
// A thematic break.
struct Rule {
  friend bool operator==(const Rule&, const Rule&) = default;
};
// "[ ]" or "[x]" opening a task list item's first paragraph; the range is the brackets.
struct TaskListMarker {
  bool checked = false;
  friend bool operator==(const TaskListMarker&, const TaskListMarker&) = default;
};

using EventBody = std::variant<Start, End, Text, Code, InlineMath, DisplayMath, Html, InlineHtml, FootnoteReference,
                               SoftBreak, HardBreak, Rule, TaskListMarker>;

struct Event {
  EventBody body;
  Range range;

  friend bool operator==(const Event&, const Event&) = default;
};

// The debug form of an event, for logs: `Start(Heading { level: 1 }) 0..16`,
// `Text("Hello ") 2..8`, `End(Heading) 0..16`.
std::string debug_form(const Event& event);
std::string_view name_of(TagKind kind);

}  // namespace xmarkdown
