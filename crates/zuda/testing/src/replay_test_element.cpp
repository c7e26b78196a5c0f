/*
 * Draws its content normally or, when set to replay, reuses what the window recorded for it in the
 * previous frame. Prepaint picks the path and returns whether the content was drawn; paint must
 * follow the same choice. Between phases and frames, the recorded prepaint and paint ranges live
 * in the window's element state under this element's id, so the element needs one.
 */
#include "zuda/testing/replay_test_element.h"

#include <span>

#include "geometry/available_space.h"
#include "xlog/fatal.h"
#include "zuda/window/window.h"

namespace zuda::testing {

element::LayoutRequest<element::NoState> ReplayTestElement::request_layout(const element::UniqueElementId*,
                                                                           window::Window& window, app::App& app) {
  // Registered without children, so only the style decides the size; the content is fitted to the
  // resulting bounds during prepaint.
  return {window.request_layout(style_, std::span<const layout::LayoutId>(), app), {}};
}

bool ReplayTestElement::prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                                 element::NoState&, window::Window& window, app::App& app) {
  return window.with_element_state<Output>(*id, [&](std::optional<Output> recorded, window::Window& window) {
    const window::PrepaintMark start = window.prepaint_index();
    if (replay_ && recorded) {
      window.reuse_prepaint(recorded->prepaint);
      // The prepaint range is measured anew, but the old paint range is carried over because paint
      // still has to replay it.
      return std::pair(false, Output{{start, window.prepaint_index()}, recorded->paint});
    }
    (void)content_.layout_as_root(geometry::AvailableSpace::definite_size(bounds.size), window, app);
    (void)content_.prepaint_at(bounds.origin, window, app);
    return std::pair(true, Output{{start, window.prepaint_index()}, {}});
  });
}

void ReplayTestElement::paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>&,
                              element::NoState&, bool& drew_content, window::Window& window, app::App& app) {
  window.with_element_state<Output>(*id, [&](std::optional<Output> recorded, window::Window& window) {
    if (!recorded) xlog::fatal("the replaying element paints without the output its prepaint kept");
    const window::PaintMark start = window.paint_index();
    if (drew_content) {
      content_.paint(window, app);
    } else {
      window.reuse_paint(recorded->paint);
    }
    // Stored after either path, so the next frame can replay this one even if this one was itself
    // a replay.
    recorded->paint = {start, window.paint_index()};
    return std::pair(element::NoState{}, std::move(*recorded));
  });
}

}  // namespace zuda::testing
