#include "zuda/element/span.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/common_prefix.h"
#include "xstd/truncate.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/style/style.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/window.h"

namespace zuda::element {
namespace {

using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::Size;

constexpr std::string_view kSpanTarget = "zuda::components::span::span";
constexpr std::string_view kLayoutTarget = "zuda::components::span::span_layout";

std::string debug_line_runs(std::span<const text_system::LineRun> runs) {
  std::string out = "[";
  for (const text_system::LineRun& run : runs) {
    if (out.size() > 1) out += ", ";
    fmt::format_to(std::back_inserter(out), "LineRun {{ len: {}, font_id: {}, font_size: {}, line_height: {} }}",
                   run.len, run.font_id.value, run.font_size, run.line_height);
  }
  return out + "]";
}

bool same_wrap_width(const std::optional<Pixels>& a, const std::optional<Pixels>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || a->value == b->value;
}

// Lines wrapped for one width serve another less than half a pixel away:
// no word fits in the one that does not fit in the other closely enough to
// show.
bool close_wrap_width(const std::optional<Pixels>& a, const std::optional<Pixels>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::abs(a->value - b->value) < 0.5f;
}

// What `line_boxes` measure together, the width rounded up.
Size<Pixels> lines_size(const text_system::TextShaper::LineBoxes& line_boxes) {
  Size<Pixels> size{};
  for (const line::LineBox& line_box : line_boxes) {
    size.width = std::max(size.width, line_box.size().width);
    size.height = size.height + line_box.size().height;
  }
  size.width = size.width.ceil();
  return size;
}

}  // namespace

// The inputs whose first `runs` line runs, over `bytes` bytes, a span's
// inputs took over rather than resolved again.
struct LineRunsKept {
  std::weak_ptr<const SpanInputs> from;
  std::size_t runs = 0;
  std::size_t bytes = 0;
};

// What a span's lines are made from besides the width, fixed at its
// request_layout: the text, its runs resolved against the window's style,
// and the wrap rules. Equal inputs shaped for one width give equal lines, so
// lines kept from an earlier frame serve a span whose inputs equal theirs.
struct SpanInputs {
  xstd::SharedString text;
  std::vector<text_system::LineRun> line_runs;
  Pixels line_height;
  std::optional<std::size_t> line_clamp;
  std::optional<style::TextOverflow> text_overflow;
  style::WhiteSpace white_space;
  style::TextAlign text_align;
  std::optional<style::OverflowWrap> overflow_wrap;
  // What `line_runs` were resolved from: a later frame whose span is handed
  // the very same runs over the same text style takes the line runs without
  // resolving a font again. Not an input.
  std::shared_ptr<const std::vector<style::SpanStyleRun>> span_style_runs;
  // Shaped against the inputs these took line runs over from, the runs
  // taken over are not compared again. Not an input.
  LineRunsKept line_runs_kept;
  style::TextStyle text_style;
  Pixels rem_size;

  bool wraps() const { return line_clamp.has_value() || white_space == style::WhiteSpace::Normal; }

