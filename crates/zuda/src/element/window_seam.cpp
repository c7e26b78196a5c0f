// Stand-ins for the window's layout, paint and stack operations of
// zuda/element/window_seam.h until the frame cycle defines them. Windows draw
// only their root view's render until then, which reaches none of these; the
// frame cycle replaces this file with its definitions. The operations on the
// frame being built are the window's (src/window/frame_seam.cpp).

#include "zuda/element/window_seam.h"

#include "xlog/fatal.h"

namespace zuda::window {
namespace {

[[noreturn]] void missing(std::string_view operation) {
  xlog::fatal(std::string("the window does not provide ") + std::string(operation));
}

}  // namespace

element::ElementIdStack& element_id_stack(Window&) { missing("element_id_stack"); }
element::RenderedViewStack& rendered_view_stack(Window&) { missing("rendered_view_stack"); }
void compute_layout(Window&, layout::LayoutId, geometry::Size<geometry::AvailableSpace>, app::App&) {
  missing("compute_layout");
}
geometry::Bounds<geometry::Pixels> layout_bounds(Window&, layout::LayoutId) { missing("layout_bounds"); }
void push_absolute_element_offset(Window&, geometry::Point<geometry::Pixels>) {
  missing("push_absolute_element_offset");
}
void pop_element_offset(Window&) { missing("pop_element_offset"); }
layout::LayoutId request_text_layout(Window&, const xstd::SharedString&, app::App&) {
  missing("request_text_layout");
}
void paint_text(Window&, const xstd::SharedString&, const geometry::Bounds<geometry::Pixels>&, app::App&) {
  missing("paint_text");
}

}  // namespace zuda::window
