#pragma once

// The walk of a rich text document: its markups become a tree of the skin's
// components (rich_text_state.h) filled with text spans, and its layout
// index (rich_text_layout.h) learns which part of the document each span
// shows. It runs in every layout pass of the element, so a growing reply
// shows on the next frame.
//
// Each markup, in order (to flush is to close the open span into the top
// component; a hook not set skips its step, never the flush):
//
//   Text                   its text joins the open span: the source it covers,
//                          or the characters of the reference it is
//   SoftBreak, HardBreak   "\n" joins the open span: both start a new line
//   Heading, Paragraph, Blockquote, List, ListItem, Table, TableHead,
//   TableRow, TableCell, Div, Image
//                          flush, push the hook's component; the table's
//                          rows and cells receive the table they are in
//   CodeBlock              flush, push the hook's component, given the code;
//                          the index records the block's span layout
//   Embed                  flush, the hook's component as a leaf
//   other tags             flush
//   their ends             flush, pop (into its parent) when the hook is set
//   other ends             flush
//   Code span              with the hook: its text in the hook's style
//   Math                   the formula without its dollar signs, in the code
//                          span's style: inline in the open span; display
//                          math flushes and shows in a paragraph of its own
//   Emphasis, Strong, Strikethrough, Link
//                          push the hook's text style (a link also notes
//                          its SpanLink); their end pops what they pushed
//   Rule                   flush, the hook's component as a leaf
//   TaskListMarker         the hook marks the item the innermost open list is
//                          building: its box stands in the item's marker slot
//   footnote references, HTML   nothing
//
// Text left open after the last markup is flushed before the tree is built.
// A span is closed only at tag boundaries: a paragraph with inline styles
// and links is one span with several runs. Styles and links live in the
// open span only. The root is never popped; unbalanced tags leave more than
// one component open, which build() warns about before showing the
// innermost one.
//
// The tree is at most kMaxRichTextDepth components deep, whatever the
// document: every phase of an element recurses into its children, and a
// reply is free to nest a hundred thousand quotes. A container that would
// go deeper is shown flat: no component is made for it (its hook is not
// called), its content joins the innermost open component, and its end
// pops nothing. A code block shown flat keeps its code as plain text.
//
// A long document is walked by the steps of its kept blocks' plan
// (rich_text_blocks.h): the runs of markups to walk, each root child in its
// box and each span measuring into the layout its block kept; the runs of
// blocks out of view, each one spacer in the root and one span with no
// lines in the index; and the kept blocks in view that replay, each a leaf
// in the root whose spans and links the index takes from the block's
// record (the walk of such a block is kept for the leaf that cannot
// replay, which builds it again).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "headless/rich_text/rich_text_blocks.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/rich_text/rich_text_markup.h"
#include "headless/rich_text/rich_text_range_list.h"
#include "headless/rich_text/rich_text_state.h"
#include "headless/rich_text/rich_text_tags.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/element/any_element.h"
#include "zuda/element/empty.h"
#include "zuda/element/into_element.h"
#include "zuda/element/span.h"
#include "zuda/element/span_builder.h"
#include "zuda/style/text_style.h"

namespace headless::rich_text {

// The document side of a walk: the open span with the document range its
// text shows, the spans and links made so far, and the two index lists of
// the markups. What a span becomes in the tree is the builder's business.
class RichTextSpanCollector {
 public:
  RichTextSpanCollector(RichTextRangeList tag_text_rich_text_ranges, RichTextRangeList text_rich_text_ranges);

  // Appends `text`, which shows `range` of the document, to the open span.
  void add_span_text_(std::string_view text, RichTextRange range);
  void add_span_text_style_(const zuda::style::TextStyleRefinement& style);
  void remove_span_text_style_();
  void add_span_link_(zuda::element::SpanLink link);
  // Records the span a code block's renderer lays its code out in.
  void add_code_block_span_layout_(const CodeBlockTag& tag);
  // Records `placeholder`, which stands for the spans of `range` left out.
  void add_placeholder_span_layout_(zuda::element::SpanLayout placeholder, RichTextRange range);
  // Records the spans and links of `block`, which is not walked.
  void add_kept_block_(const RichTextBlocks::Block& block);
  // From now on the spans measure into the layouts `frame` gives them.
  void set_blocks_frame_(RichTextBlocks::Frame* frame) { frame_ = frame; }

