#include "headless/text_input/text_input_layout.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/size.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/text_system.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/window.h"

namespace headless::text_input {

namespace {
constexpr std::string_view kTarget = "headless::components::text_input::text_input_like";
// What a fade to 0.4 of the alpha moves it by.
constexpr float kFade = -0.6f;
}  // namespace

zuda::style::StyleRefinement compute_style(const TextInputState& state) {
  zuda::style::StyleRefinement style = state.style;
  if (state.on_style) (*state.on_style)(style);
  if (state.masked) {
    if (state.masked_style) style.refine(*state.masked_style);
  } else if (state.is_placeholder_showing() && state.placeholder_style) {
    zuda::style::StyleRefinement placeholder = *state.placeholder_style;
    if (state.on_placeholder_style) (*state.on_placeholder_style)(placeholder);
    style.refine(placeholder);
  }
  XLOG_DEBUG_T(kTarget, "style={:?}", style);
  return style;
}

xstd::SharedString compute_text(const TextInputState& state) {
  if (state.masked) return state.mask(state.text);
  const xstd::SharedString& shown = state.is_placeholder_showing() ? state.placeholder : state.text;
  XLOG_DEBUG_T(kTarget, "text={}", xstd::debug_quoted(shown));
  return shown;
}

zuda::style::TextStyle compute_text_style(const TextInputState& state, zuda::style::TextStyle text_style) {
  const bool faded = state.disabled ? !state.disabled_style
                     : state.masked ? !state.masked_style
                                    : state.is_placeholder_showing() && !state.placeholder_style;
  if (faded) text_style.color = text_style.color.fade(kFade);
  XLOG_DEBUG_T(kTarget, "text_style={:?}", text_style);
  return text_style;
}

std::vector<zuda::text_system::LineRun> compute_line_runs(std::string_view display_text,
                                                         const zuda::style::TextStyle& text_style,
                                                         zuda::window::Window& window, geometry::Pixels rem_size) {
  XLOG_DEBUG_T(kTarget, "text={}, text_style={:?}", xstd::debug_quoted(display_text), text_style);
  return {window.text_system()->text_system().line_run_from_text_style(text_style, display_text.size(), rem_size)};
}

geometry::Pixels compute_line_height(const TextInputState& state, const zuda::window::Window& window) {
  return compute_text_style(state, window.text_style()).line_height_in_pixels(window.rem_size());
}

void compute_line_boxes(TextInputState& state, zuda::window::Window& window) {
  if (state.line_boxes_fresh) return;
  lay_out_line_boxes(state, window);
}

void lay_out_line_boxes(TextInputState& state, zuda::window::Window& window) {
  // The runs take the input's own font over the default style; the line
  // height comes from the style the window is in.
  zuda::style::TextStyle run_style = zuda::style::TextStyle{}.refine_text_style_option(compute_style(state).text);
  const xstd::SharedString display_text = compute_text(state);
  run_style = compute_text_style(state, std::move(run_style));
  const std::vector<zuda::text_system::LineRun> runs =
      compute_line_runs(display_text, run_style, window, window.rem_size());
  const geometry::Pixels line_height = compute_line_height(state, window);
  state.line_boxes = window.text_system()->text_shaper()->shape(display_text, runs, std::nullopt, line_height,
                                                               state.wrap_width, std::nullopt, std::nullopt);
  state.line_boxes_fresh = true;
  state.line_count = zuda::line::segment_count(state.line_boxes);
  state.line_height = line_height;
}

}  // namespace headless::text_input
