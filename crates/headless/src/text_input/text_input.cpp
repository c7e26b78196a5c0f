/*
 * Creates a text input entity around shared state and connects it to the window. The state is made
 * first, then moved into the entity, and subscriptions for cursor notifications, window
 * activation, focus and blur are stored in the input itself. The callbacks pass these changes on
 * to the input's own handlers.
 */
#include "headless/text_input/text_input.h"

#include <tuple>
#include <utility>

#include "zuda/app/app_templates.h"
#include "zuda/focus/window_focus_event.h"
#include "zuda/window/window.h"
#include "zuda/window/window_subscriptions.h"

namespace headless::text_input {

TextInput TextInput::new_from_state(SharedTextInputState state, zuda::window::Window& window,
                                    zuda::entity::Context<TextInput>& cx) {
  // Copies the handles out inside a lambda, so that the borrow has ended before state is moved
  // into the input.
  auto [text_cursor, text_selection, focus_handle] = [&] {
    auto borrowed = state->borrow();
    return std::tuple(borrowed->text_cursor, borrowed->text_selection, borrowed->focus_handle);
  }();
  TextInput input(std::move(state), text_cursor, std::move(text_selection));
  using zuda::focus::WindowFocusEvent;
  using zuda::window::Window;
  input.subscriptions_.push_back(cx.on_notify_entity(text_cursor, zuda::entity::propagate_notify_entity));
  // The callbacks get the input as an argument instead of capturing the local one, which is
  // returned by value and would leave a dangling reference.
  input.subscriptions_.push_back(zuda::window::on_window_activation(
      cx, window, [](TextInput& input, Window& window, Cx& cx) { input.on_window_activation(window, cx); }));
  input.subscriptions_.push_back(zuda::window::on_focus(cx, window, focus_handle, [](TextInput& input, const WindowFocusEvent&,
                                                                      Window& window, Cx& cx) {
    input.on_focus(window, cx);
  }));
  input.subscriptions_.push_back(zuda::window::on_blur(cx, window, focus_handle, [](TextInput& input, const WindowFocusEvent&,
                                                                     Window& window, Cx& cx) {
    input.on_blur(window, cx);
  }));
  return input;
}

zuda::entity::Entity<TextInput> text_input_entity(zuda::window::Window& window, zuda::app::App& app) {
  SharedTextInputState state = new_text_input_state(window, app);
  // The closure moves state out, so it can build one entity and no more.
  return app.new_entity<TextInput>([&](zuda::entity::Context<TextInput>& cx) {
    return TextInput::new_from_state(std::move(state), window, cx);
  });
}

}  // namespace headless::text_input