  friend bool operator==(const SpanInputs& a, const SpanInputs& b) {
    const std::string_view a_text = a.text.view();
    const std::string_view b_text = b.text.view();
    const bool same_text = (a_text.data() == b_text.data() && a_text.size() == b_text.size()) || a_text == b_text;
    return same_text && a.line_runs == b.line_runs && a.line_height == b.line_height &&
           a.line_clamp == b.line_clamp && a.text_overflow == b.text_overflow && a.white_space == b.white_space &&
           a.text_align == b.text_align && a.overflow_wrap == b.overflow_wrap;
  }
};

namespace {

// The style of a run apart from its length.
bool same_style(text_system::LineRun a, text_system::LineRun b) {
  a.len = b.len = 0;
  return a == b;
}

// How many bytes from the start the runs of `a` and `b` style alike, up
// to `bytes`.
std::size_t alike_runs_bytes(std::span<const text_system::LineRun> a, std::span<const text_system::LineRun> b,
                             std::size_t bytes) {
  std::size_t ia = 0, ib = 0, left_a = 0, left_b = 0;
  std::size_t at = 0;
  while (at < bytes) {
    while (left_a == 0 && ia < a.size()) left_a = a[ia++].len;
    while (left_b == 0 && ib < b.size()) left_b = b[ib++].len;
    if (left_a == 0 || left_b == 0 || !same_style(a[ia - 1], b[ib - 1])) break;
    const std::size_t step = std::min({left_a, left_b, bytes - at});
    left_a -= step;
    left_b -= step;
    at += step;
  }
  return at;
}

// The runs of `runs` from byte `from` on.
std::vector<text_system::LineRun> runs_from(std::span<const text_system::LineRun> runs, std::size_t from) {
  std::vector<text_system::LineRun> rest;
  for (const text_system::LineRun& run : runs) {
    if (from >= run.len) {
      from -= run.len;
      continue;
    }
    rest.push_back(run);
    rest.back().len -= from;
    from = 0;
  }
  return rest;
}

// The line runs of `last` that serve runs whose first `kept` runs are those
// `last`'s were resolved from, over a text of `text_len` bytes, and the
// bytes they cover: all `kept` when each of those runs made one line run of
// its own length (only the last one made can have been cut short by the end
// of the text, or an empty one left out after it) and they lie within the
// text; none otherwise.
struct KeptLineRuns {
  std::size_t runs = 0;
  std::size_t bytes = 0;
};
std::optional<KeptLineRuns> kept_line_runs(std::span<const style::SpanStyleRun> runs, std::size_t kept,
                                           const SpanInputs& last, std::size_t text_len) {
  if (kept == 0) return KeptLineRuns{};
  if (kept > runs.size() || kept > last.span_style_runs->size() || kept > last.line_runs.size()) return std::nullopt;
  std::size_t bytes = 0;
  for (const text_system::LineRun& run : std::span(last.line_runs).first(kept)) bytes += run.len;
  const bool whole = bytes < last.text.size() || (runs[kept - 1].len > 0 && last.line_runs[kept - 1].len == runs[kept - 1].len);
  if (!whole || bytes > text_len) return std::nullopt;
  return KeptLineRuns{kept, bytes};
}

// Whether `state`'s lines were shaped from `inputs`.
bool shaped_from(const SpanLayoutState& state, const std::shared_ptr<const SpanInputs>& inputs) {
  return state.shaped && state.inputs && (state.inputs == inputs || *state.inputs == *inputs);
}

}  // namespace

// What shaping a span's text needs: its inputs and the window's text system.
struct SpanShaping {
  std::shared_ptr<const SpanInputs> inputs;
  std::shared_ptr<text_system::WindowTextSystem> text_system;

  // The lines for `wrap_width` (none: unbroken but for hard breaks). The
  // hard lines of `previous` that read and are styled as before are kept,
  // so a text that grows at its end, as a streamed reply does, shapes only
  // its last line and the lines it adds. The kept lines move out of
  // `previous`, which the caller replaces with the result.
  SpanLayoutState shape(std::optional<Pixels> wrap_width, SpanLayoutState& previous) const {
    SpanLayoutState shaped;
    const std::size_t kept_bytes = kept_line_bytes(wrap_width, previous);
    std::size_t kept_lines = 0;
    if (kept_bytes > 0) {
      for (line::LineBox& line_box : previous.line_boxes) {
        if (line_box.utf8_ix >= kept_bytes) break;
        shaped.line_boxes.push_back(std::move(line_box));
        ++kept_lines;
      }
    }
    const std::vector<text_system::LineRun> rest_runs =
        kept_bytes > 0 ? runs_from(inputs->line_runs, kept_bytes) : std::vector<text_system::LineRun>{};
    const std::string_view text = inputs->text.view();
    text_system::TextShaper::LineBoxes rest = text_system->text_shaper()->shape(
        text.substr(kept_bytes), kept_bytes > 0 ? rest_runs : inputs->line_runs, std::nullopt, inputs->line_height,
        wrap_width, inputs->line_clamp, inputs->overflow_wrap, /*settles_in_view=*/true);
    for (line::LineBox& line_box : rest) {
      line_box.utf8_ix += kept_bytes;
      shaped.line_boxes.push_back(std::move(line_box));
    }
    XLOG_TRACE_T(kLayoutTarget, "kept {} lines, shaped {}", kept_lines, shaped.line_boxes.size() - kept_lines);
    const Size<Pixels> size = lines_size(shaped.line_boxes);
    if (!wrap_width) {
      shaped.unbroken_size = size;
    } else if (shaped_from(previous, inputs)) {
      shaped.unbroken_size = previous.unbroken_size;
    }
    shaped.shaped = true;
    shaped.inputs = inputs;
    shaped.text_overflow = inputs->text_overflow;
    shaped.wrap_width = wrap_width;
    shaped.size = size;
    shaped.line_height = inputs->line_height;
    shaped.text_align = inputs->text_align;
    return shaped;
  }

