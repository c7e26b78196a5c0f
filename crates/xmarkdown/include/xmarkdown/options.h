#pragma once

// Options: which extensions of CommonMark a parse understands. With every
// flag off the parser reads CommonMark 0.31.2 alone; each flag adds one
// extension, whose rules are written beside its flag.

namespace xmarkdown {

struct Options {
  // Pipe tables: a header row, a delimiter row ("| --- | :-: |") that gives
  // the column alignments, then body rows until a blank line or another block.
  bool tables = false;
  // Footnote references "[^label]" (a label of no white space or brackets)
  // and definitions "[^label]: text" (a block that lines indented by four
  // columns continue; it cannot interrupt a paragraph). A reference is one
  // whether or not a definition comes: definitions may come before or after
  // their references and sit inside block quotes and list items.
  bool footnotes = false;
  // "~~struck~~" (or "~struck~": the closing run must be as long as the opening).
  bool strikethrough = false;
  // "[ ]" or "[x]" at the start of a list item's first paragraph.
  bool task_lists = false;
  // Curly quotes by flanking, the apostrophe, "--" and "---" as dashes, "..." as an ellipsis.
  bool smart_punctuation = false;
  // "{#id .class key=value}" at the end of a heading, removed from its text.
  bool heading_attributes = false;
  // Front matter fenced by "---" lines (closed by "---" or "..."), only at the very start.
  bool yaml_metadata_blocks = false;
  // Front matter fenced by "+++" lines, only at the very start.
  bool plus_metadata_blocks = false;
  // "$inline$" and "$$display$$" math.
  bool math = false;
  // "> [!NOTE]" (and TIP, IMPORTANT, WARNING, CAUTION) alone on a block
  // quote's first line gives the quote its kind; the marker is not text.
  bool alerts = false;
  // A paragraph followed at once by lines starting ": " is a definition list.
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
