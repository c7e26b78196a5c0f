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

xstd::SharedString default_mask(const xstd::SharedString& text) {
  return xstd::SharedString(std::string(text.size(), '*'));
}

TextInputState::TextInputState(zuda::window::Window& window, zuda::app::App& app)
    : history(kHistoryGroupInterval, kHistoryMaxLen,
              [dispatcher = app.foreground_executor().dispatcher()] { return dispatcher->now(); }),
      focus_handle(app.new_focus_handle()),
      window_handle(window.handle()),
      text_selection(zuda::util::make_shared_cell<xsystem::xtext::TextSelection>()),
      text_cursor(app.new_entity<xsystem::xtext::TextCursor>(
          [](zuda::entity::Context<xsystem::xtext::TextCursor>&) { return xsystem::xtext::TextCursor(); })) {}

SharedTextInputState new_text_input_state(zuda::window::Window& window, zuda::app::App& app) {
  return zuda::util::make_shared_cell<TextInputState>(window, app);
}

}  // namespace headless::text_input
