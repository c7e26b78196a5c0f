#include "headless/rich_text/rich_text_blocks.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "xlog/xlog.h"
#include "xstd/common_prefix.h"
#include "geometry/available_space.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/element.h"
#include "zuda/element/empty.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/output_record.h"
#include "zuda/window/paint_context.h"
#include "zuda/window/window.h"

namespace headless::rich_text {

namespace {

constexpr std::string_view kRichTextBlocksLogTarget = "headless::components::rich_text::rich_text_blocks";

using geometry::Bounds;
using geometry::Pixels;
using geometry::Size;
using zuda::element::AnyElement;
using zuda::element::NoState;
using zuda::element::UniqueElementId;

// Where in the source a markup stands, for the markups that say.
template <typename T>
std::optional<std::size_t> source_position(const T& value) {
  if constexpr (requires { value.rich_text_ix.tag_text_utf8_ix; }) {
    return value.rich_text_ix.tag_text_utf8_ix;
  } else if constexpr (requires { value.rich_text_range.start.tag_text_utf8_ix; }) {
    return value.rich_text_range.start.tag_text_utf8_ix;
  } else if constexpr (requires { value.value; }) {
    return std::visit([](const auto& payload) { return source_position(payload); }, value.value);
  } else {
    return std::nullopt;
  }
}

// Where in the document a markup starts (or ends), for the markups that say.
template <typename T>
std::optional<RichTextIx> document_position(const T& value, bool end) {
  if constexpr (requires { value.rich_text_ix.tag_text_utf8_ix; }) {
    return value.rich_text_ix;
  } else if constexpr (requires { value.rich_text_range.start.tag_text_utf8_ix; }) {
    return end ? value.rich_text_range.end : value.rich_text_range.start;
  } else if constexpr (requires { value.value; }) {
    return std::visit([end](const auto& payload) { return document_position(payload, end); }, value.value);
  } else {
    return std::nullopt;
  }
}

// What of `bounds` the content mask lets show, its top and bottom down the
// window; nothing when it shows none of it.
std::optional<std::pair<Pixels, Pixels>> shown_stretch(const Bounds<Pixels>& bounds,
                                                       const Bounds<Pixels>& content_mask) {
  const Pixels top = std::max(content_mask.origin.y, bounds.origin.y);
  const Pixels bottom = std::min(content_mask.origin.y + content_mask.size.height, bounds.origin.y + bounds.size.height);
  if (!(top < bottom)) return std::nullopt;
  return std::pair{top, bottom};
}

std::optional<RichTextRange> joined(std::optional<RichTextRange> a, const std::optional<RichTextRange>& b) {
  if (!a) return b;
  if (b) a->end = b->end;
  return a;
}

// The id of block `block`'s box, under which it keeps the record of its
// output (a KeptOutput): a cached view replayed around the rich text moves
// that record with its own, so the block replays in the frame after.
zuda::element::ElementId block_id(std::size_t block) {
  return zuda::element::ElementId(xstd::SharedString::from_static("rich text block"), block);
}

// Runs `f(std::optional<OutputRecord>&, Window&)` on the record kept under `id`.
template <typename F>
void with_record(zuda::window::Window& window, const UniqueElementId& id, F&& f) {
  window.with_element_state<zuda::window::KeptOutput>(
      id, [&](std::optional<zuda::window::KeptOutput> kept, zuda::window::Window& window) {
        zuda::window::KeptOutput now = kept ? std::move(*kept) : zuda::window::KeptOutput{};
        std::invoke(f, now.record, window);
        return std::pair(NoState{}, std::move(now));
      });
}

// A block's box: a flex column around the block, which holds its margins;
// it reports its bounds at prepaint, and records its output unless what it
// drew came from entities.
class BlockBox {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  // `built_reading`: building the block read entities.
  BlockBox(AnyElement child, std::shared_ptr<RichTextBlocks::Frame> frame, std::size_t block, bool built_reading)
      : child_(std::move(child)), frame_(std::move(frame)), block_(block), read_(built_reading) {}

  std::optional<zuda::element::ElementId> element_id() const { return block_id(block_); }

