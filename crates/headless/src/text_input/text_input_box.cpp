/*
 * Copies the window's current font family and color into a text input's state, so that later
 * styling and layout can read them from there.
 */
#include "headless/text_input/text_input_box.h"

#include <string_view>

#include "xlog/xlog.h"
#include "zuda/style/text_style.h"

namespace headless::text_input {

void compute_text_style_from_window(TextInputState& state, const zuda::window::Window& window) {
  const zuda::style::TextStyle text_style = window.text_style();
  XLOG_DEBUG_T("headless::components::text_input::xcompute_text_style_from_window", "font_family={}, color={:?}",
               text_style.font_family, text_style.color);
  // Starts empty and replaces the state's whole text refinement: fields other than family and
  // color end up unset.
  zuda::style::TextStyleRefinement text;
  text.font_family = text_style.font_family;
  text.color = text_style.color;
  state.style.text = std::move(text);
}

}  // namespace headless::text_input
