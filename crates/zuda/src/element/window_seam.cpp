// The window operations of zuda/element/window_seam.h. Layout and the
// element offset are the window's own; the stacks and text remain stand-ins
// until the frame cycle defines them (windows draw only their root view's
// render until then, which reaches none of them). The operations on the
// frame being built are in src/window/frame_seam.cpp.

#include "zuda/element/window_seam.h"

#include "xlog/fatal.h"
#include "zuda/window/window.h"

namespace zuda::window {
namespace {

[[noreturn]] void missing(std::string_view operation) {
  xlog::fatal(std::string("the window does not provide ") + std::string(operation));
}

}  // namespace

element::ElementIdStack& element_id_stack(Window&) { missing("element_id_stack"); }
element::RenderedViewStack& rendered_view_stack(Window&) { missing("rendered_view_stack"); }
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
layout::LayoutId request_text_layout(Window&, const xstd::SharedString&, app::App&) {
  missing("request_text_layout");
}
void paint_text(Window&, const xstd::SharedString&, const geometry::Bounds<geometry::Pixels>&, app::App&) {
  missing("paint_text");
}

}  // namespace zuda::window
