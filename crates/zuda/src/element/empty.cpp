#include "zuda/element/empty.h"

#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::element {

LayoutRequest<NoState> Empty::request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
  style::Style style;
  style.display = style::Display::None;
  return {window.request_layout(style, std::nullopt, app), {}};
}

}  // namespace zuda::element
