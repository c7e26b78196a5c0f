#pragma once

// Span: a run of text with style runs over it, as an element, and its
// SpanLayout, the handle through which code that kept a copy asks where the
// text was drawn after the frame laid it out and prepainted it.
//
// Life cycle of one span (one frame):
//   request_layout  takes the style runs, resolves them against the
//                   window's text style and asks for one measured leaf;
//   measure         (the layout engine, any number of times) shapes the
//                   text for the width offered, except for a min-content
//                   width when the text wraps or truncates (no room asked)
//                   and when the layout's lines were shaped from the same
//                   text, runs and style for that width (their size is
//                   answered again, in this frame or a later one);
//   prepaint        fits the lines to the width the layout settled on,
//                   shaping them again when they were shaped for another
//                   one or from other inputs, and records the span's bounds;
//   paint           draws the line boxes top to bottom, those the content
//                   mask hides left out; painting a layout that was never
//                   prepainted stops the program.
//
// The layout keeps its last lines: a caller that hands in its own
// SpanLayout (set_span_layout) and keeps it across frames has a finished
// text shaped and wrapped once per width and style. The state is a checked
// cell: a query made while the measure or prepaint writes it stops the
// program.
//
// Strings become elements through a span (text.h). Elements placed inside
// the text are not supported yet.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/shared_string.h"
#include "zuda/element/element.h"
#include "zuda/line/position_height.h"
#include "zuda/style/span_style.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/util/shared_cell.h"

namespace zuda::element {

struct SpanLayoutState;  // span_layout_state.h

class SpanLayout {
 public:
  // A layout not measured yet: no line boxes, no size, no bounds.
  SpanLayout();

  // The span's bounds in window coordinates; none before its prepaint.
  std::optional<geometry::Bounds<geometry::Pixels>> bounds() const;
  // Where the caret before byte `utf8_ix` of the text stands, in window
  // coordinates, and how tall. The end of a hard line stays on that line;
  // past every line, the bounds' bottom-right corner at the line height.
  line::PositionHeight position_height_from_utf8_ix(std::size_t utf8_ix) const;
  // The byte of the text under `position` (window coordinates): none above
  // the span; below every line, the length the lines cover (0 without any).
  // A point on the boundary of two lines belongs to the upper one.
  std::optional<std::size_t> utf8_ix_from_position(geometry::Point<geometry::Pixels> position) const;

  // The shared state the measure and prepaint write.
  const util::SharedCell<SpanLayoutState>& state() const { return state_; }

 private:
  util::SharedCell<SpanLayoutState> state_;
};

class Span {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  // `text` with no style runs and a new layout; see span().
  explicit Span(xstd::SharedString text);

  const xstd::SharedString& text() const { return text_; }
  const SpanLayout& span_layout() const { return span_layout_; }
  // Measures into `layout` instead, so a caller holding it can query it.
  Span set_span_layout(SpanLayout layout) && {
    span_layout_ = std::move(layout);
    return std::move(*this);
  }
  void set_span_style_runs_(std::vector<style::SpanStyleRun> runs) {
    span_style_runs_ = std::make_shared<const std::vector<style::SpanStyleRun>>(std::move(runs));
  }
  // Runs a caller keeps from frame to frame: the same ones handed again are
  // neither copied nor compared, and their fonts are not resolved again.
  void set_span_style_runs_(std::shared_ptr<const std::vector<style::SpanStyleRun>> runs) {
    span_style_runs_ = std::move(runs);
    grown_from_ = nullptr;
  }
  // Runs made from `earlier` by keeping its first `kept` runs as they are
  // and making the rest anew, as a text that grew at its end is restyled: a
  // span last laid out with `earlier` resolves the fonts of the rest only.
  void set_span_style_runs_(std::shared_ptr<const std::vector<style::SpanStyleRun>> runs,
                            std::shared_ptr<const std::vector<style::SpanStyleRun>> earlier, std::size_t kept) {
    span_style_runs_ = std::move(runs);
    grown_from_ = std::move(earlier);
    kept_runs_ = kept;
  }
  // None: the span is in the window's text style.
  const std::vector<style::SpanStyleRun>* span_style_runs() const { return span_style_runs_.get(); }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  NoState prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, NoState&,
                   window::Window& window, app::App& app);
  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, NoState&, NoState&,
             window::Window& window, app::App& app);

 private:
  xstd::SharedString text_;
  std::shared_ptr<const std::vector<style::SpanStyleRun>> span_style_runs_;
  std::shared_ptr<const std::vector<style::SpanStyleRun>> grown_from_;  // none: made afresh
  std::size_t kept_runs_ = 0;
  SpanLayout span_layout_;
};

// A span over `text`; a bounded preview of it is logged at trace level.
Span span(xstd::SharedString text);

}  // namespace zuda::element

// "SpanLayout { bounds: None, line_box_count: 2 }".
template <>
struct fmt::formatter<zuda::element::SpanLayout> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::element::SpanLayout& layout, fmt::format_context& ctx) const;
};
