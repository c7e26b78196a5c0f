// The window operations of zuda/element/window_seam.h: the paint context,
// the stacks, layout and the element offset, which are the window's own.
// The operations on the frame being built are in src/window/frame_seam.cpp.

#include "zuda/element/window_seam.h"

#include "zuda/window/window.h"

namespace zuda::window {
PaintContext& paint_context(Window& window) { return window.paint_context(); }
const PaintContext& paint_context(const Window& window) { return window.paint_context(); }
element::ElementIdStack& element_id_stack(Window& window) { return window.element_id_stack(); }
element::RenderedViewStack& rendered_view_stack(Window& window) { return window.rendered_view_stack(); }
void compute_layout(Window& window, layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space,
                    app::App& app) {
  window.compute_layout(root, available_space, app);
}
geometry::Bounds<geometry::Pixels> layout_bounds(Window& window, layout::LayoutId id) {
  return window.layout_bounds(id);
}
void push_absolute_element_offset(Window& window, geometry::Point<geometry::Pixels> origin) {
  window.push_absolute_element_offset(origin);
}
void pop_element_offset(Window& window) { window.pop_element_offset(); }

}  // namespace zuda::window
