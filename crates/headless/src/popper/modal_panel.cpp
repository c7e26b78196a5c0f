#include "headless/popper/modal_panel.h"

namespace headless::popper {

PopperBackdrop modal_backdrop(zuda::entity::EntityId content, bool dismissed) {
  return popper_backdrop(content).bg(color::Hsla{0.0f, 0.0f, 0.0f, 0.3f}).set_fading(dismissed);
}

void complete_modal_exit(bool dismissed, bool& emitted, zuda::entity::EntityId content, std::string_view log_target,
                         std::string_view message, zuda::window::Window& window, zuda::app::App& app) {
  if (!dismissed || emitted) return;
  emitted = true;
  XLOG_DEBUG_T(log_target, "{}", message);
  app.notify_entity_event(content, zuda::event::DismissCompletedEvent{});
  window.request_animation_frame();
}

}  // namespace headless::popper
