// The element protocol's operations on the frame being built
// (zuda/element/window_seam.h).

#include "zuda/element/window_seam.h"
#include "zuda/window/window.h"

namespace zuda::window {

// Like the functions below, this works on the next frame, so the rendered tree that events are
// dispatched against stays as it is during a build.
std::size_t push_dispatch_node(Window& window) { return window.next_frame().dispatch_tree.push_node(); }

void pop_dispatch_node(Window& window) { window.next_frame().dispatch_tree.pop_node(); }

void set_active_dispatch_node(Window& window, std::size_t node) {
  window.next_frame().dispatch_tree.set_active_node(node);
}

void set_view_id(Window& window, entity::EntityId view) { window.next_frame().dispatch_tree.set_view_id(view); }

// Empty after Frame::clear until the build sets a focus.
std::optional<focus::FocusId> next_frame_focus(const Window& window) { return window.next_frame().focus; }

}  // namespace zuda::window
