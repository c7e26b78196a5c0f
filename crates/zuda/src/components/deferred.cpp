/*
 * Lays out its child in place, but during prepaint hands it to the window to be drawn later, with
 * the current element offset and a priority. The child can be handed on once; needing it again is
 * fatal.
 */
#include "zuda/components/deferred.h"

#include "xlog/fatal.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/paint_context.h"

namespace zuda::components {
namespace {

element::AnyElement& present(std::optional<element::AnyElement>& child) {
  if (!child) xlog::fatal("a deferred element's child was already handed on");
  return *child;
}

}  // namespace

element::LayoutRequest<element::NoState> Deferred::request_layout(const element::UniqueElementId*,
                                                                  window::Window& window, app::App& app) {
  return {present(child_).request_layout(window, app), {}};
}

element::NoState Deferred::prepaint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                    element::NoState&, window::Window& window, app::App&) {
  element::AnyElement child = std::move(present(child_));
  // A moved-from optional still holds a value, so without the reset present() would not notice a
  // second use.
  child_.reset();
  window::PaintContext& paint = window::paint_context(window);
  paint.defer_draw(std::move(child), paint.element_offset(), priority_);
  return {};
}

}  // namespace zuda::components