 private:
  // The bytes of whole hard lines (their line breaks included) at the start
  // of the text that `previous` shaped for the same width and rules and
  // that read and are styled the same now: their line boxes serve as they
  // are. None when a line clamp counts lines across the whole text.
  std::size_t kept_line_bytes(std::optional<Pixels> wrap_width, const SpanLayoutState& previous) const {
    if (!previous.shaped || !previous.inputs || previous.line_boxes.size() < 2) return 0;
    const SpanInputs& before = *previous.inputs;
    if (inputs->line_clamp || before.line_clamp || !same_wrap_width(previous.wrap_width, wrap_width) ||
        before.line_height != inputs->line_height || before.overflow_wrap != inputs->overflow_wrap) {
      return 0;
    }
    const std::string_view old_text = before.text.view();
    const std::string_view new_text = inputs->text.view();
    const std::size_t same_text = xstd::common_prefix_bytes(old_text, new_text);
    const LineRunsKept& taken = inputs->line_runs_kept;
    const bool taken_from_before = taken.bytes <= same_text && taken.from.lock() == previous.inputs;
    const std::size_t skipped_runs = taken_from_before ? taken.runs : 0;
    const std::size_t skipped_bytes = taken_from_before ? taken.bytes : 0;
    const std::size_t common =
        skipped_bytes + alike_runs_bytes(std::span(before.line_runs).subspan(skipped_runs),
                                         std::span(inputs->line_runs).subspan(skipped_runs), same_text - skipped_bytes);
    // The end of the last line that ends, its line break included, within
    // the common bytes.
    std::size_t kept = 0;
    for (const line::LineBox& line_box : previous.line_boxes) {
      const std::size_t end = line_box.utf8_ix + line_box.len() + 1;
      if (end > common) break;
      kept = end;
    }
    return kept;
  }
};

namespace {

// The measure of one span for one layout pass: the engine may ask it for
// several widths, in any order, and need not end with the one it settles on;
// prepaint makes the lines fit the final width.
struct SpanMeasure {
  std::shared_ptr<const SpanShaping> shaping;
  SpanLayout span_layout;