  zuda::element::LayoutRequest<NoState> request_layout(const UniqueElementId*, zuda::window::Window& window,
                                                       zuda::app::App& app) {
    zuda::layout::LayoutId child;
    if (zuda::window::reads_entities(app, [&] { child = child_.request_layout(window, app); })) read_ = true;
    zuda::style::Style style;
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Column;
    return {zuda::window::paint_context(window).request_layout(style, child, app), {}};
  }
  NoState prepaint(const UniqueElementId* id, const Bounds<Pixels>& bounds, NoState&, zuda::window::Window& window,
                   zuda::app::App& app) {
    const zuda::window::PrepaintMark start = window.prepaint_index();
    if (zuda::window::reads_entities(app, [&] { child_.prepaint(window, app); })) read_ = true;
    // A block drawn from what entities hold is drawn again with them.
    const bool recorded = !read_ && !frame_->walk_read_entities();
    with_record(window, *id, [&](std::optional<zuda::window::OutputRecord>& record, zuda::window::Window& window) {
      record.reset();
      if (recorded) {
        record = zuda::window::OutputRecord{bounds,
                                            window.content_mask().bounds,
                                            window.text_style(),
                                            {start, window.prepaint_index()},
                                            window.frame_stamp(),
                                            {},
                                            {}};
      }
    });
    frame_->report({block_, block_ + 1, bounds, false, recorded});
    return {};
  }
  void paint(const UniqueElementId* id, const Bounds<Pixels>&, NoState&, NoState&, zuda::window::Window& window,
             zuda::app::App& app) {
    const zuda::window::PaintMark start = window.paint_index();
    const bool read = zuda::window::reads_entities(app, [&] { child_.paint(window, app); });
    with_record(window, *id, [&](std::optional<zuda::window::OutputRecord>& record, zuda::window::Window& window) {
      if (read || !record || record->stamp != window.frame_stamp()) {
        record.reset();
        return;
      }
      record->paint_range = {start, window.paint_index()};
      record->paint_stamp = window.frame_stamp();
    });
    frame_->report_paint({block_, read});
  }

 private:
  AnyElement child_;
  std::shared_ptr<RichTextBlocks::Frame> frame_;
  std::size_t block_;
  bool read_;
};

// A kept block in view: a leaf of its box's size. Drawn under what its box
// was drawn under (the same bounds, content mask, text style and width of
// the rich text, in the rendered frame), it replays its box's prepaint and
// paint output; otherwise (the lane scrolled, the window changed) its block
// is built again and drawn in its box at its place, as a walk would have.
class KeptBlock {
 public:
  struct Prepainted {
    std::optional<zuda::window::PaintRange> replay;  // the rendered frame's
    std::optional<AnyElement> box;                   // built again
  };
  using RequestLayoutState = NoState;
  using PrepaintState = Prepainted;

  KeptBlock(std::shared_ptr<RichTextBlocks::Frame> frame, std::size_t block, Size<Pixels> size)
      : frame_(std::move(frame)), block_(block), size_(size) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }

