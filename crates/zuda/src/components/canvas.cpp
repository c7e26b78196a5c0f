/*
 * Requests a layout node without children from the default style refined by the canvas's own, and
 * returns the full style along with the node's id.
 */
#include "zuda/components/canvas.h"

#include "zuda/window/paint_context.h"

namespace zuda::components::detail {

element::LayoutRequest<style::Style> request_canvas_layout(const style::StyleRefinement& refinement,
                                                           window::PaintContext& paint, app::App& app) {
  style::Style style;
  style.refine(refinement);
  const layout::LayoutId layout_id = paint.request_layout(style, std::nullopt, app);
  return {layout_id, std::move(style)};
}

}  // namespace zuda::components::detail