  // Closes the open span: none when it has no text, or when no document
  // range is pending (the span is dropped); else the span, whose layout and
  // links the index records. Either way the next span starts a range of
  // its own.
  std::optional<zuda::element::Span> take_span_();

  RichTextLayout rich_text_layout() &&;

 private:
  std::optional<RichTextRange> pending_rich_text_range_;
  // The open span's shown and rich bytes so far, and where they part.
  std::size_t shown_size_ = 0;
  std::size_t rich_size_ = 0;
  std::vector<ShownStretch> shown_stretches_;
  std::vector<RichTextSpanLayout> rich_text_span_layouts_;
  std::vector<zuda::element::SpanLink> span_links_;
  zuda::element::SpanBuilder span_builder_;
  RichTextRangeList tag_text_rich_text_ranges_;
  RichTextRangeList text_rich_text_ranges_;
  RichTextBlocks::Frame* frame_ = nullptr;
};

// The deepest the tree of a walk goes, the root included. Markdown's own
// containers stop at xmarkdown::kMaxContainerDepth; this leaves room for
// its blocks inside them and a few HTML boxes, and keeps the stack each
// phase needs small.
inline constexpr std::size_t kMaxRichTextDepth = 48;

// What a walk gives: the root component as an element, and the index.
struct BuiltRichText {
  zuda::element::AnyElement element;
  RichTextLayout rich_text_layout;
};

namespace detail {
void log_rich_text_markups(std::span<const RichTextMarkup> markups);
// A formula's text: its source without the dollar signs around it, and a
// display formula without the white space inside them.
std::string_view formula_text(std::string_view source, bool display);
// The characters a text run over `source` shows when the run is one entity
// or numeric character reference (the parser makes each its own run).
std::optional<std::string> shown_reference(std::string_view source);
void warn_unbalanced_components(std::size_t count);
[[noreturn]] void stop_without_components();
}  // namespace detail

// The open containers of a walk (the bottom one the root) over the spans.
template <RichTextComponentLike C>
class RichTextComponentBuilder {
 public:
  RichTextComponentBuilder(C root, RichTextRangeList tag_text_rich_text_ranges, RichTextRangeList text_rich_text_ranges)
      : spans_(std::move(tag_text_rich_text_ranges), std::move(text_rich_text_ranges)) {
    components_.push_back(std::move(root));
  }

  RichTextSpanCollector& spans() { return spans_; }
  // The root's children go through `frame`: each in its block's box.
  void set_blocks_frame_(RichTextBlocks::Frame* frame) {
    frame_ = frame;
    spans_.set_blocks_frame_(frame);
  }
  // Appends `element` to the root as it is; nothing may be open above it.
  void add_root_element_(zuda::element::AnyElement element) {
    zuda::element::AnyElement one[] = {std::move(element)};
    components_.front().extend(std::span<zuda::element::AnyElement>(one));
  }

  void add_span_text_(std::string_view text, RichTextRange range) { spans_.add_span_text_(text, range); }
  // Closes the open span into the top component.
  void add_span() {
    if (std::optional<zuda::element::Span> span = spans_.take_span_()) extend_top(std::move(*span));
  }
  // Opens the component `make()` gives as the new top. At kMaxRichTextDepth
  // open components it opens none and does not call `make`: the container
  // is shown flat, and the close that matches it closes nothing. Whether
  // it opened one.
  template <typename Make>
    requires std::is_invocable_r_v<C, Make&>
  bool push_component_(Make&& make) {
    if (components_.size() >= kMaxRichTextDepth) {
      ++flat_containers_;
      return false;
    }
    components_.push_back(make());
    return true;
  }
  // Appends `component` to the top.
  void extend_component_(C component) { extend_top(std::move(component)); }
  // How many components are open, the root included; the one at `depth`
  // (0 the root) of those.
  std::size_t open_components() const { return components_.size(); }
  C& open_component_(std::size_t depth) { return components_[depth]; }
  // Closes the top into the one beneath it; the root stays.
  void remove_and_extend_component_() {
    if (flat_containers_ > 0) {
      --flat_containers_;
      return;
    }
    if (components_.size() <= 1) return;
    C top = std::move(components_.back());
    components_.pop_back();
    extend_top(std::move(top));
  }

