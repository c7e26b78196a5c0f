#pragma once

// Engine: the incremental parse behind IncrementalParser.
//
// An update, when the text has grown, runs these steps:
//   1. The block parser goes back to its state after the complete lines of
//      the last update, and the events back to the end of the stable ones.
//   2. It reads the newly complete lines, and saves that state.
//   3. Definitions those lines made that resolve a label an earlier stable
//      block looked up in vain send the stable events back to that block.
//   4. The stable walk goes on over the blocks of the complete lines: each
//      block's events are written once, as long as later text cannot change
//      them (so not an open paragraph, nor the paragraphs of a list whose
//      looseness is still open). The starts of still open containers are
//      written too, their ranges patched on every update until they close.
//   5. The parser reads the last line and closes every block, as at the end
//      of the text.
//   6. Definitions among the tentative blocks that resolve a label of a
//      stable block send the stable events back to it, as in step 3.
//   7. The tentative events are written from the stable walk's state to the
//      end: the open paragraph's inline parse goes on from its last
//      checkpoint, and leaves that complete lines closed come from a cache.
// The final events are the stable ones before the first start of a still
// open block and before the first block with a label still unresolved.

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "block_parser.h"
#include "inline_parser.h"
#include "source_move.h"
#include "tree_writer.h"
#include "xmarkdown/event.h"
#include "xmarkdown/options.h"

namespace xmarkdown::detail {

class Engine {
 public:
  explicit Engine(const Options& options);

  // The text grew; `source` is all of it.
  void update(std::string_view source);
  // The text moved from `from` to `to` (call before the old bytes go).
  void move_source(const SourceMove& move);

  std::span<const Event> events() const { return events_; }
  std::size_t final_count() const { return final_count_; }
  // The text opens with front matter whose closing fence has not come yet:
  // after the complete lines, and at the end of the text.
  bool front_matter_open() const;
  bool front_matter_unclosed() const { return blocks_.front_matter_unclosed(); }

 private:
  // A container (or a leaf being written line by line) whose start is
  // written and whose end is not, with where its start event is.
  struct OpenStart {
    std::uint32_t block;
    std::uint32_t event;
  };
  struct WalkState {
    std::uint32_t next_block = 1;
    std::uint32_t partial_leaf = kNone;  // a code or HTML block written up to `partial_lines`
    std::uint32_t partial_lines = 0;
    std::uint32_t partial_start_event = 0;
    std::vector<OpenStart> stack;
  };
  // A label a stable block looked up in vain, and how to write that block again.
  struct PendingLookup {
    Lookup lookup;
    std::uint32_t event;  // the block's first event
    WalkState state;      // the walk just before the block
  };
  struct LeafKey {
    std::uint32_t index = kNone;
    std::uint32_t first_start = 0;
    std::uint32_t line_count = 0;
    std::uint32_t end = 0;
    friend bool operator==(const LeafKey&, const LeafKey&) = default;
  };
  struct CachedLeaf {
    LeafKey key;
    std::vector<Event> events;
    std::vector<Lookup> lookups;
  };

  void advance_stable();
  void write_tentative();
  // Back to the pending lookup's block, for good: its events and all after go.
  void rewind_to(std::size_t pending);
  // The first pending lookup that a definition added after the first `known` resolves.
  std::optional<std::size_t> first_resolved_pending(std::uint32_t known) const;

  bool settled_start(const BlockTree& tree, std::uint32_t index) const;
  std::uint32_t settled_lines(const BlockTree& tree, const Block& block) const;
  void close_top(const BlockTree& tree, WalkState& walk, bool patch);
  // Writes the inline leaf `index` (start, inline events, end); its lookups
  // go to `lookups`.
  void write_inline_leaf(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver,
                         bool closed_for_good, bool last_block, std::vector<Lookup>& lookups);
  LeafKey key_of(const BlockTree& tree, std::uint32_t index) const;
  void patch_start(const BlockTree& tree, std::uint32_t block, std::uint32_t event);

  Options options_;
  std::string_view source_;
  BlockParser blocks_;
  BlockParser::Snapshot snapshot_;
  TreeWriter writer_;

  std::vector<Event> events_;
  WalkState stable_;
  std::size_t stable_events_ = 0;
  std::vector<PendingLookup> pending_;
  std::uint32_t permanent_definitions_ = 0;
  std::size_t final_count_ = 0;

  // The open paragraph's parse, which goes on from its checkpoint.
  InlineParser growing_;
  LeafKey growing_key_;
  // The inline events of leaves that complete lines closed, outside the stable events.
  std::unordered_map<std::uint32_t, CachedLeaf> leaves_;
  std::vector<Lookup> scratch_lookups_;
  InlineText text_;
};

}  // namespace xmarkdown::detail
