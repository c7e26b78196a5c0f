/*
 * Draws a string by handing each phase to a Span. The span is created at layout and travels on as
 * the layout state, so prepaint and paint must receive that same span.
 */
#include "zuda/element/text.h"

namespace zuda::element {

LayoutRequest<Span> Text::request_layout(const UniqueElementId* id, window::Window& window, app::App& app) {
  Span text_span = span(text_);
  const layout::LayoutId layout_id = text_span.request_layout(id, window, app).layout_id;
  return {layout_id, std::move(text_span)};
}

NoState Text::prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Span& span,
                       window::Window& window, app::App& app) {
  // The span's prepaint takes a state by reference, so an empty local is passed.
  NoState none;
  return span.prepaint(id, bounds, none, window, app);
}

void Text::paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Span& span, NoState&,
                 window::Window& window, app::App& app) {
  NoState layout_state;
  NoState prepaint_state;
  span.paint(id, bounds, layout_state, prepaint_state, window, app);
}

}  // namespace zuda::element
