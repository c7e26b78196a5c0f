#include "headless/text_input/text_input_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/size.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xstd/shared_string.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/text_system.h"
#include "zuda/element/window_seam.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/paint_context.h"

namespace headless::text_input {

namespace {
constexpr std::string_view kTextInputLayoutLogTarget = "headless::components::text_input::text_input_like";
// What a fade to 0.4 of the alpha moves it by.
constexpr float kFade = -0.6f;
}  // namespace

zuda::style::StyleRefinement compute_style(const TextInputState& state) {
  zuda::style::StyleRefinement style = state.style;
  if (state.on_style) (*state.on_style)(style);
  if (state.masked && state.masked_style) style.refine(*state.masked_style);
  if (state.is_placeholder_showing() && state.placeholder_style) {
    zuda::style::StyleRefinement placeholder = *state.placeholder_style;
    if (state.on_placeholder_style) (*state.on_placeholder_style)(placeholder);
    style.refine(placeholder);
  }
  XLOG_DEBUG_T(kTextInputLayoutLogTarget, "style={:?}", style);
  return style;
}

xstd::SharedString compute_text(const TextInputState& state) {
  if (state.masked && !state.is_placeholder_showing()) return state.mask(state.text);
  const xstd::SharedString& shown = state.is_placeholder_showing() ? state.placeholder : state.text;
  XLOG_TRACE_T(kTextInputLayoutLogTarget, "text={}", xstd::log_preview(shown));
  return shown;
}

zuda::style::TextStyle compute_text_style(const TextInputState& state, zuda::style::TextStyle text_style) {
  const bool faded = state.disabled                   ? !state.disabled_style
                     : state.is_placeholder_showing() ? !state.placeholder_style
                                                      : state.masked && !state.masked_style;
  if (faded) text_style.color = text_style.color.fade(kFade);
  XLOG_DEBUG_T(kTextInputLayoutLogTarget, "text_style={:?}", text_style);
  return text_style;
}

std::vector<zuda::text_system::LineRun> compute_line_runs(std::string_view display_text,
                                                         const zuda::style::TextStyle& text_style,
                                                         zuda::window::Window& window, geometry::Pixels rem_size) {
  XLOG_TRACE_T(kTextInputLayoutLogTarget, "text={}, text_style={:?}", xstd::log_preview(display_text), text_style);
  return {zuda::window::paint_context(window).text_system()->text_system().line_run_from_text_style(
      text_style, display_text.size(), rem_size)};
}

geometry::Pixels compute_line_height(const TextInputState& state, const zuda::window::Window& window) {
  const zuda::window::PaintContext& paint = zuda::window::paint_context(window);
  return compute_text_style(state, paint.text_style()).line_height_in_pixels(paint.rem_size());
}

namespace {

// What the display text is laid out from now. Resolves the runs, so it is
// the step that counts as a layout in the debug log.
LineBoxesSource current_source(const TextInputState& state, zuda::window::Window& window) {
  // The runs take the input's own font over the default style; the line
  // height comes from the style the window is in.
  zuda::style::TextStyle run_style = zuda::style::TextStyle{}.refine_text_style_option(compute_style(state).text);
  xstd::SharedString display_text = compute_text(state);
  run_style = compute_text_style(state, std::move(run_style));
  const std::vector<zuda::text_system::LineRun> runs =
      compute_line_runs(display_text, run_style, window, zuda::window::paint_context(window).rem_size());
  return {std::move(display_text), runs.front(), compute_line_height(state, window), state.wrap_width};
}

bool same_text(std::string_view a, std::string_view b) {
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// `text` shaped from `source` (its text aside), each box's offset moved by
// `at`: the boxes of the whole hard lines `text` holds, as they stand at
// byte `at` of the source's text.
zuda::text_system::TextShaper::LineBoxes shape(std::string_view text, std::size_t at, const LineBoxesSource& source,
                                               zuda::window::Window& window) {
  zuda::text_system::LineRun run = source.run;
  run.len = text.size();
  zuda::text_system::TextShaper::LineBoxes boxes =
      zuda::window::paint_context(window).text_system()->text_shaper()->shape(
          text, std::span(&run, 1), std::nullopt, source.line_height, source.wrap_width, std::nullopt, std::nullopt);
  for (zuda::line::LineBox& box : boxes) box.utf8_ix += at;
  return boxes;
}

void keep_line_boxes_from(TextInputState& state, LineBoxesSource source) {
  state.line_height = source.line_height;
  state.line_boxes_source = std::move(source);
  state.line_boxes_fresh = true;
  state.line_count = state.line_box_index.segment_count();
}

void lay_out_whole_text(TextInputState& state, zuda::window::Window& window, LineBoxesSource source) {
  state.line_boxes = shape(source.text, 0, source, window);
  state.line_box_index = LineBoxIndex(state.line_boxes);
  keep_line_boxes_from(state, std::move(source));
}

// Replaces boxes [first, first + removed) by `shaped` and moves the byte
// offsets of the boxes after them by what the edit added (`grown`) or
// removed (`shrunk`). The boxes are moved in place, as a vector's insert
// and erase would move them.
void splice_line_boxes(zuda::text_system::TextShaper::LineBoxes& boxes, std::size_t first, std::size_t removed,
                       zuda::text_system::TextShaper::LineBoxes shaped, std::size_t grown, std::size_t shrunk) {
  const std::size_t inserted = shaped.size();
  const std::size_t old_count = boxes.size();
  if (removed == old_count) {  // every line: nothing to move
    boxes = std::move(shaped);
    return;
  }
  const auto at = [&](std::size_t ix) { return boxes.begin() + static_cast<std::ptrdiff_t>(ix); };
  if (inserted > removed) {
    for (std::size_t k = removed; k < inserted; ++k) boxes.emplace_back();
    std::move_backward(at(first + removed), at(old_count), boxes.end());
  } else if (inserted < removed) {
    std::move(at(first + removed), boxes.end(), at(first + inserted));
    for (std::size_t k = inserted; k < removed; ++k) boxes.pop_back();
  }
  std::move(shaped.begin(), shaped.end(), at(first));
  if (grown == shrunk) return;
  for (auto box = at(first + inserted); box != boxes.end(); ++box) box->utf8_ix = box->utf8_ix - shrunk + grown;
}

}  // namespace

void compute_line_boxes(TextInputState& state, zuda::window::Window& window) {
  if (state.line_boxes_fresh) return;
  LineBoxesSource source = current_source(state, window);
  const std::optional<LineBoxesSource>& laid_out = state.line_boxes_source;
  if (laid_out && laid_out->has_style_of(source) && same_text(laid_out->text, source.text)) {
    keep_line_boxes_from(state, std::move(source));
    return;
  }
  lay_out_whole_text(state, window, std::move(source));
}

void lay_out_edited_line_boxes(TextInputState& state, zuda::window::Window& window, const TextEdit& edit) {
  LineBoxesSource source = current_source(state, window);
  // The boxes show the old text, and the new one is shown as it is.
  const std::optional<LineBoxesSource>& laid_out = state.line_boxes_source;
  const bool shows_text = !state.masked && !state.is_placeholder_showing();
  const std::optional<std::size_t> first =
      state.line_box_index.line_box_ix_from_utf8_ix(state.line_boxes, edit.replaced.start);
  const std::optional<std::size_t> last =
      state.line_box_index.line_box_ix_from_utf8_ix(state.line_boxes, edit.replaced.end);
  if (!shows_text || !laid_out || !laid_out->has_style_of(source) || !same_text(laid_out->text, edit.old_text) ||
      !first || !last) {
    lay_out_whole_text(state, window, std::move(source));
    return;
  }

  // The hard lines from the one holding the start of the replaced bytes to
  // the one holding their end, as they read now.
  const zuda::line::LineBox& last_box = state.line_boxes[*last];
  const std::size_t start = state.line_boxes[*first].utf8_ix;
  const std::size_t end = last_box.utf8_ix + last_box.len() - edit.replaced.size() + edit.inserted_len;
  const std::string_view text(source.text);
  zuda::text_system::TextShaper::LineBoxes shaped = shape(text.substr(start, end - start), start, source, window);
  const std::size_t removed = *last + 1 - *first;
  const std::size_t inserted = shaped.size();
  splice_line_boxes(state.line_boxes, *first, removed, std::move(shaped), edit.inserted_len, edit.replaced.size());
  state.line_box_index.splice(state.line_boxes, *first, removed, inserted);
  XLOG_DEBUG_T(kTextInputLayoutLogTarget, "line boxes {}..{} laid out again as {}", *first, *first + removed, inserted);
  keep_line_boxes_from(state, std::move(source));
}

}  // namespace headless::text_input
