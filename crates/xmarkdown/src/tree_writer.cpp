#include "tree_writer.h"

namespace xmarkdown::detail {

void TreeWriter::write_block(const BlockTree& tree, std::uint32_t index, std::string_view source,
                             const LabelResolver& resolver, std::vector<Event>& out, std::vector<Lookup>* lookups) {
  const Block& b = tree.blocks[index];
  switch (leaf_content(b.kind)) {
    case LeafContent::Inline:
      write_inline_leaf(tree, index, source, resolver, inline_, false, out);
      if (lookups) lookups->insert(lookups->end(), inline_.lookups().begin(), inline_.lookups().end());
      return;
    case LeafContent::Lines:
      if (auto start = events_.start(tree, index, source)) out.push_back(std::move(*start));
      events_.write_lines(tree, index, 0, b.line_count, source, out);
      write_end(tree, index, out);
      return;
    case LeafContent::Metadata:
      if (auto start = events_.start(tree, index, source)) out.push_back(std::move(*start));
      events_.write_metadata(tree, index, source, out);
      write_end(tree, index, out);
      return;
    case LeafContent::TableRow:
      if (auto start = events_.start(tree, index, source)) out.push_back(std::move(*start));
      events_.write_row(tree, index, source, resolver, out, lookups);
      write_end(tree, index, out);
      return;
    case LeafContent::None:
      if (auto start = events_.start(tree, index, source)) out.push_back(std::move(*start));
      if (!has_walk_children(b.kind)) write_end(tree, index, out);
      return;
  }
}

void TreeWriter::write_inline_leaf(const BlockTree& tree, std::uint32_t index, std::string_view source,
                                   const LabelResolver& resolver, InlineParser& parser, bool growing,
                                   std::vector<Event>& out) {
  const Block& b = tree.blocks[index];
  if (auto start = events_.start(tree, index, source)) out.push_back(std::move(*start));
  if (b.kind == BlockKind::Paragraph && b.task != 0)
    out.push_back(Event{TaskListMarker{b.task == 2}, Range{b.start, b.start + 3}});
  events_.inline_text(tree, index, source, text_);
  parser.parse(text_, resolver, growing);
  out.insert(out.end(), parser.events().begin(), parser.events().end());
  write_end(tree, index, out);
}

}  // namespace xmarkdown::detail
