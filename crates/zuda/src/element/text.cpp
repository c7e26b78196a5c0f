#include "zuda/element/text.h"

#include "zuda/element/window_seam.h"

namespace zuda::element {

LayoutRequest<NoState> Text::request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
  return {window::request_text_layout(window, text_, app), {}};
}

void Text::paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds, NoState&, NoState&,
                 window::Window& window, app::App& app) {
  window::paint_text(window, text_, bounds, app);
}

}  // namespace zuda::element
