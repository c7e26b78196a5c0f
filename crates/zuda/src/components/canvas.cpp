#include "zuda/components/canvas.h"

#include "zuda/window/window.h"

namespace zuda::components::detail {

element::LayoutRequest<style::Style> request_canvas_layout(const style::StyleRefinement& refinement,
                                                           window::Window& window, app::App& app) {
  style::Style style;
  style.refine(refinement);
  const layout::LayoutId layout_id = window.request_layout(style, std::nullopt, app);
  return {layout_id, std::move(style)};
}

}  // namespace zuda::components::detail
