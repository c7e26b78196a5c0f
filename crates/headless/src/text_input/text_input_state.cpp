/*
 * Sets up what a text input starts with, its undo history, focus handle, selection and caret, and
 * holds the style comparison that decides whether laid-out line boxes can be kept.
 */
#include "headless/text_input/text_input_state.h"

#include <chrono>
#include <memory>
#include <string>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace headless::text_input {

namespace {
constexpr std::chrono::seconds kHistoryGroupInterval{1};
constexpr std::size_t kHistoryMaxLen = 1000;
}  // namespace

// One asterisk for each byte, not each character, so byte offsets in the mask match those in the
// text: "é" shows as two.
xstd::SharedString default_mask(const xstd::SharedString& text) {
  return xstd::SharedString(std::string(text.size(), '*'));
}

// Leaves the text out, since callers compare it separately. A false result makes them lay out the
// whole text again, so a new field that affects shaping has to be compared here too.
bool LineBoxesSource::has_style_of(const LineBoxesSource& other) const {
  return run.font_id == other.run.font_id && run.font_size == other.run.font_size &&
         run.line_height == other.run.line_height && run.is_line_style_run_matched(zuda::line::LineStyleRun{
                                                         other.run.color, 0, other.run.strikethrough,
                                                         other.run.underline, other.run.background_color}) &&
         line_height == other.line_height && wrap_width == other.wrap_width;
}

TextInputState::TextInputState(zuda::window::Window& window, zuda::app::App& app)
    : history(kHistoryGroupInterval, kHistoryMaxLen,
              [dispatcher = app.foreground_executor().dispatcher()] { return dispatcher->now(); }),
      // A text input is always a stop of the tab order.
      focus_handle(app.new_focus_handle().tab_stop(true)),
      window_handle(window.handle()),
      text_selection(zuda::util::make_shared_cell<xsystem::xtext::TextSelection>()),
      text_cursor(app.new_entity<xsystem::xtext::TextCursor>(
          [](zuda::entity::Context<xsystem::xtext::TextCursor>&) { return xsystem::xtext::TextCursor(); })) {}

SharedTextInputState new_text_input_state(zuda::window::Window& window, zuda::app::App& app) {
  return zuda::util::make_shared_cell<TextInputState>(window, app);
}

}  // namespace headless::text_input