  Size<Pixels> operator()(Size<std::optional<Pixels>> known, Size<AvailableSpace> available, window::Window&,
                          app::App&) {
    const SpanInputs& inputs = *shaping->inputs;
    std::optional<Pixels> wrap_width;
    if (inputs.wraps() && available.width.kind() != AvailableSpace::Kind::MaxContent) {
      wrap_width = known.width.value_or(available.width.definite().value_or(Pixels{}));
    }
    const util::SharedCell<SpanLayoutState>& cell = span_layout.state();
    const auto last = cell->borrow_mut();
    last->shaping = shaping;

    // A text that wraps or truncates asks for no width of its own, and as
    // much for the wrap width that question came with; the lines it has stay
    // for the widths asked next.
    const Size<Pixels> no_room{Pixels{}, inputs.line_height};
    if (available.width.kind() == AvailableSpace::Kind::MinContent && (wrap_width || inputs.text_overflow)) {
      last->min_content_wrap_width = wrap_width;
      return no_room;
    }
    if (last->min_content_wrap_width && !inputs.text_overflow &&
        same_wrap_width(*last->min_content_wrap_width, wrap_width)) {
      return no_room;
    }

    if (last->size && same_wrap_width(last->wrap_width, wrap_width) && shaped_from(*last, shaping->inputs)) {
      return *last->size;
    }
    // Asked for its width unbroken before the one it settles on: the lines
    // for that width stay.
    if (!wrap_width && last->unbroken_size && shaped_from(*last, shaping->inputs)) return *last->unbroken_size;

    SpanLayoutState measured = shaping->shape(wrap_width, *last);
    measured.shaping = shaping;
    const Size<Pixels> size = *measured.size;
    *last = std::move(measured);
    return size;
  }
};

// Prepaint's half of the measure: the lines, shaped again when the width the
// layout gave the span is not the one they were shaped for, or when they
// were shaped from other inputs (only a min-content answer was made this
// frame). The shaping inputs are let go either way, so a kept layout holds
// no text system past its frame.
void fit_lines_to_width(SpanLayoutState& state, Pixels width) {
  std::shared_ptr<const SpanShaping> shaping = std::move(state.shaping);
  if (!shaping) return;
  const std::optional<Pixels> wrap_width = shaping->inputs->wraps() ? std::optional(width) : std::nullopt;
  if (shaped_from(state, shaping->inputs) && close_wrap_width(state.wrap_width, wrap_width)) return;
  XLOG_DEBUG_T(kLayoutTarget, "shaped again for the laid out width {:?}", width);
  state = shaping->shape(wrap_width, state);
}

// How far past the right edge of what the window shows an overflowing row
// is laid out: a glyph leaning over the edge draws, and a selection dragged
// a little past the window finds the bytes under the pointer.
constexpr Pixels kRowLaidOutPastView{1024};

// Settles the long lines laid out only as far as they are looked at
// (line_box_state.h) down to a line past the bottom of what the window
// shows, and along a row that overflows as far as the window shows it when
// the text is aligned left (any other alignment may show a row's end). The
// rows shown are then exact, and so is everything above them; only the
// estimate of the rows below changes, and a span whose size it changed is
// laid out again at the next frame. Rows far above and below the window
// let their glyphs go.
void settle_lines_in_view(SpanLayoutState& state, window::Window& window) {
  if (!state.bounds || !state.size) return;
  const Bounds<Pixels> mask = window.content_mask().bounds;
  const Pixels shown_top = mask.origin.y - state.line_height;
  const Pixels bottom = mask.origin.y + mask.size.height + state.line_height;
  std::optional<Pixels> shown_width;
  if (state.text_align == style::TextAlign::Left) {
    shown_width = std::max(mask.origin.x + mask.size.width - state.bounds->origin.x, Pixels{}) + kRowLaidOutPastView;
  }
  line::LineBoxStateCache& cache = window.text_system()->line_box_state_cache();
  bool resized = false;
  bool shows_lazy = false;
  Pixels top = state.bounds->origin.y;
  for (const line::LineBox& line_box : state.line_boxes) {
    if (top.value >= bottom.value) break;
    resized = cache.settle_to(*line_box.state, bottom - top, shown_width, shown_top - top) || resized;
    shows_lazy = shows_lazy || line_box.state->lazy != nullptr;
    top = top + line_box.size().height;
  }
  // A lazy line is shared by every span showing it at this width: one
  // settled further by another span has changed size for this one too.
  if (!resized && !shows_lazy) return;
  const Size<Pixels> size = lines_size(state.line_boxes);
  if (size == *state.size) return;
  state.size = size;
  XLOG_DEBUG_T(kLayoutTarget, "settled in view to {:?}", *state.size);
  window.request_animation_frame();
}

}  // namespace

//-----------------------------------------------------------------------------
// SpanLayout
//-----------------------------------------------------------------------------

SpanLayout::SpanLayout() : state_(util::make_shared_cell<SpanLayoutState>()) {}

std::optional<Bounds<Pixels>> SpanLayout::bounds() const { return state_->borrow()->bounds; }

line::PositionHeight SpanLayout::position_height_from_utf8_ix(std::size_t utf8_ix) const {
  const auto state = state_->borrow();
  const Bounds<Pixels> bounds = state->bounds.value_or(Bounds<Pixels>{});
  Pixels top = bounds.origin.y;
  for (const line::LineBox& line_box : state->line_boxes) {
    const std::size_t start = line_box.utf8_ix;
    const std::size_t end = start + line_box.len();
    XLOG_DEBUG_T(kLayoutTarget, "utf8_ix={}, start_utf8_ix={}, end_utf8_ix={}, span_position={:?}", utf8_ix, start, end,
                 Point<Pixels>{bounds.origin.x, top});
    if (utf8_ix < start) break;
    if (utf8_ix <= end) {
      const line::PositionHeight found =
          line_box.position_height_from_utf8_ix(utf8_ix - start).offset({bounds.origin.x, top});
      XLOG_DEBUG_T(kLayoutTarget, "line_box, position_height={}", found);
      return found;
    }
    top = top + line_box.size().height;
  }
  const line::PositionHeight corner{
      {bounds.origin.x + bounds.size.width, bounds.origin.y + bounds.size.height}, state->line_height};
  XLOG_DEBUG_T(kLayoutTarget, "position_height={}", corner);
  return corner;
}

std::optional<std::size_t> SpanLayout::utf8_ix_from_position(Point<Pixels> position) const {
  const auto state = state_->borrow();
  const Point<Pixels> origin = state->bounds ? state->bounds->origin : Point<Pixels>{};
  if (position.y < origin.y) return std::nullopt;
  Pixels top = origin.y;
  std::size_t start = 0;
  for (const line::LineBox& line_box : state->line_boxes) {
    const Pixels bottom = top + line_box.size().height;
    if (position.y <= bottom) {
      const std::optional<std::size_t> in_line =
          line_box.utf8_ix_from_position({position.x - origin.x, position.y - top});
      if (!in_line) return std::nullopt;
      return *in_line + start;
    }
    start += line_box.len() + 1;
    top = bottom;
  }
  // Below every line: the bytes the lines cover, their last line break
  // excluded. Without lines nothing is covered.
  return start == 0 ? 0 : start - 1;
}

//-----------------------------------------------------------------------------
// Span
//-----------------------------------------------------------------------------

Span::Span(xstd::SharedString text) : text_(std::move(text)) {}

Span span(xstd::SharedString text) {
  XLOG_TRACE_T(kSpanTarget, "text={}", xstd::log_preview(text.view()));
  return Span(std::move(text));
}

LayoutRequest<NoState> Span::request_layout(const UniqueElementId*, window::Window& window, app::App&) {
  static const auto no_runs = std::make_shared<const std::vector<style::SpanStyleRun>>();
  std::shared_ptr<const std::vector<style::SpanStyleRun>> runs = std::exchange(span_style_runs_, nullptr);
  if (!runs) runs = no_runs;
  style::TextStyle text_style = window.text_style();
  const Pixels rem_size = window.rem_size();
  const Pixels line_height = text_style.line_height_in_pixels(rem_size);
  std::shared_ptr<text_system::WindowTextSystem> text_system = window.text_system();
  const std::shared_ptr<const SpanInputs> last = span_layout_.state()->borrow()->inputs;
  const bool same_look = last && last->rem_size == rem_size && last->text_style == text_style;
  std::vector<text_system::LineRun> line_runs;
  LineRunsKept line_runs_kept;
  if (same_look && !runs->empty() && last->span_style_runs == runs && last->text.size() == text_.size()) {
    line_runs = last->line_runs;
  } else if (const std::optional<KeptLineRuns> kept = same_look && grown_from_ && last->span_style_runs == grown_from_
                                                          ? kept_line_runs(*runs, kept_runs_, *last, text_.size())
                                                          : std::nullopt) {
    const std::span<const style::SpanStyleRun> rest = std::span(*runs).subspan(kept->runs);
    line_runs.reserve(runs->size() + 1);
    line_runs.assign(last->line_runs.begin(), last->line_runs.begin() + static_cast<std::ptrdiff_t>(kept->runs));
    std::ranges::move(text_system->text_system().line_runs_from_span_style_runs(rest, text_style,
                                                                                text_.size() - kept->bytes, rem_size),
                      std::back_inserter(line_runs));
    line_runs_kept = {.from = last, .runs = kept->runs, .bytes = kept->bytes};
  } else {
    line_runs = text_system->text_system().line_runs_from_span_style_runs(*runs, text_style, text_.size(), rem_size);
  }
  grown_from_ = nullptr;
  XLOG_DEBUG_T(kSpanTarget, "text_style={}, span_style_runs=[{}], line_runs={}", text_style, fmt::join(*runs, ", "),
               debug_line_runs(line_runs));

  auto inputs = std::make_shared<const SpanInputs>(SpanInputs{.text = text_,
                                                              .line_runs = std::move(line_runs),
                                                              .line_height = line_height,
                                                              .line_clamp = text_style.line_clamp,
                                                              .text_overflow = text_style.text_overflow,
                                                              .white_space = text_style.white_space,
                                                              .text_align = text_style.text_align,
                                                              .overflow_wrap = text_style.overflow_wrap,
                                                              .span_style_runs = std::move(runs),
                                                              .line_runs_kept = std::move(line_runs_kept),
                                                              .text_style = std::move(text_style),
                                                              .rem_size = rem_size});
  auto shaping = std::make_shared<const SpanShaping>(SpanShaping{std::move(inputs), std::move(text_system)});
  const layout::LayoutId layout_id = window.request_measured_layout(
      style::Style{}, SpanMeasure{.shaping = std::move(shaping), .span_layout = span_layout_});
  return {layout_id, {}};
}

NoState Span::prepaint(const UniqueElementId*, const Bounds<Pixels>& bounds, NoState&, window::Window& window,
                      app::App&) {
  const auto state = span_layout_.state()->borrow_mut();
  fit_lines_to_width(*state, bounds.size.width);
  state->bounds = bounds;
  settle_lines_in_view(*state, window);
  return {};
}

void Span::paint(const UniqueElementId*, const Bounds<Pixels>&, NoState&, NoState&, window::Window& window,
                 app::App&) {
  const auto state = span_layout_.state()->borrow();
  if (!state->bounds) xlog::fatal("prepaint should be completed for span layout");
  const Bounds<Pixels>& bounds = *state->bounds;
  std::optional<xstd::SharedString> ellipsis;
  if (state->text_overflow) ellipsis = state->text_overflow->ellipsis;
  Point<Pixels> origin = bounds.origin;
  for (const line::LineBox& line_box : state->line_boxes) {
    XLOG_DEBUG_T(kSpanTarget, "line_box={}", line_box);
    if (xstd::Result<void> painted =
            line_box.paint(state->text_align, ellipsis, std::nullopt, window.paint_context(), origin, bounds.size.width);
        !painted) {
      xlog::log_error_with_caller(xlog::Location::current(), fmt::format("{}", painted.error()));
    }
    origin.y = origin.y + line_box.size().height;
  }
}

}  // namespace zuda::element

fmt::format_context::iterator fmt::formatter<zuda::element::SpanLayout>::format(const zuda::element::SpanLayout& layout,
                                                                                 fmt::format_context& ctx) const {
  const auto state = layout.state()->borrow();
  if (!state->bounds) return fmt::format_to(ctx.out(), "SpanLayout {{ bounds: None, line_box_count: {} }}",
                                            state->line_boxes.size());
  return fmt::format_to(ctx.out(), "SpanLayout {{ bounds: Some({:?}), line_box_count: {} }}", *state->bounds,
                        state->line_boxes.size());
}