  BuiltRichText build() && {
    if (components_.size() != 1) detail::warn_unbalanced_components(components_.size());
    if (components_.empty()) detail::stop_without_components();
    C top = std::move(components_.back());
    components_.clear();
    return {zuda::element::into_any_element(std::move(top)), std::move(spans_).rich_text_layout()};
  }

 private:
  template <typename Child>
  void extend_top(Child child) {
    zuda::element::AnyElement one[] = {zuda::element::into_any_element(std::move(child))};
    if (frame_ != nullptr && components_.size() == 1) one[0] = frame_->root_child(std::move(one[0]));
    components_.back().extend(std::span<zuda::element::AnyElement>(one));
  }

  RichTextSpanCollector spans_;
  std::vector<C> components_;
  // Containers opened flat (past the depth limit) and not closed yet.
  std::size_t flat_containers_ = 0;
  RichTextBlocks::Frame* frame_ = nullptr;
};

// What a walk reads of the state: the document and the root style.
struct RichTextDocument {
  xstd::SharedString text;
  SharedRichTextMarkups rich_text_markups;
  std::optional<zuda::style::StyleCallback> root_style;
};

namespace detail {

// One walk: a visitor of the markups over a builder.
template <RichTextComponentLike C>
class RichTextWalk {
 public:
  using App = zuda::app::App;

  RichTextWalk(std::string_view text, const RichTextStateComponent<C>& hooks, RichTextComponentBuilder<C>& builder,
               App& app)
      : text_(text), hooks_(hooks), builder_(builder), app_(app) {}

  void operator()(const RichTextMarkup::SoftBreak& soft_break) { line_break(soft_break.rich_text_ix); }
  void operator()(const RichTextMarkup::HardBreak& hard_break) { line_break(hard_break.rich_text_ix); }
  void operator()(const RichTextMarkup::Rule&) {
    builder_.add_span();
    if (hooks_.render_rule) builder_.extend_component_((*hooks_.render_rule)(app_));
  }
  void operator()(const RichTextMarkup::Math& math) {
    const std::string_view formula = formula_text(source(math.rich_text_range), math.display);
    if (!math.display) {
      code_text(formula, math.rich_text_range);
      return;
    }
    builder_.add_span();
    push(hooks_.render_paragraph);
    code_text(formula, math.rich_text_range);
    builder_.add_span();
    pop_if(hooks_.render_paragraph);
  }
  void operator()(const RichTextMarkup::Text& run) {
    const std::string_view shown = source(run.rich_text_range);
    if (!shown.empty() && shown.front() == '&') {
      if (const std::optional<std::string> reference = shown_reference(shown)) {
        builder_.add_span_text_(*reference, run.rich_text_range);
        return;
      }
    }
    builder_.add_span_text_(shown, run.rich_text_range);
  }
  void operator()(const RichTextTag& tag) {
    builder_.add_span();
    std::visit([this](const auto& payload) { open(payload); }, tag.value);
  }
  void operator()(const RichTextTagEnd& end) {
    builder_.add_span();
    std::visit([this](const auto& payload) { close(payload); }, end.value);
  }
  void operator()(const RichTextSpan& span) {
    std::visit([this](const auto& payload) { open_span(payload); }, span.value);
  }
  void operator()(const RichTextSpanEnd&) {
    if (span_pushed_.empty()) return;
    if (span_pushed_.back()) builder_.spans().remove_span_text_style_();
    span_pushed_.pop_back();
  }
  void operator()(const RichTextMarkup::TaskListMarker& marker) {
    if (!hooks_.render_task_list_marker || open_lists_.empty() || !open_lists_.back()) return;
    const std::size_t depth = *open_lists_.back();
    if (depth >= builder_.open_components()) return;
    (*hooks_.render_task_list_marker)(builder_.open_component_(depth), marker.checked, app_);
  }
  template <typename Other>
  void operator()(const Other&) {}  // footnote references, HTML

