#pragma once

// Options: which extensions of CommonMark a parse understands. With every
// flag off the parser reads CommonMark 0.31.2 alone; each flag adds one
// extension, whose rules are written beside its flag.

namespace xmarkdown {

struct Options {
  // Pipe tables. A paragraph's last line is the header row when the next
  // line is a delimiter row (cells of "-" with an optional ":" at either
  // end, "|" between them, at least one "|") with as many cells as the
  // header; the paragraph's earlier lines stay a paragraph. Body rows follow
  // until a blank line or the start of another block; a row with fewer
  // cells gets empty ones (at most one per byte of the row), extra cells
  // are dropped. Cells split at every "|"
  // not escaped by a backslash, in code spans too; "\|" reads as "|", in a
  // cell's code as well. ":--" aligns left, ":-:" centres, "--:" right.
  bool tables = false;
  // Footnote references "[^label]" (a label of no white space or brackets)
  // and definitions "[^label]: text": a block that lines indented by four
  // columns continue, and that cannot interrupt a paragraph. A reference is
  // one whether or not a definition comes: definitions may come before or
  // after their references and sit inside block quotes and list items.
  bool footnotes = false;
  // "~~struck~~", or "~struck~": delimiter runs of one or two tildes that
  // flank as emphasis does, closed by a run as long as the opening one.
  bool strikethrough = false;
  // "[ ]", "[x]" or "[X]" then a space or tab at the start of a list item's
  // first paragraph: a TaskListMarker, and the text after it.
  bool task_lists = false;
  // Typographic punctuation, each replacement a Text event of its own over
  // its source: "..." is "…"; a run of hyphens becomes dashes ("--" "–",
  // "---" "—"; longer runs all em dashes when their length is a multiple of
  // three, else all en dashes when even, else em dashes first and as few en
  // dashes as possible). "'" between letters or digits is the apostrophe
  // "’". Other quotes are delimiters flanking as "_" does: a closing one
  // pairs with the nearest opening one of its kind ("‘…’", "“…”"); left
  // unpaired, "'" is "’" and '"' is "“" when it could open, else "”". A
  // quote flanking nothing stays as typed; a "'" that flanks but can
  // neither open nor close is "’".
  bool smart_punctuation = false;
  // "{#id .class key=value key2='v' flag}" at the end of a heading's text
  // (after a space, or all of it) is no part of the text: the heading's attributes. Any
  // token that is none of these leaves the braces as text.
  bool heading_attributes = false;
  // Front matter: a first line of "---" at the very start of the text opens
  // it, a later line of "---" or "..." closes it; its lines are the block's
  // text. Without a closing line the text reads as if there were none.
  bool yaml_metadata_blocks = false;
  // The same with "+++" lines.
  bool plus_metadata_blocks = false;
  // "$x$": a single "$" not followed by white space opens, the next single
  // "$" not preceded by white space or a backslash and not followed by a
  // digit closes ("$5 and $10" is no math). "$$x$$": a pair of dollars
  // closed by the next pair. The content is taken as written; math binds
  // like code spans, and a "$" that opens nothing is text.
  bool math = false;
  // "[!NOTE]", "[!TIP]", "[!IMPORTANT]", "[!WARNING]" or "[!CAUTION]" (any
  // case) alone on a block quote's first line gives the quote its kind; that
  // line is not text.
  bool alerts = false;
  // Definition lists: a paragraph followed at once by a line ": text" (a
  // colon, then spaces) is the title of a list whose definitions are such
  // lines; a definition holds blocks as a list item does, its content
  // starting after the colon and its spaces. Further ": " lines add
  // definitions; after a blank line a paragraph followed at once by ": "
  // adds a title, and any other block ends the list. A list whose titles and
  // definitions (or the blocks inside definitions) are separated by blank
  // lines is loose: its definitions show their paragraphs, as in lists.
  bool definition_lists = false;

  // Every extension on: what the rich text of model replies reads.
  static constexpr Options all() {
    return {.tables = true,
            .footnotes = true,
            .strikethrough = true,
            .task_lists = true,
            .smart_punctuation = true,
            .heading_attributes = true,
            .yaml_metadata_blocks = true,
            .plus_metadata_blocks = true,
            .math = true,
            .alerts = true,
            .definition_lists = true};
  }

  friend constexpr bool operator==(const Options&, const Options&) = default;
};

}  // namespace xmarkdown
