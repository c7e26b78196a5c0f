#pragma once

// The events of the blocks of a block tree, one block at a time: what a
// block gives before its children (a container's start, a leaf's start), its
// content (lines of code, inline events) and its end. The pull parser and the
// incremental parser walk the tree with these, so both give the same events.
//
// The walk is in document order: before block i, end every open block that
// is not its parent; give block i's start; a leaf then gives its content and
// its end at once, a container (a table too) waits for its children.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "blocks.h"
#include "inline_parser.h"
#include "inline_text.h"
#include "xmarkdown/event.h"
#include "xmarkdown/options.h"

namespace xmarkdown::detail {

// Blocks whose children the walk visits (the document and tables among them).
inline bool has_walk_children(BlockKind kind) { return is_container(kind) || kind == BlockKind::Table; }

// How a leaf's content is written.
enum class LeafContent : std::uint8_t { None, Inline, Lines, Metadata, TableRow };
LeafContent leaf_content(BlockKind kind);

// Whether a paragraph sits in a list item or a definition, where it shows
// no start and end when the list is tight.
bool in_list_item(const BlockTree& tree, const Block& block);
bool in_tight_list(const BlockTree& tree, const Block& block);

class BlockEvents {
 public:
  explicit BlockEvents(const Options& options) : options_(options), cells_(options) {}

  // The start of a block, if it shows one.
  void write_start(const BlockTree& tree, std::uint32_t index, std::string_view source,
                   std::vector<Event>& out) const;
  // Its end, if it shows one.
  void write_end(const BlockTree& tree, std::uint32_t index, std::vector<Event>& out) const;

  // Lines [from, to) of a code or HTML block as events.
  void write_lines(const BlockTree& tree, std::uint32_t index, std::uint32_t from, std::uint32_t to,
                   std::string_view source, std::vector<Event>& out) const;
  // The text of a metadata block.
  void write_metadata(const BlockTree& tree, std::uint32_t index, std::string_view source,
                      std::vector<Event>& out) const;
  // A table head or row: its cells, each with its inline events.
  void write_row(const BlockTree& tree, std::uint32_t index, std::string_view source, const LabelResolver& resolver,
                 std::vector<Event>& out, std::vector<Lookup>* lookups);
  // The inline content of a paragraph, heading or title, for the inline parser.
  void inline_text(const BlockTree& tree, std::uint32_t index, std::string_view source, InlineText& text) const;

 private:
  Options options_;
  InlineParser cells_;
  InlineText cell_text_;
};

}  // namespace xmarkdown::detail