  // What carries over from one block to the next, and its restoring where a
  // run of blocks was left out.
  RichTextWalkState state() const { return {span_pushed_, table_}; }
  void restore(const RichTextWalkState& state) {
    span_pushed_ = state.span_pushed;
    table_ = state.table;
  }

 private:
  // A break's one rich byte shows as a line feed.
  void line_break(RichTextIx at) {
    builder_.add_span_text_("\n", RichTextIx::new_range(at, {at.tag_text_utf8_ix + 1, at.rich_text_utf8_ix + 1}));
  }
  std::string_view source(const RichTextRange& range) const {
    return text_.substr(range.start.tag_text_utf8_ix, range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix);
  }

  // Whether a container was opened (false without the hook, or past the depth limit).
  template <typename Hook, typename... Args>
  bool push(const Hook& hook, const Args&... args) {
    return hook && builder_.push_component_([&] { return (*hook)(args..., app_); });
  }
  template <typename Hook>
  void pop_if(const Hook& hook) {
    if (hook) builder_.remove_and_extend_component_();
  }

  // ---- Tags ----
  void open(const RichTextTag::Heading& heading) { push(hooks_.render_heading, heading.heading_level); }
  void open(const RichTextTag::Paragraph&) { push(hooks_.render_paragraph); }
  void open(const RichTextTag::Blockquote&) { push(hooks_.render_blockquote); }
  void open(const RichTextTag::ListItem&) { push(hooks_.render_list_item); }
  void open(const TableHeadTag&) { push(hooks_.render_table_head); }
  void open(const CodeBlockTag& code_block) {
    if (!hooks_.render_code_block) return;
    const std::string code = code_block.code_text(text_);
    if (push(hooks_.render_code_block, std::string_view(code), code_block)) {
      builder_.spans().add_code_block_span_layout_(code_block);
    } else {
      // Too deep for a block of its own: the code reads as plain text, flushed at the block's end.
      builder_.add_span_text_(code, code_block.text_rich_text_range());
    }
  }
  void open(const ListTag& list) {
    const bool opened = push(hooks_.render_list, list);
    open_lists_.push_back(opened ? std::optional(builder_.open_components() - 1) : std::nullopt);
  }
  void open(const TableTag& table) {
    push(hooks_.render_table, table);
    table_ = table;
  }
  void open(const TableRowTag& row) { push(hooks_.render_table_row, row, table_); }
  void open(const TableCellTag& cell) { push(hooks_.render_table_cell, cell, table_); }
  void open(const DivTag& box) { push(hooks_.render_div, box); }
  void open(const ImageTag& image) { push(hooks_.render_image, image); }
  void open(const EmbedTag& embed) {
    if (hooks_.render_embed) builder_.extend_component_((*hooks_.render_embed)(embed, app_));
  }
  template <typename Other>
  void open(const Other&) {}  // footnote definitions, audio, metadata, definition lists: flushed only

  void close(const RichTextTagEnd::Heading&) { pop_if(hooks_.render_heading); }
  void close(const RichTextTagEnd::Paragraph&) { pop_if(hooks_.render_paragraph); }
  void close(const RichTextTagEnd::Blockquote&) { pop_if(hooks_.render_blockquote); }
  void close(const RichTextTagEnd::CodeBlock&) { pop_if(hooks_.render_code_block); }
  void close(const RichTextTagEnd::List&) {
    if (!open_lists_.empty()) open_lists_.pop_back();
    pop_if(hooks_.render_list);
  }
  void close(const RichTextTagEnd::ListItem&) { pop_if(hooks_.render_list_item); }
  void close(const RichTextTagEnd::Table&) { pop_if(hooks_.render_table); }
  void close(const RichTextTagEnd::TableHead&) { pop_if(hooks_.render_table_head); }
  void close(const RichTextTagEnd::TableRow&) { pop_if(hooks_.render_table_row); }
  void close(const RichTextTagEnd::TableCell&) { pop_if(hooks_.render_table_cell); }
  void close(const RichTextTagEnd::Div&) { pop_if(hooks_.render_div); }
  void close(const RichTextTagEnd::Image&) { pop_if(hooks_.render_image); }
  template <typename Other>
  void close(const Other&) {}  // an embed is a leaf; the rest made no container

