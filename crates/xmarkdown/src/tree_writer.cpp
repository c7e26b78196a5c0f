/*
 * Turns one block of the tree into events, choosing by the kind of its content. Leaf blocks get
 * their start, content and end in one call, while a block that can hold others gets just its
 * start, and write_end must be called once its children are written. `text_` and `inline_` are
 * reused from one inline leaf to the next.
 */
#include "tree_writer.h"

namespace xmarkdown::detail {

void TreeWriter::write_block(const BlockTree& tree, std::uint32_t index, std::string_view source,
                             const LabelResolver& resolver, std::vector<Event>& out, std::vector<Lookup>* lookups) {
  const Block& b = tree.blocks[index];
  switch (leaf_content(b.kind)) {
    case LeafContent::Inline:
      write_inline_leaf(tree, index, source, resolver, out);
      // write_inline_leaf doesn't take `lookups`, so they are collected from the inline parser
      // after it; the row case passes them on instead.
      if (lookups) lookups->insert(lookups->end(), inline_.lookups().begin(), inline_.lookups().end());
      return;
    case LeafContent::Lines:
      events_.write_start(tree, index, source, out);
      events_.write_lines(tree, index, 0, b.line_count, source, out);
      write_end(tree, index, out);
      return;
    case LeafContent::Metadata:
      events_.write_start(tree, index, source, out);
      events_.write_metadata(tree, index, source, out);
      write_end(tree, index, out);
      return;
    case LeafContent::TableRow:
      events_.write_start(tree, index, source, out);
      events_.write_row(tree, index, source, resolver, out, lookups);
      write_end(tree, index, out);
      return;
    case LeafContent::None:
      events_.write_start(tree, index, source, out);
      // PullState uses the same test to keep the block open. If the two disagreed, a block would
      // get two ends or none.
      if (!has_walk_children(b.kind)) write_end(tree, index, out);
      return;
  }
}

void TreeWriter::write_inline_leaf(const BlockTree& tree, std::uint32_t index, std::string_view source,
                                   const LabelResolver& resolver, std::vector<Event>& out) {
  write_leaf_start(tree, index, source, out);
  events_.inline_text(tree, index, source, text_);
  inline_.parse(text_, resolver, out);
  write_end(tree, index, out);
}

void TreeWriter::write_leaf_start(const BlockTree& tree, std::uint32_t index, std::string_view source,
                                  std::vector<Event>& out) const {
  const Block& b = tree.blocks[index];
  events_.write_start(tree, index, source, out);
  // The marker goes between the paragraph's start and its text. A `task` of 0 means no marker and
  // 2 sets its flag; a block start of 10 gives the range 10 to 13.
  if (b.kind == BlockKind::Paragraph && b.task != 0)
    out.push_back(Event{TaskListMarker{b.task == 2}, Range{b.start, b.start + 3}});
}

}  // namespace xmarkdown::detail
