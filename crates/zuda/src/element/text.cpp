#include "zuda/element/text.h"

#include "zuda/element/window_seam.h"

namespace zuda::element {

LayoutRequest<Text::RequestLayoutState> Text::request_layout(const UniqueElementId*, window::Window& window,
                                                             app::App& app) {
  window::TextLayoutRequest request = window::request_text_layout(window, text_, app);
  return {request.layout_id, std::move(request.text_layout)};
}

void Text::paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds, RequestLayoutState& lines,
                 NoState&, window::Window& window, app::App& app) {
  window::paint_text(window, *lines, bounds, app);
}

}  // namespace zuda::element
