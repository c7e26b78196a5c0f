#pragma once

// TreeWriter: the events of one block of a block tree at a time (see
// block_events.h for the walk), with the inline parse of its leaves.

#include <cstdint>
#include <string_view>
#include <vector>

#include "block_events.h"
#include "blocks.h"
#include "inline_parser.h"
#include "inline_text.h"

namespace xmarkdown::detail {

class TreeWriter {
 public:
  explicit TreeWriter(const Options& options) : events_(options), inline_(options) {}

  // A container's start, or a whole leaf: its start, content and end. Labels
  // the leaf looked up are added to `lookups` when given.
  void write_block(const BlockTree& tree, std::uint32_t index, std::string_view source, const LabelResolver& resolver,
                   std::vector<Event>& out, std::vector<Lookup>* lookups);
  // An inline leaf (paragraph, heading, title): start, inline events, end.
  void write_inline_leaf(const BlockTree& tree, std::uint32_t index, std::string_view source,
                         const LabelResolver& resolver, std::vector<Event>& out);
  // What an inline leaf shows before its inline events: its start and a task list marker.
  void write_leaf_start(const BlockTree& tree, std::uint32_t index, std::string_view source,
                        std::vector<Event>& out) const;
  void write_end(const BlockTree& tree, std::uint32_t index, std::vector<Event>& out) const {
    events_.write_end(tree, index, out);
  }

  BlockEvents& blocks() { return events_; }
  InlineParser& inline_parser() { return inline_; }

 private:
  BlockEvents events_;
  InlineParser inline_;
  InlineText text_;
};

}  // namespace xmarkdown::detail
