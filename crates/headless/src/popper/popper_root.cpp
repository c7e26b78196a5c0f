#include "headless/popper/popper_root.h"

#include <string>

namespace headless::popper::detail {

namespace {
std::string focus_debug(const std::optional<zuda::focus::FocusHandle>& handle) {
  return handle ? "Some(" + handle->debug_text() + ")" : std::string("None");
}
}  // namespace

void complete_popper_dismissal(const zuda::element::UniqueElementId& id,
                               const std::optional<zuda::focus::FocusHandle>& previous_focus,
                               zuda::window::Window& window, zuda::app::App& app) {
  XLOG_DEBUG_T(kPopperEventLogTarget, "on dismiss completed event, popper_content_id={}", id.debug_text());
  if (previous_focus) {
    XLOG_DEBUG_T(kPopperEventLogTarget, "focus on previous element, focus_handle={}", previous_focus->debug_text());
    window.focus(*previous_focus);
  } else {
    window.blur();
  }
  zuda::components::window_root_of(window).update(
      app, [&](zuda::components::WindowRoot& root, zuda::entity::Context<zuda::components::WindowRoot>&) {
        root.remove_popper_content(id);
      });
  window.refresh();
}

void add_popper_content(const zuda::element::UniqueElementId& id, zuda::element::AnyView content,
                        zuda::window::Window& window, zuda::app::App& app) {
  zuda::components::window_root_of(window).update(
      app, [&](zuda::components::WindowRoot& root, zuda::entity::Context<zuda::components::WindowRoot>&) {
        root.add_popper_content(id, std::move(content));
      });
}

void focus_popper_content_later(std::optional<zuda::focus::FocusHandle> previous_focus,
                                zuda::focus::FocusHandle content_focus, zuda::window::Window& window,
                                zuda::app::App& app) {
  util::defer_window_step(app, window.handle(),
                          [previous_focus = std::move(previous_focus), content_focus = std::move(content_focus)](
                              zuda::window::Window& window, zuda::app::App&) {
                            XLOG_DEBUG_T(kPopperEventLogTarget, "focus_handle={}, new_focus_handle={}",
                                         focus_debug(previous_focus), content_focus.debug_text());
                            window.focus(content_focus);
                          });
}

}  // namespace headless::popper::detail
