#include "zuda/element/any_view_element.h"

#include "zuda/element/window_seam.h"

namespace zuda::element {

LayoutRequest<AnyElement> AnyViewElement::request_layout(const UniqueElementId*, window::Window& window,
                                                         app::App& app) {
  return window::rendered_view_stack(window).with_view(view_.entity_id(), [&] {
    AnyElement rendered = view_.render(window, app);
    const layout::LayoutId layout_id = rendered.request_layout(window, app);
    return LayoutRequest<AnyElement>{layout_id, std::move(rendered)};
  });
}

NoState AnyViewElement::prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                 AnyElement& rendered, window::Window& window, app::App& app) {
  window::set_view_id(window, view_.entity_id());
  // The focus handle the subtree may report is of no use to the view.
  window::rendered_view_stack(window).with_view(view_.entity_id(), [&] { rendered.prepaint(window, app); });
  return {};
}

void AnyViewElement::paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered,
                           NoState&, window::Window& window, app::App& app) {
  window::rendered_view_stack(window).with_view(view_.entity_id(), [&] { rendered.paint(window, app); });
}

}  // namespace zuda::element
