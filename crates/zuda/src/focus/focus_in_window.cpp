// The focus questions that need the window: they are answered from the
// window's focused id and its rendered frame's dispatch tree.

#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/window/window.h"

namespace zuda::focus {

bool FocusHandle::is_focused(const window::Window& window) const { return window.is_focused(id_); }

bool FocusId::contains_focused(const window::Window& window, const app::App& app) const {
  const std::optional<FocusId> focused = window.live_focus(app);
  return focused && window.rendered_frame().dispatch_tree.focus_contains(*this, *focused);
}

bool FocusId::within_focused(const window::Window& window, const app::App& app) const {
  const std::optional<FocusId> focused = window.live_focus(app);
  return focused && window.rendered_frame().dispatch_tree.focus_contains(*focused, *this);
}

}  // namespace zuda::focus
