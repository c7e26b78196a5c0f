#pragma once

// RichTextBlocks: what a rich text remembers of its document's top-level
// blocks from one frame to the next, so that a document far taller than the
// window costs a frame what the blocks in view and near them cost.
//
// A block is one child of the root component and the markups the walk made
// it from: from the end of the block before it to the markup that closed it
// (its tag's end, or the tag after a span of loose text). In a document of
// at least kKeptBlocksBytes of Markdown each block goes into a box of its
// own (a flex column holding nothing else: it holds the block's margins, so
// boxes stacked with the root's gap stand where the blocks stood), and the
// blocks the window cannot show are left out of the frame: a run of them is
// one spacer as tall and as wide as their boxes were, in their place.
//
// One frame (main thread, inside the element's phases):
//
//   request layout  plan(): the blocks whose markups are what they were
//                   when they were recorded keep their record; the first
//                   that changed and everything after it are walked and
//                   recorded anew. Of the kept blocks, those whose box lies
//                   within the part of the element the last frame showed,
//                   or a margin of its height above and below it, stand as
//                   leaves of their boxes' sizes (KeptBlock) when their
//                   boxes drew in the rendered frame and nothing but the
//                   document could have changed what they show (`replays`),
//                   and are walked otherwise (their spans measure into the
//                   layouts they had and share the texts they showed, so an
//                   unchanged block is neither shaped again nor copied nor
//                   compared); the others stand in as spacers. A shorter
//                   document is walked whole, as it always was.
//   the walk        (rich_text_component_builder.h) hands the Frame every
//                   root child, which goes into its box, and every span,
//                   which measures into the layout the Frame gives it; the
//                   Frame notes where each block ends and what it held.
//                   take_walk() then records the new blocks.
//   prepaint        a kept block's leaf drawn under what its box was drawn
//                   under (the same bounds, content mask, text style and
//                   width of the rich text, its box's record lying in the
//                   rendered frame) replays its box's prepaint output
//                   (Window::reuse_prepaint) and, at paint, its paint
//                   output; one that moved or whose window changed walks
//                   its block again on its own (Frame::rebuild) and draws
//                   it in its box at its place. A block whose building or
//                   drawing read an entity records no output. The record
//                   is the element state of the block's box (a KeptOutput,
//                   zuda/window/output_record.h): a cached view around the
//                   rich text that replays (another lane drew, the caret
//                   blinked) moves it with its own, so the blocks still
//                   replay when the rich text draws again.
//                   Each box, leaf and spacer reports its bounds to the Frame;
//                   finish_frame() takes them in with the part of the
//                   element the content mask shows. A width other than the
//                   one the boxes were measured at, or a spacer in view (a
//                   jump further than the margin), asks for another frame,
//                   drawn from what this one found.
//
// In the layout index a kept block's leaf adds the entries and links its
// block recorded when it was walked (the same span layouts, whose bounds
// its replay leaves where they were), so selection, link hits and copy
// read it as they read a walked block.
//
// In the layout index a spacer is one span with no lines over the document
// range of the spans it stands for, placed where the spacer is: a point on
// it maps to its first offset, and a caret in it stands at its bottom right
// corner, so a selection running out of view is painted across the whole
// width up to the spacer, as it would be over the lines it stands for.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "headless/rich_text/rich_text_ix.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/rich_text/rich_text_markup.h"
#include "headless/rich_text/rich_text_range_list.h"
#include "headless/rich_text/rich_text_tags.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/element/span.h"
#include "zuda/style/text_style.h"
#include "zuda/window/frame.h"

namespace headless::rich_text {

// What the walk carries from one block to the next besides its builder:
// which open inline spans pushed a style, and the last table seen.
struct RichTextWalkState {
  std::vector<bool> span_pushed;
  TableTag table;
};

class RichTextBlocks {
 public:
  // A document this long (its Markdown) keeps its blocks. Below it a
  // streamed piece costs a shorter walk than the boxes and records do;
  // from here on they cost less than walking the whole.
  static constexpr std::size_t kKeptBlocksBytes = 8 * 1024;

