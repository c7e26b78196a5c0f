// The focus questions that need the window: they are answered from the
// window's focused id and its rendered frame's dispatch tree.

#include "zuda/app/app.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/window/window.h"

namespace zuda::focus {
namespace {

// The window's focused id while a handle of it is alive.
std::optional<FocusId> live_focus(const window::Window& window, const app::App& app) {
  const std::optional<FocusId> focused = window.focused();
  if (!focused || !FocusHandle::for_id(*focused, app.focus_handles())) return std::nullopt;
  return focused;
}

}  // namespace

bool FocusHandle::is_focused(const window::Window& window) const { return window.is_focused(id_); }

bool FocusId::contains_focused(const window::Window& window, const app::App& app) const {
  const std::optional<FocusId> focused = live_focus(window, app);
  return focused && window.rendered_frame().dispatch_tree.focus_contains(*this, *focused);
}

bool FocusId::within_focused(const window::Window& window, const app::App& app) const {
  const std::optional<FocusId> focused = live_focus(window, app);
  return focused && window.rendered_frame().dispatch_tree.focus_contains(*focused, *this);
}

}  // namespace zuda::focus