  // ---- Inline spans ----
  void open_span(const RichTextSpan::Code& code) {
    if (hooks_.render_code) code_text(source(code.rich_text_range), code.rich_text_range);
  }
  // `text` in the code span's style (plain without its hook), showing `range`.
  void code_text(std::string_view text, const RichTextRange& range) {
    if (hooks_.render_code) builder_.spans().add_span_text_style_((*hooks_.render_code)(text, app_));
    builder_.add_span_text_(text, range);
    if (hooks_.render_code) builder_.spans().remove_span_text_style_();
  }
  void open_span(const RichTextSpan::Emphasis&) { push_style(hooks_.render_emphasis); }
  void open_span(const RichTextSpan::Strong&) { push_style(hooks_.render_strong); }
  void open_span(const RichTextSpan::Strikethrough&) { push_style(hooks_.render_strikethrough); }
  void open_span(const LinkTag& link) {
    if (push_style(hooks_.render_link)) builder_.spans().add_span_link_({link.url, link.utf8_range});
  }

  template <typename Hook>
  bool push_style(const Hook& hook) {
    if (hook) builder_.spans().add_span_text_style_((*hook)(app_));
    span_pushed_.push_back(static_cast<bool>(hook));
    return static_cast<bool>(hook);
  }

  std::string_view text_;
  const RichTextStateComponent<C>& hooks_;
  RichTextComponentBuilder<C>& builder_;
  App& app_;
  TableTag table_;  // the table the rows and cells are in: none yet, an empty one
  std::vector<bool> span_pushed_;  // per open inline span: whether it pushed a style
  // Per open list, the depth of its component; none when it made none. A
  // list ends in the block it starts in, so no block boundary falls inside
  // one that made a component.
  std::vector<std::optional<std::size_t>> open_lists_;
};

}  // namespace detail

namespace detail {

// Walks markups [begin, end) of `markups`, telling `frame` where the walk is
// so it can close each block where its root child comes: before a tag (the
// flush it starts with) or after the markup that made it.
template <RichTextComponentLike C>
void walk_blocks(std::span<const RichTextMarkup> markups, std::size_t begin, std::size_t end, RichTextWalk<C>& walk,
                 RichTextComponentBuilder<C>& builder, RichTextBlocks::Frame& frame) {
  // The walk may stop only where a block starts, with nothing of it built.
  const auto stops = [&] {
    if (!frame.walk_stops()) return false;
    frame.stop_walk();
    return true;
  };
  if (stops()) return;
  for (std::size_t ix = begin; ix < end; ++ix) {
    const RichTextMarkup& markup = markups[ix];
    if (std::holds_alternative<RichTextTag>(markup.value) || std::holds_alternative<RichTextTagEnd>(markup.value)) {
      frame.at_markup(ix, false);
      builder.add_span();
      if (frame.take_closed()) {
        frame.close_block(walk.state());
        if (stops()) return;
      }
    }
    frame.at_markup(ix, true);
    std::visit(walk, markup.value);
    if (frame.take_closed()) {
      frame.close_block(walk.state());
      if (stops()) return;
    }
  }
}

// Walks kept block `block` of `document` again, as the walk that recorded
// it did (from the state the block before it left), under a frame that
// hands its spans the layouts the block kept; its root child.
template <RichTextComponentLike C>
zuda::element::AnyElement rebuild_block(const RichTextDocument& document, const RichTextStateComponent<C>& hooks,
                                        const RichTextBlocks::Frame& frame, std::size_t block, zuda::app::App& app) {
  const std::span<const RichTextMarkup> markups = *document.rich_text_markups;
  const std::shared_ptr<RichTextBlocks::Frame> again = frame.rebuilding();
  RichTextComponentBuilder<C> builder((*hooks.component_factory)(app), RichTextRangeList(), RichTextRangeList());
  builder.set_blocks_frame_(again.get());
  RichTextWalk<C> walk(std::string_view(document.text), hooks, builder, app);
  const std::size_t begin = block > 0 ? frame.block(block - 1).markup_end : 0;
  const std::size_t end = frame.block(block).markup_end;
  if (block > 0) walk.restore(frame.block(block - 1).state_after);
  again->walking(RichTextBlocks::Walk{block, begin, end});
  walk_blocks(markups, begin, end, walk, builder, *again);
  // Loose text is closed by the flush of the tag after it.
  again->at_markup(end, false);
  builder.add_span();
  if (again->take_closed()) again->close_block(walk.state());
  std::optional<zuda::element::AnyElement> child = again->take_captured();
  return child ? std::move(*child) : zuda::element::AnyElement::make(zuda::element::Empty());
}

}  // namespace detail

// Walks `document` with the skin's hooks: the root from the factory, given
// the root style, then every markup in order; with `frame`, by the steps of
// its plan, the blocks going through it (rich_text_blocks.h).
template <RichTextComponentLike C>
BuiltRichText build_rich_text(const RichTextDocument& document, const RichTextStateComponent<C>& hooks,
                              zuda::app::App& app, RichTextBlocks::Frame* frame = nullptr) {
  const std::span<const RichTextMarkup> markups = *document.rich_text_markups;
  detail::log_rich_text_markups(markups);
  C root = (*hooks.component_factory)(app).on_style(document.root_style);
  RichTextComponentBuilder<C> builder(
      std::move(root),
      frame != nullptr ? frame->ranges().tag_text : RichTextRangeList(tag_text_rich_text_ranges(markups)),
      frame != nullptr ? frame->ranges().text : RichTextRangeList(text_rich_text_ranges(markups)));
  detail::RichTextWalk<C> walk(std::string_view(document.text), hooks, builder, app);
  if (frame == nullptr || !frame->plan().boxed) {
    for (const RichTextMarkup& markup : markups) std::visit(walk, markup.value);
    builder.add_span();  // text after the last tag, which no tag end flushed
    return std::move(builder).build();
  }
  builder.set_blocks_frame_(frame);
  frame->set_rebuild([document, hooks, frame = frame->weak_from_this()](std::size_t block, zuda::app::App& app) {
    return detail::rebuild_block<C>(document, hooks, *frame.lock(), block, app);
  });
  for (const auto& step : frame->plan().steps) {
    if (const auto* run = std::get_if<RichTextBlocks::Walk>(&step)) {
      frame->walking(*run);
      detail::walk_blocks(markups, run->markup_begin, run->markup_end, walk, builder, *frame);
      if (frame->walk_stopped()) break;
      continue;
    }
    if (const auto* keep = std::get_if<RichTextBlocks::Keep>(&step)) {
      const RichTextBlocks::Block& block = frame->block(keep->block);
      walk.restore(block.state_after);
      builder.spans().add_kept_block_(block);
      builder.add_root_element_(frame->kept(*keep));
      continue;
    }
    const auto& stand = std::get<RichTextBlocks::Stand>(step);
    walk.restore(*stand.state_after);
    zuda::element::SpanLayout placeholder;
    if (stand.range) builder.spans().add_placeholder_span_layout_(placeholder, *stand.range);
    builder.add_root_element_(frame->spacer(stand, std::move(placeholder)));
  }
  if (frame->walk_stopped()) {
    // What lies below the band around the view, in one spacer.
    zuda::element::SpanLayout placeholder;
    if (const std::optional<RichTextRange> range = frame->tail_range()) {
      builder.spans().add_placeholder_span_layout_(placeholder, *range);
    }
    builder.add_root_element_(frame->tail_spacer(std::move(placeholder)));
    return std::move(builder).build();
  }
  frame->at_markup(markups.size(), false);
  builder.add_span();
  if (frame->take_closed()) frame->close_block(walk.state());
  return std::move(builder).build();
}

}  // namespace headless::rich_text