  struct Block {
    std::size_t markup_end = 0;  // one past its last markup
    // Its first and last markups, as they were.
    RichTextMarkup first = RichTextMarkup::FootnoteReference{};
    RichTextMarkup last = RichTextMarkup::FootnoteReference{};
    std::size_t source_end = 0;  // where the next block's source starts
    RichTextWalkState state_after;
    // Its spans' layouts and texts, in order, and the document range they
    // show. A span of a kept block shares its text again: the same markups
    // of the same source make the same text.
    std::vector<zuda::element::SpanLayout> span_layouts;
    std::vector<xstd::SharedString> span_texts;
    std::optional<RichTextRange> range;
    // What it gives the layout index, code blocks' spans included, and its
    // links: a block that replays adds them without being walked.
    std::vector<RichTextSpanLayout> index;
    std::vector<zuda::element::SpanLink> links;
    // How many entries the markups up to it give each index list.
    std::size_t tag_text_ranges_end = 0;
    std::size_t text_ranges_end = 0;
    // Its box's size at the width the boxes were measured at; none until drawn.
    std::optional<geometry::Size<geometry::Pixels>> size;
    // Its box recorded its output in the last frame that drew it (as the
    // element state of the box, where a cached view replayed around the
    // rich text moves it with its own).
    bool recorded = false;
  };

  // A run of markups the frame walks, from block `first_block` on; a run of
  // kept blocks a spacer stands for; or a kept block in view that stands as
  // a leaf of its box's size and replays its box's output.
  struct Walk {
    std::size_t first_block = 0;
    std::size_t markup_begin = 0;
    std::size_t markup_end = 0;
  };
  struct Stand {
    std::size_t first_block = 0;
    std::size_t end_block = 0;
    geometry::Size<geometry::Pixels> size;
    std::optional<RichTextRange> range;
    const RichTextWalkState* state_after = nullptr;  // the last block's
  };
  struct Keep {
    std::size_t block = 0;
  };
  struct Plan {
    bool boxed = false;    // the document keeps its blocks: root children go in boxes
    bool unchanged = false;  // the document is the one recorded
    std::size_t kept = 0;  // blocks [0, kept) keep their records
    std::size_t kept_markup_end = 0;
    std::vector<std::variant<Walk, Stand, Keep>> steps;  // in document order, covering every markup
    // Past the kept blocks the walk stops at the start of the first block
    // whose source starts here or later: what follows lies below the band
    // around the view, and stands as one spacer of an estimated height,
    // `tail_height_per_byte` a byte of source, until it comes near the view.
    std::size_t walk_source_end = std::numeric_limits<std::size_t>::max();
    float tail_height_per_byte = 0.0f;
  };
  // The document's two index lists (rich_text_markup.h).
  struct Ranges {
    RichTextRangeList tag_text;
    RichTextRangeList text;
  };

  class Frame;

  // The steps for `markups` of `text`, laid out in `text_style` at
  // `rem_size`; kept blocks in view replay when `replays` (nothing but the
  // document may have changed what they show: the window is not refreshed
  // as a whole, and the rich text itself was not notified, as a hover, a
  // scroll inside it or a loaded image notifies it). Nothing is recorded
  // until take_walk().
  Plan plan(const xstd::SharedString& text, std::span<const RichTextMarkup> markups,
            const zuda::style::TextStyle& text_style, geometry::Pixels rem_size, bool replays) const;

  // The frame that walks the plan for `markups` of `text`, with the index
  // lists: the last frame's when the document is the one recorded, else
  // theirs up to the end of the kept blocks and the rest made anew.
  std::shared_ptr<Frame> start_frame(const xstd::SharedString& text, std::span<const RichTextMarkup> markups,
                                     const zuda::style::TextStyle& text_style, geometry::Pixels rem_size,
                                     bool replays);

  // After `frame`'s walk: the blocks past the kept ones become those it
  // closed.
  void take_walk(Frame& frame, const xstd::SharedString& text, const zuda::style::TextStyle& text_style,
                 geometry::Pixels rem_size);

