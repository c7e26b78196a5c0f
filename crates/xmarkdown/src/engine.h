#pragma once

// Engine: the incremental parse behind IncrementalParser.
//
// An update, when the text has grown, runs these steps:
//   1. The block parser goes back to its state after the complete lines of
//      the last update; the events keep their stable part (and, until
//      something is written over it, the tentative tail of last time).
//   2. It reads the newly complete lines, and saves that state.
//   3. What the complete lines change of what the stable events assumed
//      sends them back to the first block it changes: a definition that
//      resolves a label a stable block looked up in vain, a list written as
//      tight that a blank line between items made loose.
//   4. The stable walk goes on over the blocks of the complete lines: each
//      block's events are written once, as long as later text can only
//      change them through step 3 (so not an open paragraph). The starts of
//      still open containers are written too, their ranges patched on every
//      update until they close.
//   5. The parser reads the last line and closes every block, as at the end
//      of the text.
//   6. What the last line changes of those assumptions (a tentative
//      definition, a list it makes loose) sends the stable events back too.
//   7. The tentative events are written from the stable walk's state to the
//      end. The open paragraph's inline parse goes on from its checkpoint,
//      and when nothing before it moved, the events it kept stay in place
//      from last time; leaves that complete lines closed come from a cache.
// The final events are the stable ones before the first start of a block
// still open, before the first block with a label still unresolved, and
// before the first paragraph of a list whose looseness is still open.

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
  // How many events from the start the last update left as they were (the
  // ranges of block starts aside, which grow with their blocks).
  std::size_t unchanged_count() const { return unchanged_; }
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
  // A place from which the stable events may have to be written again, and
  // the walk just before it: a block that looked a label up in vain, or the
  // first paragraph of an open list written as if the list stays tight.
  struct Revisit {
    std::uint32_t event;  // the block's first event
    WalkState state;
  };
  struct PendingLookup : Revisit {
    std::string label;  // normalised
  };
  struct TightList : Revisit {
    std::uint32_t list;
  };
  // What tells a leaf's content: a leaf of the same kind whose lines start
  // and end at the same places reads the same (its lines are complete ones).
  struct LeafKey {
    std::uint32_t index = kNone;
    BlockKind kind = BlockKind::Paragraph;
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
  // Goes back to the first place that definitions or looseness now change,
  // for good: its events and all after go. `new_definitions`: whether there
  // are definitions the pending lookups did not see.
  void revisit(bool new_definitions);
  void rewind(std::uint32_t event, WalkState state);
  // The events written from here on go to the stable part: last time's tentative tail goes.
  std::vector<Event>& stable_out();
  void drop_tail();
  // Every change to the events written before goes through these two, which
  // keep unchanged_: cutting them back to `size`, and writing tail_start_
  // over the events after the stable ones.
  void truncate_events(std::size_t size);
  void overwrite_tail_start();

  bool settled_start(const BlockTree& tree, std::uint32_t index) const;
  std::uint32_t settled_lines(const BlockTree& tree, const Block& block) const;
  void close_top(const BlockTree& tree, WalkState& walk, std::vector<Event>& out, bool patch);
  // Writes the inline leaf `index` (start, inline events, end); its lookups
  // go to `lookups`. With `cache`, its inline events are kept for the next
  // update (a leaf of the tentative tail that is not the text's last block
  // has complete lines only).
  void write_inline_leaf(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver, bool cache,
                         std::vector<Lookup>& lookups, std::vector<Event>& out);
  // The paragraph that grew in last time's tail, closed now: its events
  // stay where they are, the rest of its parse follows. False when they
  // are not in place.
  bool adopt_growing_tail(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver,
                          std::vector<Lookup>& lookups);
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
  std::vector<TightList> tight_lists_;
  bool tail_kept_ = false;  // events_ past the stable ones still hold last time's tail
  std::uint32_t permanent_definitions_ = 0;
  std::size_t final_count_ = 0;
  std::size_t unchanged_ = 0;

  // The open paragraph's parse, which goes on from its checkpoint, and where
  // its inline events went in the last tail.
  InlineParser growing_;
  LeafKey growing_key_;
  struct GrowingPlace {
    bool valid = false;
    std::uint32_t block = kNone;
    std::size_t position = 0;  // of its first inline event in events_
    std::size_t count = 0;
  } growing_place_;
  std::vector<Event> tail_start_;  // the tail's events before the open paragraph's inline ones
  // The inline events of leaves of the tentative tail, until they are stable.
  std::unordered_map<std::uint32_t, CachedLeaf> leaves_;
  std::vector<Lookup> scratch_lookups_;
  InlineText text_;
};

}  // namespace xmarkdown::detail
