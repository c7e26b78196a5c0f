/*
 * Requests a layout node whose display is none, so the element has a layout id to return but takes
 * up no space.
 */
#include "zuda/element/empty.h"

#include "zuda/element/window_seam.h"
#include "zuda/style/style.h"
#include "zuda/window/paint_context.h"

namespace zuda::element {

LayoutRequest<NoState> Empty::request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
  style::Style style;
  style.display = style::Display::None;
  return {window::paint_context(window).request_layout(style, std::nullopt, app), {}};
}

}  // namespace zuda::element