  // Prepaint, after the root's: takes in what `frame`'s boxes and spacers
  // reported, with the element's `bounds` and the window's `content_mask`.
  // True when another frame must be drawn.
  bool finish_frame(const Frame& frame, const geometry::Bounds<geometry::Pixels>& bounds,
                    const geometry::Bounds<geometry::Pixels>& content_mask);

  // Paint, after the root's: takes in where `frame`'s boxes painted.
  void finish_paint(const Frame& frame);

  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  xstd::SharedString text_;  // the document the blocks were recorded for
  std::size_t markup_count_ = 0;
  std::vector<Block> blocks_;
  Ranges ranges_;  // its index lists
  bool recorded_ = false;  // a walk took its blocks and lists
  bool tail_estimated_ = false;  // that walk stopped before the document's end
  // What the boxes' sizes were measured in.
  std::optional<zuda::style::TextStyle> text_style_;
  geometry::Pixels rem_size_{};
  std::optional<geometry::Pixels> width_;
  // From the last frame drawn: the first child's top within the element,
  // the room between two children, and the part of the element shown.
  geometry::Pixels first_top_{};
  geometry::Pixels gap_{};
  std::optional<std::pair<geometry::Pixels, geometry::Pixels>> visible_;  // top, bottom, element coordinates
};

// One frame's walk over a plan, and what its boxes and spacers report at
// prepaint. Shared by the element and the boxes and spacers it drew; it
// reads the blocks it was made over, which outlive the frame.
class RichTextBlocks::Frame : public std::enable_shared_from_this<RichTextBlocks::Frame> {
 public:
  struct Report {
    std::size_t first_block = 0;
    std::size_t end_block = 0;  // a box reports its block, a spacer its run
    geometry::Bounds<geometry::Pixels> bounds;
    bool spacer = false;
    bool recorded = false;  // a box's output, drawn or replayed, was recorded
  };
  struct Painted {
    std::size_t block = 0;
    bool read_entities = false;  // its paint did: it cannot replay
  };
  // Builds block `block` again as the walk would, for a kept block that
  // cannot replay: its root child, its spans measuring into the layouts
  // the block kept.
  using Rebuild = std::function<zuda::element::AnyElement(std::size_t block, zuda::app::App& app)>;

  Frame(const RichTextBlocks& blocks, Plan plan, Ranges ranges, std::span<const RichTextMarkup> markups,
        std::size_t text_size);

  const Plan& plan() const { return plan_; }
  const Ranges& ranges() const { return ranges_; }