  zuda::element::LayoutRequest<NoState> request_layout(const UniqueElementId*, zuda::window::Window& window,
                                                       zuda::app::App& app) {
    zuda::style::Style style;
    style.size = {geometry::Length(size_.width), geometry::Length(size_.height)};
    style.flex_shrink = 0.0f;
    return {window.request_layout(style, std::nullopt, app), {}};
  }
  Prepainted prepaint(const UniqueElementId*, const Bounds<Pixels>& bounds, NoState&, zuda::window::Window& window,
                      zuda::app::App& app) {
    std::optional<zuda::window::PaintRange> replay;
    window.with_unique_element_id(block_id(block_), [&](const UniqueElementId& id, zuda::window::Window& window) {
      with_record(window, id, [&](std::optional<zuda::window::OutputRecord>& record, zuda::window::Window& window) {
        if (!record || !frame_->at_measured_width() ||
            !record->replays_under(bounds, window.content_mask().bounds, window.text_style(),
                                   window.rendered_frame_stamp())) {
          return;
        }
        const zuda::window::PrepaintMark start = window.prepaint_index();
        window.reuse_prepaint(record->prepaint_range);
        // Its paint range is replayed at paint, from what is then the rendered frame.
        replay = record->paint_range;
        record->prepaint_range = {start, window.prepaint_index()};
        record->stamp = window.frame_stamp();
      });
    });
    if (replay) {
      frame_->report({block_, block_ + 1, bounds, false, true});
      return {replay, std::nullopt};
    }
    XLOG_DEBUG_T(kRichTextBlocksLogTarget, "kept block {} drawn again", block_);
    std::optional<AnyElement> built;
    const bool built_reading = zuda::window::reads_entities(app, [&] { built = frame_->rebuild(block_, app); });
    AnyElement box = AnyElement::make(BlockBox(std::move(*built), frame_, block_, built_reading));
    (void)box.layout_as_root(geometry::AvailableSpace::definite_size(bounds.size), window, app);
    window.with_absolute_element_offset(bounds.origin, [&] { box.prepaint(window, app); });
    return {std::nullopt, std::move(box)};
  }
  void paint(const UniqueElementId*, const Bounds<Pixels>&, NoState&, Prepainted& prepainted,
             zuda::window::Window& window, zuda::app::App& app) {
    if (prepainted.box) {
      prepainted.box->paint(window, app);
      return;
    }
    window.with_unique_element_id(block_id(block_), [&](const UniqueElementId& id, zuda::window::Window& window) {
      with_record(window, id, [&](std::optional<zuda::window::OutputRecord>& record, zuda::window::Window& window) {
        const zuda::window::PaintMark start = window.paint_index();
        window.reuse_paint(*prepainted.replay);
        if (!record) return;
        record->paint_range = {start, window.paint_index()};
        record->paint_stamp = window.frame_stamp();
      });
    });
    frame_->report_paint({block_, false});
  }

 private:
  std::shared_ptr<RichTextBlocks::Frame> frame_;
  std::size_t block_;
  Size<Pixels> size_;
};

// A run of blocks out of view: as tall as their boxes and the gaps between
// them, as wide as the widest. It places the span standing for them in the
// index where it is.
class Spacer {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  Spacer(std::shared_ptr<RichTextBlocks::Frame> frame, const RichTextBlocks::Stand& step,
         zuda::element::SpanLayout placeholder)
      : frame_(std::move(frame)),
        first_block_(step.first_block),
        end_block_(step.end_block),
        size_(step.size),
        placeholder_(std::move(placeholder)) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }

