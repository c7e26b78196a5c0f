/*
 * Holds the interactive side of one rich text: its selection, a pressed link and a pending scroll
 * request. A press starts a selection or remembers a link, moves extend the selection while it is
 * pending, and the release finishes it or opens the link. The selection is kept in rich offsets
 * paired with screen positions, so place_text_selection_() has to run again when the layout
 * changes. Each move of a drag leaves an offset that autoscroll() later takes and turns into a
 * request to the window. The layout is passed in with each call and not stored.
 */
#include "headless/rich_text/rich_text_state.h"

#include <optional>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "zuda/app/app.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/window/window.h"

namespace headless::rich_text {

namespace {

constexpr std::string_view kRichTextStateLogTarget = "headless::components::rich_text";

using xsystem::xtext::TextSelectionIx;
using zuda::dispatch::is_bubble;
using zuda::dispatch::is_capture;

// The range counts as well as the address, so two links to the same place in different parts of
// the text are not the same link.
bool same_link(const zuda::element::SpanLink& a, const zuda::element::SpanLink& b) {
  return std::string_view(a.url) == std::string_view(b.url) && a.utf8_range == b.utf8_range;
}

// The selection's Markdown source, markup included; none for a caret.
std::optional<xstd::SharedString> selected_source(const RichTextState& state, const RichTextLayout& layout) {
  // An empty range counts as no selection, which lets callers leave the clipboard alone after a
  // plain click.
  const std::optional<xstd::Range> range = state.text_selection.utf8_range();
  if (!range || range->empty()) return std::nullopt;
  return layout.text_from_rich_text_utf8_range(std::string_view(state.text), *range);
}

}  // namespace

RichTextState::RichTextState(xstd::SharedString text, SharedRichTextMarkups markups, zuda::app::App& app)
    : text(std::move(text)), focus_handle(app.new_focus_handle()), rich_text_markups(std::move(markups)) {}

zuda::util::SharedCell<RichTextState> RichTextState::new_(xstd::SharedString text, SharedRichTextMarkups markups,
                                                          zuda::app::App& app) {
  return zuda::util::make_shared_cell<RichTextState>(std::move(text), std::move(markups), app);
}

// Pairs an offset with its place on screen; when the layout has no spans to place it by, the
// position is a default one.
TextSelectionIx RichTextState::selection_ix(std::size_t rich_text_utf8_ix, const RichTextLayout& layout) const {
  return TextSelectionIx::new_(rich_text_utf8_ix,
                               layout.position_height_from_rich_text_utf8_ix(rich_text_utf8_ix).value_or(
                                   zuda::line::PositionHeight{}));
}

void RichTextState::place_text_selection_(geometry::Bounds<geometry::Pixels> bounds, const RichTextLayout& layout) {
  text_selection.set_parent_bounds_(bounds);
  // The text may have moved since the selection was made: a reply grew, the
  // window was resized.
  if (const auto& range = text_selection.range()) {
    // Only the positions are computed anew; the offsets stay, so the same text remains selected.
    text_selection.set_range_(
        std::pair(selection_ix(range->first.utf8_ix, layout), selection_ix(range->second.utf8_ix, layout)));
  }
}

void RichTextState::autoscroll(const RichTextLayout& layout, zuda::window::Window& window) {
  XLOG_DEBUG_T(kRichTextStateLogTarget, "autoscroll, autoscroll_utf8_ix={}",
               autoscroll_utf8_ix ? fmt::format("Some({})", *autoscroll_utf8_ix) : std::string("None"));
  // Taking the offset out clears it, so one request scrolls once and later calls do nothing until
  // a drag sets it again.
  const std::optional<std::size_t> ix = std::exchange(autoscroll_utf8_ix, std::nullopt);
  if (!ix) return;
  const zuda::line::PositionHeight at =
      layout.position_height_from_rich_text_utf8_ix(*ix).value_or(zuda::line::PositionHeight{});
  const geometry::Pixels line = at.height;
  // The area is a strip 2 pixels wide and six line heights tall, centred on the top of the line.
  // With a line height of 20 and a position at (50, 100), it spans x 49..51 and y 40..160, which
  // keeps some lines around the moving end in view.
  const geometry::Bounds<geometry::Pixels> bounds{
      .origin = {at.position.x - geometry::px(1.0f), at.position.y - line * 3.0f},
      .size = {geometry::px(2.0f), line * 6.0f},
  };
  XLOG_DEBUG_T(kRichTextStateLogTarget, "bounds={:?}", bounds);
  window.request_autoscroll(bounds);
}

bool RichTextState::is_link_hovered(const zuda::hitbox::Hitbox& hitbox, const RichTextLayout& layout,
                                    const zuda::window::Window& window) const {
  // A pending selection rules out a hover, so dragging over a link does not count as pointing at
  // it.
  const bool hovered = hitbox.is_hovered(window.mouse_hit_test()) && !text_selection.is_pending() &&
                       layout.span_link_from_position(window.mouse_position()).has_value();
  XLOG_DEBUG_T(kRichTextStateLogTarget, "is_link_hovered={}", hovered);
  return hovered;
}

// A press outside the hitbox is handled in the capture phase only, and a press inside does its
// work in the bubble phase. The capture pass of a press inside changes no state here but still
// prevents the default.
bool RichTextState::on_mouse_down(const zuda::mouse::MouseDownEvent& event, zuda::dispatch::DispatchPhase phase,
                                  const zuda::hitbox::Hitbox& hitbox, const RichTextLayout& layout,
                                  zuda::window::Window& window) {
  const bool hovered = hitbox.is_hovered(window.mouse_hit_test());
  XLOG_DEBUG_T(kRichTextStateLogTarget, "on_mouse_down, hitbox.is_hovered={}", hovered);
  if (!hovered) {
    // A press elsewhere in the window, in another rich text too, clears ours.
    if (!is_capture(phase)) return false;
    text_selection.set_utf8_range_(std::nullopt);
    mouse_down_span_link.reset();
    return true;
  }
  if (is_bubble(phase)) {
    // A press on a link is only remembered, since opening waits for the release. It starts no
    // selection and leaves the present one as it was.
    if (std::optional<zuda::element::SpanLink> link = layout.span_link_from_position(event.position)) {
      mouse_down_span_link = std::move(link);
    } else {
      // The release does not clear the link, so one from an earlier press is dropped here;
      // otherwise a later release over it would open it.
      mouse_down_span_link.reset();
      // Text that cannot be selected returns before the focus is taken, so this pass leaves the
      // focus where it was.
      if (!is_selectable) return false;
      const std::size_t x = layout.rich_text_utf8_ix_from_position(event.position);
      // A single click gives an empty range, a caret. Counts of exactly 2 and 3 widen it to a word
      // or a line; in "hello world", a double click at offset 8 gives 6..11. A fourth click is a
      // caret again.
      xstd::Range range{x, x};
      if (event.click_count == 2) range = layout.word_range_from_rich_text_utf8_ix(std::string_view(text), x);
      if (event.click_count == 3) range = layout.line_range_from_rich_text_utf8_ix(std::string_view(text), x);
      text_selection.set_range_(std::pair(selection_ix(range.start, layout), selection_ix(range.end, layout)));
      // Clears the direction that an earlier drag may have left behind.
      text_selection.set_reversed_(false);
      // Pending is what makes later moves extend the selection and the release finish it.
      text_selection.set_pending_(true);
    }
    window.focus(focus_handle);
  }
  window.prevent_default();
  return true;
}

// While a drag is pending, extends the selection to the pointer; otherwise reports whether the
// link under the pointer has changed since `is_link_hovered` was found.
bool RichTextState::on_mouse_move(const zuda::mouse::MouseMoveEvent& event, zuda::dispatch::DispatchPhase phase,
                                  const zuda::hitbox::Hitbox& hitbox, bool is_link_hovered,
                                  const RichTextLayout& layout, const zuda::window::Window& window) {
  const bool pending = text_selection.is_pending();
  XLOG_DEBUG_T(kRichTextStateLogTarget, "on_mouse_move, is_link_hovered={}, is_pending={}", is_link_hovered, pending);
  if (!is_bubble(phase)) return false;
  if (pending) {
    if (!is_selectable) return false;
    // The pointer may have left the element: the drag goes on, and the
    // view scrolls after the moving end.
    const std::size_t x = layout.rich_text_utf8_ix_from_position(event.position);
    const TextSelectionIx head = selection_ix(x, layout);
    XLOG_DEBUG_T(kRichTextStateLogTarget, "utf8_ix={}, text_selection_ix={:?}", x, head);
    text_selection.set_head_text_selection_ix(head);
    // Left for autoscroll(), which needs a layout and a window that may be changed; the window
    // here is constant.
    autoscroll_utf8_ix = x;
    return true;
  }
  // Repaint when the pointer enters or leaves a link, for the cursor.
  if (hitbox.is_hovered(window.mouse_hit_test())) {
    return layout.span_link_from_position(event.position).has_value() != is_link_hovered;
  }
  // Outside the element there is no link to point at, so a repaint is due only if one was hovered
  // before.
  return is_link_hovered;
}

// Links are settled in the bubble phase and selections in the other one. No hitbox is asked, so a
// drag released outside the element still ends.
bool RichTextState::on_mouse_up(const zuda::mouse::MouseUpEvent& event, zuda::dispatch::DispatchPhase phase,
                                const RichTextLayout& layout, zuda::app::App& app) {
  if (is_bubble(phase)) {
    // The link opens only when press and release fall on the same one; sliding off it before the
    // release cancels the click.
    if (mouse_down_span_link) {
      const std::optional<zuda::element::SpanLink> link = layout.span_link_from_position(event.position);
      // The platform refuses what it must not open (openable_url).
      if (link && same_link(*link, *mouse_down_span_link)) app.open_url(std::string_view(link->url));
    }
    return false;
  }
  if (!text_selection.is_pending() || !is_selectable) return false;
  text_selection.set_pending_(false);
  // The finished selection becomes the primary selection, as X11 programs
  // make it; a bare caret leaves it to whoever selected last.
  const std::optional<xstd::SharedString> selected = selected_source(*this, layout);
  // A selection can be non-empty in rich offsets and still map to no source text, so the result is
  // tested too.
  if (selected && !selected->empty()) {
    app.write_to_primary(zuda::clipboard::ClipboardItem::new_string(std::string(std::string_view(*selected))));
  }
  return true;
}

// Puts the Markdown source on the clipboard: with all of "hello **big** world" selected, the
// asterisks are copied too.
void RichTextState::copy(const RichTextLayout& layout, zuda::app::App& app) const {
  const std::optional<xstd::SharedString> copied = selected_source(*this, layout);
  // A caret selects nothing: the clipboard keeps what it holds.
  if (!copied) return;
  XLOG_TRACE_T(kRichTextStateLogTarget, "text={}", xstd::log_preview(*copied));
  app.write_to_clipboard(zuda::clipboard::ClipboardItem::new_string(std::string(std::string_view(*copied))));
}

// Puts the text as shown on the clipboard, so the same selection gives "hello big world", with
// separators where blocks part.
void RichTextState::copy_rich_text(const RichTextLayout& layout, zuda::app::App& app) const {
  const std::optional<xstd::Range> range = text_selection.utf8_range();
  // A caret selects nothing: the clipboard keeps what it holds.
  if (!range || range->empty()) return;
  const xstd::SharedString copied = layout.rich_text_from_rich_text_utf8_range(std::string_view(text), *range);
  XLOG_TRACE_T(kRichTextStateLogTarget, "rich_text={}", xstd::log_preview(copied));
  app.write_to_clipboard(zuda::clipboard::ClipboardItem::new_string(std::string(std::string_view(copied))));
}

}  // namespace headless::rich_text