  // ---- The walk ----
  // The walk is at markup `ix`, which it has visited (`visited`) or not
  // yet (the flush a tag starts with).
  void at_markup(std::size_t ix, bool visited) {
    markup_ix_ = ix;
    visited_ = visited;
  }
  // Walking `step`: the next root child closes its first block.
  void walking(const Walk& step);
  // A child going into the root: its box, which closes the current block.
  zuda::element::AnyElement root_child(zuda::element::AnyElement child);
  // Whether a root child came since the last call; the caller then closes
  // the block with the walk's `state` there.
  bool take_closed() { return std::exchange(closed_, false); }
  void close_block(const RichTextWalkState& state);
  // The spacer of `step`, whose `placeholder` the index holds.
  zuda::element::AnyElement spacer(const Stand& step, zuda::element::SpanLayout placeholder);
  // The walk has reached the plan's walk_source_end at the start of a block
  // past the kept ones: the caller walks no further and ends the root with
  // tail_spacer().
  bool walk_stops() const {
    return block_ >= kept_ && block_begin_ < markups_.size() && walked_source_ >= plan_.walk_source_end;
  }
  void stop_walk() { stopped_at_ = block_begin_; }
  bool walk_stopped() const { return stopped_at_.has_value(); }
  // The document range the markups from where the walk stopped show.
  std::optional<RichTextRange> tail_range() const;
  // The spacer standing for the markups from where the walk stopped, whose
  // `placeholder` the index holds over tail_range().
  zuda::element::AnyElement tail_spacer(zuda::element::SpanLayout placeholder);
  // The text the next span of the current block showed when the block was
  // recorded, if the block is kept.
  std::optional<xstd::SharedString> kept_span_text() const;
  // The next span of the current block, over `text`, is made: the layout it
  // measures into is the one that span had when it was recorded, else
  // `made`. `fits`: its pieces added up to the kept text it took; a block
  // where they did not is walked anew from the next frame on.
  zuda::element::SpanLayout span_layout(zuda::element::SpanLayout made, const xstd::SharedString& text,
                                        const RichTextRange& range, bool fits);
  // A span laid out elsewhere (a code block's) shows `range` of the block.
  void note_range(const RichTextRange& range);
  // The layout index took `entry` and `links` of the current block.
  void note_index(const RichTextSpanLayout& entry, std::span<const zuda::element::SpanLink> links);
  // The leaf of `step`; `set_rebuild` says how its block is built again
  // when it cannot replay.
  zuda::element::AnyElement kept(const Keep& step);
  void set_rebuild(Rebuild rebuild) { rebuild_ = std::move(rebuild); }
  zuda::element::AnyElement rebuild(std::size_t block, zuda::app::App& app) const { return rebuild_(block, app); }
  // A frame for walking one kept block again: its spans measure into the
  // layouts the block kept, and the root child the walk hands over is taken
  // (take_captured) while the root gets an empty element in its place.
  std::shared_ptr<Frame> rebuilding() const;
  std::optional<zuda::element::AnyElement> take_captured() { return std::exchange(captured_, std::nullopt); }

  const Block& block(std::size_t ix) const { return blocks_.blocks_[ix]; }

  // The walk of this frame read entities: the blocks it drew cannot replay.
  void set_walk_read_entities() { walk_read_entities_ = true; }
  bool walk_read_entities() const { return walk_read_entities_; }

  // ---- Prepaint ----
  // The rich text's bounds, before its root prepaints.
  void set_element_bounds(const geometry::Bounds<geometry::Pixels>& bounds) { element_bounds_ = bounds; }
  const geometry::Bounds<geometry::Pixels>& element_bounds() const { return element_bounds_; }
  // The rich text is as wide as when its blocks were last drawn, which a
  // kept block's record cannot tell from its own bounds.
  bool at_measured_width() const { return blocks_.width_ && *blocks_.width_ == element_bounds_.size.width; }
  void report(Report report) { reports_.push_back(std::move(report)); }
  const std::vector<Report>& reports() const { return reports_; }

  // ---- Paint ----
  void report_paint(Painted painted) { painted_.push_back(painted); }

 private:
  friend class RichTextBlocks;

  const RichTextBlocks& blocks_;
  Plan plan_;
  Ranges ranges_;
  // After each markup from the end of the kept blocks on, the length of
  // each index list.
  std::vector<std::pair<std::size_t, std::size_t>> ranges_after_;
  std::size_t ranges_from_ = 0;
  bool boxed_;
  std::size_t kept_;
  std::span<const RichTextMarkup> markups_;
  std::size_t text_size_;
  std::size_t markup_ix_ = 0;
  bool visited_ = false;
  bool closed_ = false;
  std::size_t block_ = 0;        // the block the next root child closes
  std::size_t block_begin_ = 0;  // its first markup
  std::size_t span_in_block_ = 0;
  std::size_t walked_source_ = 0;  // where the source of the block the walk is at starts
  std::optional<std::size_t> stopped_at_;  // the markup the walk stopped at
  // The first kept block the walk did not close as recorded, if any.
  std::optional<std::size_t> mismatch_;
  std::vector<Block> made_;  // the blocks closed past the kept ones
  Block open_;               // the block being walked, when it is new
  Rebuild rebuild_;
  bool capture_ = false;
  std::optional<zuda::element::AnyElement> captured_;
  bool walk_read_entities_ = false;
  geometry::Bounds<geometry::Pixels> element_bounds_;
  std::vector<Report> reports_;
  std::vector<Painted> painted_;
};

}  // namespace headless::rich_text