  zuda::element::LayoutRequest<NoState> request_layout(const UniqueElementId*, zuda::window::Window& window,
                                                       zuda::app::App& app) {
    zuda::style::Style style;
    style.size.height = geometry::Length(geometry::px(size_.height.value));
    style.min_size.width = geometry::Length(geometry::px(size_.width.value));
    style.flex_shrink = 0.0f;
    return {zuda::window::paint_context(window).request_layout(style, std::nullopt, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const Bounds<Pixels>& bounds, NoState&, zuda::window::Window&,
                   zuda::app::App&) {
    placeholder_.state()->borrow_mut()->bounds = bounds;
    frame_->report({first_block_, end_block_, bounds, true, false});
    return {};
  }
  void paint(const UniqueElementId*, const Bounds<Pixels>&, NoState&, NoState&, zuda::window::Window&,
             zuda::app::App&) {}

 private:
  std::shared_ptr<RichTextBlocks::Frame> frame_;
  std::size_t first_block_;
  std::size_t end_block_;
  Size<Pixels> size_;
  zuda::element::SpanLayout placeholder_;
};

}  // namespace

// ---- RichTextBlocks ----------------------------------------------------------------

RichTextBlocks::Plan RichTextBlocks::plan(const xstd::SharedString& text, std::span<const RichTextMarkup> markups,
                                          const zuda::style::TextStyle& text_style, Pixels rem_size,
                                          bool replays) const {
  Plan plan;
  plan.boxed = text.size() >= kKeptBlocksBytes;
  if (!plan.boxed) {
    plan.steps.emplace_back(Walk{0, 0, markups.size()});
    return plan;
  }

  // The blocks kept: each up to the first whose markups changed. A block's
  // markups follow from its source and, through link definitions, from the
  // rest of the document: its first and last markups carry the offsets a
  // change of what it shows would move.
  const std::string_view before = text_.view();
  const std::string_view now = text.view();
  const std::size_t common = xstd::common_prefix_bytes(before, now);
  const bool same_text = common == now.size() && before.size() == now.size();
  std::size_t markup_begin = 0;
  for (const Block& block : blocks_) {
    if (block.markup_end > markups.size() || block.markup_end <= markup_begin || block.source_end > common ||
        !(markups[markup_begin] == block.first) || !(markups[block.markup_end - 1] == block.last)) {
      break;
    }
    markup_begin = block.markup_end;
    ++plan.kept;
  }
  plan.kept_markup_end = markup_begin;
  plan.unchanged = same_text && markups.size() == markup_count_ && plan.kept == blocks_.size() &&
                   recorded_ && !tail_estimated_;

  // Which kept blocks stand in: those measured in this style and at the last
  // width, out of the band around what the last frame showed.
  const bool sized = text_style_ && *text_style_ == text_style && rem_size_ == rem_size && width_ && visible_;
  Pixels band_top;
  Pixels band_bottom;
  if (sized) {
    const Pixels margin = std::max(visible_->second - visible_->first, Pixels(512.0f));
    band_top = visible_->first - margin;
    band_bottom = visible_->second + margin;
  }
  const auto walk_to = [&](std::size_t first_block, std::size_t begin, std::size_t end) {
    if (!plan.steps.empty()) {
      if (auto* last = std::get_if<Walk>(&plan.steps.back()); last && last->markup_end == begin) {
        last->markup_end = end;
        return;
      }
    }
    plan.steps.emplace_back(Walk{first_block, begin, end});
  };
  Pixels top = first_top_;
  bool placed = sized;  // the tops of the blocks are known so far
  std::size_t begin = 0;
  for (std::size_t k = 0; k < plan.kept; ++k) {
    const Block& block = blocks_[k];
    placed = placed && block.size.has_value();
    const bool stands = placed && !(top < band_bottom && top + block.size->height > band_top);
    if (stands) {
      Stand* run = plan.steps.empty() ? nullptr : std::get_if<Stand>(&plan.steps.back());
      if (run == nullptr) {
        plan.steps.emplace_back(Stand{k, k, Size<Pixels>{}, std::nullopt, nullptr});
        run = &std::get<Stand>(plan.steps.back());
        run->size.height = -gap_;
      }
      run->end_block = k + 1;
      run->size.height += gap_ + block.size->height;
      run->size.width = std::max(run->size.width, block.size->width);
      run->range = joined(run->range, block.range);
      run->state_after = &block.state_after;
    } else if (replays && placed && block.recorded) {
      plan.steps.emplace_back(Keep{k});
    } else {
      walk_to(k, begin, block.markup_end);
    }
    if (placed) top += block.size->height + gap_;
    begin = block.markup_end;
  }
  walk_to(plan.kept, begin, markups.size());

  // Where the blocks past the kept ones start is known: walk them down to
  // the band's bottom, by a height a byte of source that errs low (the walk
  // goes on past it rather than short of it), and let the rest stand in,
  // by one that errs high (a scroll to the end lands on the walked end).
  if (placed) {
    const std::size_t walked_from = plan.kept > 0 ? blocks_[plan.kept - 1].source_end : 0;
    float walk_per_byte = 0.0f;
    if (walked_from > 0 && top > first_top_) {
      const float measured = (top - first_top_).value / static_cast<float>(walked_from);
      walk_per_byte = measured / 2.0f;
      plan.tail_height_per_byte = measured * 1.25f;
    } else {
      // Nothing measured yet: a line of glyphs a quarter of the font size wide.
      const float font = text_style.font_size.to_pixels(rem_size).value;
      const float line = text_style.line_height_in_pixels(rem_size).value;
      walk_per_byte = line * font / (4.0f * std::max(width_->value, 1.0f));
      plan.tail_height_per_byte = 3.0f * walk_per_byte;
    }
    const float room = (band_bottom - top).value;
    plan.walk_source_end =
        walked_from + (room > 0.0f && walk_per_byte > 0.0f ? static_cast<std::size_t>(room / walk_per_byte) + 1 : 0);
  }
  return plan;
}

std::shared_ptr<RichTextBlocks::Frame> RichTextBlocks::start_frame(const xstd::SharedString& text,
                                                                  std::span<const RichTextMarkup> markups,
                                                                  const zuda::style::TextStyle& text_style,
                                                                  Pixels rem_size, bool replays) {
  Plan planned = plan(text, markups, text_style, rem_size, replays);
  if (planned.unchanged) return std::make_shared<Frame>(*this, std::move(planned), ranges_, markups, text.size());

  // The lists of the kept blocks' markups are what they were, shared; the
  // markups after them add ranges of this frame's own.
  const bool keeps = planned.kept > 0 && recorded_;
  const std::size_t from = keeps ? planned.kept_markup_end : 0;
  const std::size_t tag_text_kept = keeps ? blocks_[planned.kept - 1].tag_text_ranges_end : 0;
  const std::size_t text_kept = keeps ? blocks_[planned.kept - 1].text_ranges_end : 0;
  std::vector<RichTextRange> tag_text;
  std::vector<RichTextRange> text_ranges;
  std::vector<std::pair<std::size_t, std::size_t>> after;
  if (planned.boxed) after.reserve(markups.size() - from);
  for (std::size_t ix = from; ix < markups.size(); ++ix) {
    add_tag_text_rich_text_ranges(tag_text, markups[ix]);
    add_text_rich_text_ranges(text_ranges, markups[ix]);
    if (planned.boxed) after.emplace_back(tag_text_kept + tag_text.size(), text_kept + text_ranges.size());
  }
  Ranges ranges{RichTextRangeList::extending(ranges_.tag_text, tag_text_kept, std::move(tag_text)),
                RichTextRangeList::extending(ranges_.text, text_kept, std::move(text_ranges))};
  auto frame = std::make_shared<Frame>(*this, std::move(planned), std::move(ranges), markups, text.size());
  frame->ranges_after_ = std::move(after);
  frame->ranges_from_ = from;
  return frame;
}

void RichTextBlocks::take_walk(Frame& frame, const xstd::SharedString& text, const zuda::style::TextStyle& text_style,
                               Pixels rem_size) {
  const Plan& plan = frame.plan();
  if (!plan.boxed || frame.mismatch_) {
    // A short document keeps nothing; a walk that did not close a kept
    // block where it was recorded (which equal markups rule out) starts over.
    if (frame.mismatch_) {
      XLOG_WARN_T(kRichTextBlocksLogTarget, "block {} did not end where it was recorded", *frame.mismatch_);
    }
    // What the element was drawn at stays: a short document that grows
    // long at once walks only what is near the view.
    RichTextBlocks fresh;
    fresh.text_style_ = text_style;
    fresh.rem_size_ = rem_size;
    fresh.width_ = width_;
    fresh.visible_ = visible_;
    *this = std::move(fresh);
    return;
  }
  if (!text_style_ || *text_style_ != text_style || rem_size_ != rem_size) {
    for (Block& block : blocks_) block.size.reset();
    text_style_ = text_style;
    rem_size_ = rem_size;
  }
  tail_estimated_ = frame.walk_stopped();
  if (plan.unchanged) return;
  blocks_.resize(plan.kept);
  for (Block& block : frame.made_) {
    const auto [tag_text, text_ranges] = frame.ranges_after_[block.markup_end - 1 - frame.ranges_from_];
    block.tag_text_ranges_end = tag_text;
    block.text_ranges_end = text_ranges;
    blocks_.push_back(std::move(block));
  }
  frame.made_.clear();
  ranges_ = frame.ranges();
  recorded_ = true;
  markup_count_ = frame.markups_.size();
  text_ = text;
}

bool RichTextBlocks::finish_frame(const Frame& frame, const Bounds<Pixels>& bounds,
                                  const Bounds<Pixels>& content_mask) {
  const std::optional<std::pair<Pixels, Pixels>> shown = shown_stretch(bounds, content_mask);
  if (!frame.boxed_) {
    // Nothing is kept; where the element was drawn is, for when it grows long.
    width_ = bounds.size.width;
    if (shown) visible_ = {shown->first - bounds.origin.y, shown->second - bounds.origin.y};
    return false;
  }
  const std::vector<Frame::Report>& reports = frame.reports();
  const bool stood_in = std::ranges::any_of(reports, &Frame::Report::spacer);
  bool again = false;
  if (width_ && *width_ != bounds.size.width) {
    // Every size was measured at another width; spacers and kept blocks
    // that stood on them stood wrong.
    for (Block& block : blocks_) block.size.reset();
    again = stood_in || std::ranges::any_of(frame.plan().steps, [](const auto& step) {
              return std::holds_alternative<Keep>(step);
            });
  }
  width_ = bounds.size.width;
  // A block's output is recorded when this frame drew it and recorded it.
  for (Block& block : blocks_) block.recorded = false;
  for (const Frame::Report& report : reports) {
    if (report.spacer || report.first_block >= blocks_.size()) continue;
    Block& block = blocks_[report.first_block];
    block.size = report.bounds.size;
    block.recorded = report.recorded;
  }
  if (!reports.empty()) first_top_ = reports.front().bounds.origin.y - bounds.origin.y;
  if (reports.size() >= 2) {
    gap_ = reports[1].bounds.origin.y - (reports[0].bounds.origin.y + reports[0].bounds.size.height);
  }

  if (shown) {
    const auto [top, bottom] = *shown;
    visible_ = {top - bounds.origin.y, bottom - bounds.origin.y};
    for (const Frame::Report& report : reports) {
      const Pixels spacer_bottom = report.bounds.origin.y + report.bounds.size.height;
      if (report.spacer && report.bounds.origin.y < bottom && top < spacer_bottom) again = true;
    }
  }
  if (again) XLOG_DEBUG_T(kRichTextBlocksLogTarget, "another frame: a spacer in view or a new width");
  return again;
}

void RichTextBlocks::finish_paint(const Frame& frame) {
  for (const Frame::Painted& painted : frame.painted_) {
    if (painted.read_entities && painted.block < blocks_.size()) blocks_[painted.block].recorded = false;
  }
}

// ---- RichTextBlocks::Frame ----------------------------------------------------------------

RichTextBlocks::Frame::Frame(const RichTextBlocks& blocks, Plan plan, Ranges ranges,
                             std::span<const RichTextMarkup> markups, std::size_t text_size)
    : blocks_(blocks),
      plan_(std::move(plan)),
      ranges_(std::move(ranges)),
      boxed_(plan_.boxed),
      kept_(plan_.kept),
      markups_(markups),
      text_size_(text_size) {}

void RichTextBlocks::Frame::walking(const Walk& step) {
  block_ = step.first_block;
  block_begin_ = step.markup_begin;
  span_in_block_ = 0;
  open_ = Block{};
  walked_source_ = step.first_block > 0 ? blocks_.blocks_[step.first_block - 1].source_end : 0;
}

AnyElement RichTextBlocks::Frame::root_child(AnyElement child) {
  closed_ = true;
  if (capture_) {
    captured_ = std::move(child);
    return AnyElement::make(zuda::element::Empty());
  }
  if (!boxed_) return child;
  return AnyElement::make(BlockBox(std::move(child), shared_from_this(), block_, false));
}

void RichTextBlocks::Frame::close_block(const RichTextWalkState& state) {
  const std::size_t end = visited_ ? markup_ix_ + 1 : markup_ix_;
  if (block_ < kept_) {
    if (blocks_.blocks_[block_].markup_end != end && !mismatch_) mismatch_ = block_;
    walked_source_ = blocks_.blocks_[block_].source_end;
  } else if (end > block_begin_ && !mismatch_) {
    Block& block = open_;
    block.markup_end = end;
    block.first = markups_[block_begin_];
    block.last = markups_[end - 1];
    // Its source reaches to where the next block's starts (to the end of
    // the text after the last), and at least to where its last markup is.
    std::size_t source_end = text_size_;
    for (std::size_t ix = end; ix < markups_.size(); ++ix) {
      if (const std::optional<std::size_t> at = source_position(markups_[ix])) {
        source_end = *at;
        break;
      }
    }
    for (std::size_t ix = block_begin_; ix < end; ++ix) {
      if (const std::optional<std::size_t> at = source_position(markups_[ix])) source_end = std::max(source_end, *at);
    }
    block.source_end = std::min(source_end, text_size_);
    block.state_after = state;
    walked_source_ = block.source_end;
    made_.push_back(std::move(block));
    open_ = Block{};
  } else if (!mismatch_) {
    mismatch_ = block_;
  }
  ++block_;
  block_begin_ = end;
  span_in_block_ = 0;
}

AnyElement RichTextBlocks::Frame::spacer(const Stand& step, zuda::element::SpanLayout placeholder) {
  block_ = step.end_block;
  block_begin_ = step.end_block > 0 ? blocks_.blocks_[step.end_block - 1].markup_end : 0;
  span_in_block_ = 0;
  return AnyElement::make(Spacer(shared_from_this(), step, std::move(placeholder)));
}

AnyElement RichTextBlocks::Frame::kept(const Keep& step) {
  const Block& kept = blocks_.blocks_[step.block];
  block_ = step.block + 1;
  block_begin_ = kept.markup_end;
  span_in_block_ = 0;
  return AnyElement::make(KeptBlock(shared_from_this(), step.block, kept.size.value_or(Size<Pixels>{})));
}

std::optional<RichTextRange> RichTextBlocks::Frame::tail_range() const {
  if (!stopped_at_) return std::nullopt;
  const auto position = [](const RichTextMarkup& markup, bool end) {
    return std::visit([end](const auto& value) { return document_position(value, end); }, markup.value);
  };
  std::optional<RichTextIx> start;
  for (std::size_t ix = *stopped_at_; ix < markups_.size() && !start; ++ix) start = position(markups_[ix], false);
  std::optional<RichTextIx> end;
  for (std::size_t ix = markups_.size(); ix > *stopped_at_ && !end; --ix) end = position(markups_[ix - 1], true);
  if (!start || !end || end->rich_text_utf8_ix < start->rich_text_utf8_ix) return std::nullopt;
  return RichTextRange{*start, *end};
}

AnyElement RichTextBlocks::Frame::tail_spacer(zuda::element::SpanLayout placeholder) {
  const std::size_t bytes = text_size_ - std::min(walked_source_, text_size_);
  const Stand step{block_, block_, Size<Pixels>{Pixels(0.0f), Pixels(static_cast<float>(bytes) * plan_.tail_height_per_byte)},
                   std::nullopt, nullptr};
  return AnyElement::make(Spacer(shared_from_this(), step, std::move(placeholder)));
}

std::shared_ptr<RichTextBlocks::Frame> RichTextBlocks::Frame::rebuilding() const {
  Plan plan;
  plan.boxed = true;
  plan.kept = blocks_.blocks_.size();
  auto frame = std::make_shared<Frame>(blocks_, std::move(plan), Ranges{}, markups_, text_size_);
  frame->capture_ = true;
  return frame;
}

std::optional<xstd::SharedString> RichTextBlocks::Frame::kept_span_text() const {
  if (block_ >= kept_) return std::nullopt;
  const std::vector<xstd::SharedString>& kept = blocks_.blocks_[block_].span_texts;
  if (span_in_block_ >= kept.size()) return std::nullopt;
  return kept[span_in_block_];
}

zuda::element::SpanLayout RichTextBlocks::Frame::span_layout(zuda::element::SpanLayout made,
                                                             const xstd::SharedString& text,
                                                             const RichTextRange& range, bool fits) {
  const std::size_t ix = span_in_block_++;
  if (block_ < kept_) {
    if (!fits && !mismatch_) mismatch_ = block_;
    const std::vector<zuda::element::SpanLayout>& kept = blocks_.blocks_[block_].span_layouts;
    return ix < kept.size() ? kept[ix] : made;
  }
  // The first block walked anew was most often the last one drawn, grown
  // by a streamed piece: its spans measure into the layouts they had, which
  // keep their lines when their text did not change.
  if (block_ == kept_ && kept_ < blocks_.blocks_.size() && ix < blocks_.blocks_[kept_].span_layouts.size()) {
    made = blocks_.blocks_[kept_].span_layouts[ix];
  }
  open_.span_layouts.push_back(made);
  open_.span_texts.push_back(text);
  note_range(range);
  return made;
}

void RichTextBlocks::Frame::note_range(const RichTextRange& range) {
  if (block_ >= kept_) open_.range = joined(open_.range, range);
}

void RichTextBlocks::Frame::note_index(const RichTextSpanLayout& entry,
                                       std::span<const zuda::element::SpanLink> links) {
  if (block_ < kept_) return;
  open_.index.push_back(entry);
  open_.links.insert(open_.links.end(), links.begin(), links.end());
}

}  // namespace headless::rich_text
