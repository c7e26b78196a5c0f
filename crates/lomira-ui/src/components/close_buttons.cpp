/*
 * Builds the two ready-made close buttons, a bare X and a tinted Cancel, which differ in look but
 * share one click handler. A click emits a DismissEvent in the name of the content whose id was
 * given; the closing itself is left to whoever listens for that event.
 */
#include "lomira_ui/components/close_buttons.h"

#include <utility>

#include "headless/button/button_state.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::detail {

namespace {

// Asks `content` to close.
Button dismissing(Button button, zuda::entity::EntityId content) {
  // The handler captures the content's id rather than an entity handle, and reaches the content
  // through the app passed in at click time.
  return std::move(button).on_click([content](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
    app.notify_entity_event(content, zuda::event::DismissEvent{});
  });
}

}  // namespace

Button x_button(zuda::entity::EntityId content) {
  Button button = button_stateful(xstd::SharedString("X")).set_button_variant(headless::button::ButtonVariant::Bare);
  button.child_(tabler_icons::Icon::X);
  return dismissing(std::move(button), content);
}

Button cancel_button(zuda::entity::EntityId content) {
  Button button = button_stateful(xstd::SharedString("Cancel"))
                      .set_button_variant(headless::button::ButtonVariant::Tinted)
                      .set_color_variant(2);
  button.child_(xstd::SharedString("Cancel"));
  return dismissing(std::move(button), content);
}

}  // namespace lomira_ui::components::detail
